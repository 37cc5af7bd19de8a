#include "copyprogram.h"

TCopyProgram *CopyProgram = nullptr;

TCopyProgram::TCopyProgram(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CopyProgram"));
    setWindowTitle(QStringLiteral("Copy Operation"));
}
