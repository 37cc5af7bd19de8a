/*
 * Constructs the memo dialog with its object name, title and starting size.
 */
#include "memobox.h"

TMemoBox *MemoBox = nullptr;

TMemoBox::TMemoBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MemoBox"));
    setWindowTitle(QStringLiteral("Memo"));
    resize(330, 148);
}
