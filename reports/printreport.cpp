/*
 * The report chooser shared by the print and preview windows, and the print window itself.
 * buildReportChooser lays out an editable name box filled from buildReportList with OK and Cancel
 * buttons; the other free functions preselect, focus and accept a name. The print window adds a
 * printer list, refilled on every show from the system's printers and the choice made by Set
 * Printer. Each entry carries a string list whose first item, "printer", "file" or "ask", tells
 * printTarget how to turn it into a print target.
 */
#include "reports/printreport.h"

#include "data/verodantypes.h"
#include "reports/reportrun.h"
#include "settings/settingsform.h"
#include "shell/errorhandler.h"
#include "shell/mainwindowhost.h"
#include "shell/prompter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPrintReport *PrintReport = nullptr;

// combo, ok and cancel are filled in for the caller; all the widgets are children of the dialog,
// which owns them. Cancel rejects the dialog; OK is left for the caller to connect.
void buildReportChooser(QDialog *dialog, QComboBox *&combo, QPushButton *&ok, QPushButton *&cancel,
                        const QString &okCaption)
{
    auto *layout = new QVBoxLayout(dialog);
    auto *group = new QGroupBox(QCoreApplication::translate("Reports", "Reports"), dialog);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QVBoxLayout(group);
    combo = new QComboBox(group);
    combo->setObjectName(QStringLiteral("TeComboBox1"));
    // Editable with NoInsert: any name may be typed, but typing never adds an entry to the list.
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
    cancel = new QPushButton(QCoreApplication::translate("Reports", "Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("TeButton2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void reportChooserAccepted(QDialog *dialog, QComboBox *combo)
{
    // An empty name shows the message and sets the flag, yet the dialog is still accepted; the
    // caller must read Flags::ReportNameMissing.
    if (combo->currentText().isEmpty()) {
        prompter().message(QCoreApplication::translate("Reports", "Need Report Filename"));
        Flags::ReportNameMissing = true;
    }
    dialog->accept();
}

void selectReportEntry(QComboBox *combo, const QString &name)
{
    // Exact, case-sensitive match first.
    int entry = combo->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // The settings window's chooser names the router report by its full file name;
    // a file of the report folder is listed by its name alone.
    const QFileInfo file(name);
    // An absolute path in the report folder falls back to its bare file name: "<report
    // folder>/router.qr2" is looked up as "router.qr2".
    if (entry < 0 && file.isAbsolute() && file.absoluteDir() == reportDirectory())
        entry = combo->findText(file.fileName(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // -1, when neither lookup matched, clears the selection.
    combo->setCurrentIndex(entry);
}

void focusReportName(QComboBox *combo)
{
    combo->setFocus(Qt::OtherFocusReason);
    // Only an editable combo box has a line edit.
    if (combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void reportNoReportsFound()
{
    prompter().message(QCoreApplication::translate("Reports", "No reports were found in the folder %1")
                           .arg(QDir::toNativeSeparators(reportDirectory().absolutePath())));
}

TPrintReport::TPrintReport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintReport"));
    setWindowTitle(tr("Print Report"));
    buildReportChooser(this, TeComboBox1, TeButton1, TeButton2, tr("Print"));
    auto *printerRow = new QHBoxLayout;
    auto *printerLabel = new QLabel(tr("Printer:"), this);
    printerLabel->setObjectName(QStringLiteral("PrinterLabel"));
    PrinterList = new QComboBox(this);
    PrinterList->setObjectName(QStringLiteral("PrinterList"));
    printerLabel->setBuddy(PrinterList);
    printerRow->addWidget(printerLabel);
    printerRow->addWidget(PrinterList, 1);
    // The chooser's layout is a QVBoxLayout; index 1 puts the printer row between the Reports
    // group and the buttons.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertLayout(1, printerRow);
    setTabOrder(TeComboBox1, PrinterList);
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

void TPrintReport::fillPrinterList()
{
    // Read as the window opens: printers come and go during a run.
    using Choice = report::ReportPrinter::Choice;
    // The chosen printer is read fresh at each show, like the system's printers.
    const Choice chosen = reportPrinter().choice();
    const QStringList printers = report::ReportPrinter::systemPrinters();
    PrinterList->clear();
    for (const QString &printer : printers)
        PrinterList->addItem(printer, QStringList{QStringLiteral("printer"), printer});
    // The printer Set Printer chose, also when the system no longer has it: printing to
    // it then says so.
    const QString named = report::ReportPrinter::printerName(chosen);
    // A chosen printer the system no longer has is still listed, so printing to it can say so.
    if (!named.isEmpty() && !printers.contains(named))
        PrinterList->addItem(named, QStringList{QStringLiteral("printer"), named});
    if (!chosen.file.isEmpty())
        PrinterList->addItem(QDir::toNativeSeparators(chosen.file), QStringList{QStringLiteral("file"), chosen.file});
    // Nothing chosen and no printer on the system: printing says what to do.
    const bool none = chosen.file.isEmpty() && named.isEmpty();
    if (none)
        PrinterList->addItem(tr("System default printer"), QStringList{QStringLiteral("printer"), QString()});
    PrinterList->addItem(pdfFileEntry(), QStringList{QStringLiteral("ask")});
    // By default the entry before "PDF file..." is selected: the file entry when a file was
    // chosen, else "System default printer" when nothing was chosen. With a named printer and no
    // file the lookup replaces it: printers A and B with B chosen give A, B, "PDF file...";
    // count-2 is 1, and findText("B") is also 1.
    int current = PrinterList->count() - 2;
    if (!none && chosen.file.isEmpty())
        current = PrinterList->findText(named, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    PrinterList->setCurrentIndex(current);
}

bool TPrintReport::printTarget(report::ReportPrinter::Choice &target)
{
    // The string list stored with the entry by fillPrinterList.
    const QStringList entry = PrinterList->currentData().toStringList();
    // Cleared first, so only one of printer and file is ever set.
    target = {};
    if (entry.value(0) == QLatin1String("printer")) {
        // The "System default printer" entry leaves the printer name empty.
        target.printer = entry.value(1);
        return true;
    }
    if (entry.value(0) == QLatin1String("file")) {
        target.file = entry.value(1);
        return true;
    }
    // The "ask" entry: the chooser starts at the last PDF chosen in this window, or at the report
    // folder.
    QString file = prompter().saveFileName(tr("Print to PDF File"), tr("PDF files|*.pdf"),
                                           lastPdfFile_.isEmpty() ? reportDirectory().absolutePath() : lastPdfFile_);
    if (file.isEmpty())
        return false;
    // A name without a suffix gets ".pdf": "sheet" becomes "sheet.pdf", while "sheet.txt" is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    lastPdfFile_ = file;
    target.file = file;
    return true;
}

void TPrintReport::showEvent(QShowEvent *event)
{
    if (!isListEmpty()) {
        const QString name = OperationReportName();
        if (!name.isEmpty())
            selectReportEntry(TeComboBox1, name);
    }
    // The printer list is rebuilt on every show, after the report name is preselected.
    fillPrinterList();
    focusReportName(TeComboBox1);
    QDialog::showEvent(event);
}

void TPrintReport::okClick()
{
    reportChooserAccepted(this, TeComboBox1);
}
