#include "reports/previewreport.h"

TPreviewReport *PreviewReport = nullptr;

TPreviewReport::TPreviewReport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PreviewReport"));
    setWindowTitle(QStringLiteral("Preview Report"));
}
