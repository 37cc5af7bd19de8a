#pragma once
#include <QDialog>

// Chooses the report to preview or edit.
class TPreviewReport : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewReport(QWidget *parent = nullptr);
    void FormCreate() {}
};

extern TPreviewReport *PreviewReport;
