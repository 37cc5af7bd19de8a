#include "reports/designerprompts.h"

#include "shell/prompter.h"

#include <QCoreApplication>

// The prompter places its dialogs over the active window, which is the designer while
// it is open: the parent the designer names is not needed.

QString DesignerPrompts::saveFileName(QWidget *, const QString &caption, const QString &filter, const QString &start)
{
    return prompter().saveFileName(caption, filter, start);
}

QString DesignerPrompts::openFileName(QWidget *, const QString &caption, const QString &filter, const QString &start)
{
    return prompter().openFileName(caption, filter, start);
}

DesignerPrompts::Answer DesignerPrompts::yesNoCancel(QWidget *, const QString &caption, const QString &question)
{
    switch (prompter().yesNoCancel(question, caption, Prompter::Button::Yes)) {
    case Prompter::Button::Yes: return Answer::Yes;
    case Prompter::Button::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

void DesignerPrompts::message(QWidget *, const QString &caption, const QString &text)
{
    prompter().message(text, caption);
}

QColor DesignerPrompts::chooseColor(QWidget *, const QColor &initial)
{
    return prompter().color(QCoreApplication::translate("Reports", "Select Color"), initial);
}
