#pragma once
#include <QDialog>

// Chooses the report or package to print.
class TPrintReport : public QDialog {
    Q_OBJECT
public:
    explicit TPrintReport(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TPrintReport *PrintReport;
