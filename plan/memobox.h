#pragma once
#include <QDialog>

// Memo window: one multi-line editor bound to one text field of one dataset.
class TMemoBox : public QDialog {
    Q_OBJECT
public:
    explicit TMemoBox(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TMemoBox *MemoBox;
