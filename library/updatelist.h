#pragma once
#include <QDialog>

// Lists the operations that a library update touched.
class TUpdateList : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateList(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TUpdateList *UpdateList;
