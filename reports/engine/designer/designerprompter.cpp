#include "reports/engine/designer/designerprompter.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace report::designer {

QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QStringLiteral(";;"));
}

QString DialogDesignerPrompter::saveFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &start)
{
    QFileDialog dialog(parent, caption, start, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("qr2"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString DialogDesignerPrompter::openFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &start)
{
    return QFileDialog::getOpenFileName(parent, caption, start, qtFilter(filter));
}

DesignerPrompter::Answer DialogDesignerPrompter::yesNoCancel(QWidget *parent, const QString &caption, const QString &question)
{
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
    return QColorDialog::getColor(initial, parent);
}

} // namespace report::designer
