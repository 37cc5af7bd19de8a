#include "reports/printreport.h"

TPrintReport *PrintReport = nullptr;

TPrintReport::TPrintReport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintReport"));
    setWindowTitle(QStringLiteral("Print Report"));
}
