#include "reports/printreport.h"

#include "data/verodantypes.h"
#include "reports/reportrun.h"
#include "settings/settingsform.h"
#include "shell/errorhandler.h"
#include "shell/mainwindowhost.h"
#include "shell/prompter.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPrintReport *PrintReport = nullptr;

void buildReportChooser(QDialog *dialog, QComboBox *&combo, QPushButton *&ok, QPushButton *&cancel,
                        const QString &okCaption)
{
    auto *layout = new QVBoxLayout(dialog);
    auto *group = new QGroupBox(QStringLiteral("Reports"), dialog);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QVBoxLayout(group);
    combo = new QComboBox(group);
    combo->setObjectName(QStringLiteral("TeComboBox1"));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(280);
    combo->addItems(buildReportList());
    groupLayout->addWidget(combo);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ok = new QPushButton(okCaption, dialog);
    ok->setObjectName(QStringLiteral("TeButton1"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("TeButton2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void reportChooserAccepted(QDialog *dialog, QComboBox *combo)
{
    if (combo->currentText().isEmpty()) {
        prompter().message(QStringLiteral("Need Report Filename"));
        Flags::ReportNameMissing = true;
    }
    dialog->accept();
}

void selectReportEntry(QComboBox *combo, const QString &name)
{
    int entry = combo->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // The settings window's chooser names the router report by its full file name;
    // a file of the report folder is listed by its name alone.
    const QFileInfo file(name);
    if (entry < 0 && file.isAbsolute() && file.absoluteDir() == reportDirectory())
        entry = combo->findText(file.fileName(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(entry);
}

void reportNoReportsFound()
{
    prompter().message(QStringLiteral("No reports were found in the folder %1")
                           .arg(QDir::toNativeSeparators(reportDirectory().absolutePath())));
}

TPrintReport::TPrintReport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintReport"));
    setWindowTitle(QStringLiteral("Print Report"));
    buildReportChooser(this, TeComboBox1, TeButton1, TeButton2, QStringLiteral("Print"));
    connect(TeButton1, &QPushButton::clicked, this, guarded([this] { okClick(); }));
    // The old window preselected the entry equal to the report folder's text; a folder
    // is no report name, so that only ever selected nothing.
    TeComboBox1->setCurrentIndex(-1);
}

bool TPrintReport::isListEmpty() const
{
    return TeComboBox1->count() == 0;
}

QString TPrintReport::reportName() const
{
    return TeComboBox1->currentText();
}

void TPrintReport::noReportsFound() const
{
    reportNoReportsFound();
}

void TPrintReport::showEvent(QShowEvent *event)
{
    if (!isListEmpty()) {
        const QString name = OperationReportName();
        if (!name.isEmpty())
            selectReportEntry(TeComboBox1, name);
    }
    QDialog::showEvent(event);
}

void TPrintReport::okClick()
{
    reportChooserAccepted(this, TeComboBox1);
}
