#include "library/sqledit.h"

TSQLEdit *SQLEdit = nullptr;

TSQLEdit::TSQLEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SQLEdit"));
    setWindowTitle(QStringLiteral("SQL "));
}
