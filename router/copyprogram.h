#pragma once
#include <QDialog>

// Duplicates the current operation or the current router.
class TCopyProgram : public QDialog {
    Q_OBJECT
public:
    explicit TCopyProgram(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TCopyProgram *CopyProgram;
