/*
 * Answers the designer's questions with Qt's standard modal dialogs: file choosers, a
 * yes/no/cancel box, a warning box and a colour picker. Each call blocks until the user closes its
 * dialog, and a cancel comes back as an empty file name, Answer::Cancel or an invalid colour.
 */
#include "reports/engine/designer/designerprompter.h"
#include "reports/engine/designer/filefilter.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace report::designer {

QString DialogDesignerPrompter::saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                             const QString &start)
{
    // The filter goes through qtFilter before the dialog sees it; a dialog object is built here
    // instead of the static getter so a default suffix can be set.
    QFileDialog dialog(parent, caption, start, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets ".qr2" appended by the dialog.
    dialog.setDefaultSuffix(QStringLiteral("qr2"));
    // A rejected dialog or an empty selection gives an empty string, which callers take as cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString DialogDesignerPrompter::openFileName(QWidget *parent, const QString &caption, const QString &filter,
                                             const QString &start)
{
    return QFileDialog::getOpenFileName(parent, caption, start, qtFilter(filter));
}

DesignerPrompter::Answer DialogDesignerPrompter::yesNoCancel(QWidget *parent, const QString &caption,
                                                             const QString &question)
{
    // Yes is the default button; any result other than Yes or No, such as closing the box, maps to
    // Cancel.
    switch (QMessageBox::question(parent, caption, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

void DialogDesignerPrompter::message(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox::warning(parent, caption, text);
}

QColor DialogDesignerPrompter::chooseColor(QWidget *parent, const QColor &initial)
{
    // QColorDialog returns an invalid colour when the user cancels.
    return QColorDialog::getColor(initial, parent);
}

} // namespace report::designer
