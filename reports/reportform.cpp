/*
 * Builds a dialog that lists report packages and report files whose names contain the active item
 * tab's caption followed by "Library", and prints or previews the chosen one. Each time the dialog
 * is shown, showEvent refills the combo box through reportsFor. reportsFor takes the PACKAGE names
 * of the data module's ReportsTable, then the report folder's file names. Preview and Print read
 * the combo text, close the dialog and pass the name to PreviewReportByName or PrintReportByName.
 * ShowLibraryReports runs the global ReportForm modally, and does nothing if it has not been
 * created.
 */
#include "reports/reportform.h"

#include "data/datamodule.h"
#include "plan/itemtabs.h"
#include "reports/reportrun.h"
#include "shell/errorhandler.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TReportForm *ReportForm = nullptr;

TReportForm::TReportForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(tr("Report"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    TeLabel1 = new QLabel(tr("Report:"), this);
    TeLabel1->setObjectName(QStringLiteral("TeLabel1"));
    TeSComboBox1 = new QComboBox(this);
    TeSComboBox1->setObjectName(QStringLiteral("TeSComboBox1"));
    // Editable with NoInsert: a name typed by hand is not added to the list, but currentText still
    // passes it to the report routines.
    TeSComboBox1->setEditable(true);
    TeSComboBox1->setInsertPolicy(QComboBox::NoInsert);
    TeSComboBox1->setMinimumWidth(260);
    row->addWidget(TeLabel1);
    row->addWidget(TeSComboBox1, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    TeButton1 = new QPushButton(tr("Preview"), this);
    TeButton1->setObjectName(QStringLiteral("TeButton1"));
    TeButton2 = new QPushButton(tr("Print"), this);
    TeButton2->setObjectName(QStringLiteral("TeButton2"));
    TeButton3 = new QPushButton(tr("Cancel"), this);
    TeButton3->setObjectName(QStringLiteral("TeButton3"));
    buttons->addWidget(TeButton1);
    buttons->addWidget(TeButton2);
    buttons->addWidget(TeButton3);
    layout->addLayout(buttons);
    // The window closes before the report runs, so the preview is not behind it.
    connect(TeButton1, &QPushButton::clicked, this, guarded([this] {
                // The name is read before accept() so the choice is taken while the dialog still
                // holds it.
                const QString name = TeSComboBox1->currentText();
                accept();
                PreviewReportByName(name);
            }));
    connect(TeButton2, &QPushButton::clicked, this, guarded([this] {
                const QString name = TeSComboBox1->currentText();
                accept();
                PrintReportByName(name);
            }));
    connect(TeButton3, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList TReportForm::reportsFor(const QString &key)
{
    QStringList names;
    if (DataModule1 && DataModule1->ReportsTable.isOpen()) {
        Dataset &reports = DataModule1->ReportsTable;
        // Without a PACKAGE column no package names are offered, but report files matching the key
        // are still listed below.
        const int field = reports.fieldIndex(QStringLiteral("PACKAGE"));
        if (field >= 0)
            for (int r = 0; r < reports.recordCount(); ++r) {
                const QString name = reports.textAt(r, field);
                // The key is already upper case, so the match ignores case. For example, key
                // "TOOLSLIBRARY" matches a package named "MyToolsLibrary".
                if (name.toUpper().contains(key))
                    names << name;
            }
        // Rows are read by index; whenever the table has rows, it is left on its first row.
        if (!reports.isEmpty())
            reports.first();
    }
    for (const QString &file : reportFileNames())
        if (file.toUpper().contains(key))
            names << file;
    return names;
}

void TReportForm::showEvent(QShowEvent *event)
{
    // For a tab captioned "Tools", the key is "TOOLSLIBRARY".
    const QString key = (ActiveTabCaption() + QStringLiteral("Library")).toUpper();
    TeSComboBox1->clear();
    TeSComboBox1->addItems(reportsFor(key));
    // Selects the first entry, or nothing when no name matched.
    TeSComboBox1->setCurrentIndex(TeSComboBox1->count() ? 0 : -1);
    QDialog::showEvent(event);
}

void ShowLibraryReports()
{
    if (ReportForm)
        ReportForm->exec();
}
