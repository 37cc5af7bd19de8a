/*
 * FormCreate applies the main window's grid options and fills its stored-query lists; without a
 * main window nothing happens.
 */
#include "app/afterform.h"

#include "app/mainform.h"

TAfterForm *AfterForm = nullptr;

TAfterForm::TAfterForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AfterForm"));
}

void TAfterForm::FormCreate()
{
    if (!MainForm)
        return;
    MainForm->ApplyGridOptions();
    MainForm->FillSQLComboBoxes();
}
