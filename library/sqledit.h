#pragma once
#include <QDialog>

// Edits the statement and title behind one library query button.
class TSQLEdit : public QDialog {
    Q_OBJECT
public:
    explicit TSQLEdit(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TSQLEdit *SQLEdit;
