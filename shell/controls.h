#pragma once
#include <QString>
#include <QToolButton>

// Control building shared by the windows: every named control carries the objectName
// that tests and users' scripts find it by.
template <class Widget>
Widget *named(Widget *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A flat tool button with a caption and a hint, as the windows' speed buttons are.
inline QToolButton *speedButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = named(new QToolButton(parent), name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}
