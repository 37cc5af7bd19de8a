#pragma once
#include <QDialog>

// Chooses a library report to print or preview.
class TReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportForm(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TReportForm *ReportForm;
