#include "library/updatelist.h"

TUpdateList *UpdateList = nullptr;

TUpdateList::TUpdateList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdateList"));
    setWindowTitle(QStringLiteral("Update Tools"));
}
