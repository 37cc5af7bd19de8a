#include "settingsform.h"

TSettings *Settings = nullptr;

TSettings::TSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(QStringLiteral("Settings"));
}

// Start-up of the window: not built yet.
void TSettings::FormCreate() {}

void TSettings::done(int result)
{
    QDialog::done(result);
}
