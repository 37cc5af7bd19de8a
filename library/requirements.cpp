/*
 * Registers the global Requirements pointer and builds the window as a titled top-level window.
 */
#include "library/requirements.h"

TRequirements *Requirements = nullptr;

TRequirements::TRequirements(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Requirements"));
    setWindowTitle(QStringLiteral("Tooling Requirements"));
}
