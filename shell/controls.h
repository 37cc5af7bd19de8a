#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <initializer_list>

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

// Keeps the controls below some widgets from being used while a long command lets
// events run (the list it walks must stay as it is): those enabled are disabled for
// the scope and enabled again when it ends, however it ends. The controls of other
// windows (the command's progress dialog) and those in except stay usable.
class ControlsLocked {
public:
    explicit ControlsLocked(std::initializer_list<QWidget *> below, std::initializer_list<QWidget *> except = {})
    {
        for (QWidget *root : below)
            for (QWidget *w : root->findChildren<QWidget *>()) {
                if (!w->isEnabled() || w->window() != root->window())
                    continue;
                bool spared = false;
                for (QWidget *kept : except)
                    spared = spared || w == kept || w->isAncestorOf(kept);
                if (spared)
                    continue;
                w->setEnabled(false);
                locked_ << w;
            }
    }
    ~ControlsLocked()
    {
        for (const QPointer<QWidget> &w : std::as_const(locked_))
            if (w)
                w->setEnabled(true);
    }
    ControlsLocked(const ControlsLocked &) = delete;
    ControlsLocked &operator=(const ControlsLocked &) = delete;

private:
    QList<QPointer<QWidget>> locked_;
};
