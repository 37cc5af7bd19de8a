#include "settingsform.h"

TSettings *Settings = nullptr;

TSettings::TSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(QStringLiteral("Settings"));
}
