/*
 * The preview and edit chooser, built from the helpers shared with the print window. OK goes to
 * reportChooserAccepted; each time the window shows, it preselects a report and focuses the name
 * box. Which name it preselects depends on the caption the caller set.
 */
#include "reports/previewreport.h"

#include "reports/printreport.h"
#include "reports/reportrun.h"
#include "settings/settingsform.h"
#include "shell/errorhandler.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TPreviewReport *PreviewReport = nullptr;

TPreviewReport::TPreviewReport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PreviewReport"));
    setWindowTitle(tr("Preview Report"));
    buildReportChooser(this, TeComboBox1, TeButton1, TeButton2, tr("Preview"));
    connect(TeButton1, &QPushButton::clicked, this, guarded([this] { reportChooserAccepted(this, TeComboBox1); }));
    // The window starts with no entry selected.
    TeComboBox1->setCurrentIndex(-1);
}

bool TPreviewReport::isListEmpty() const
{
    return TeComboBox1->count() == 0;
}

QString TPreviewReport::reportName() const
{
    return TeComboBox1->currentText();
}

void TPreviewReport::noReportsFound() const
{
    reportNoReportsFound();
}

void TPreviewReport::showEvent(QShowEvent *event)
{
    if (!isListEmpty()) {
        // With this caption the router report named in the settings window is chosen; a missing
        // settings window or field gives no name, and the selection stays as it was.
        if (windowTitle() == QLatin1String("Preview Router")) {
            const QString router = Settings && Settings->TeEdit4 ? Settings->TeEdit4->text() : QString();
            if (!router.isEmpty())
                selectReportEntry(TeComboBox1, router);
        } else {
            // Any other caption preselects the report of the current operation; a name not in the
            // list clears the selection.
            const QString name = OperationReportName();
            if (!name.isEmpty())
                selectReportEntry(TeComboBox1, name);
        }
    }
    focusReportName(TeComboBox1);
    QDialog::showEvent(event);
}
