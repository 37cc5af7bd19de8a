#pragma once
#include "reports/engine/output.h"
#include "reports/engine/renderedpage.h"
#include "reports/engine/renderer.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>

class Dataset;
class DBGrid;
class QWidget;

namespace report {
class ReportPrinter;
}

// A package prints at most this many report files (the engine's sixteen slots).
constexpr int ReportSlotCount = 16;

// The folder report file names lead to: the report folder, or the current folder when
// it is empty. The list, printing, previewing and editing all use it, so what is listed
// is what prints.
QDir reportDirectory();

// The names the print and preview windows offer: every package of Reports in table
// order, then every "*.qr2" file of the report directory, sorted without regard to case.
// Empty when the library database was missing at start-up.
QStringList buildReportList();
// The "*.qr2" file names alone, in list order.
QStringList reportFileNames();

// p_report of the current operation; empty when the operation list has no such column.
QString OperationReportName();

// The lines of a package's memo: the files it prints, at most sixteen, and whether it
// asked for landscape. False when no Reports row carries the name or its memo names no file.
struct PackageLines {
    QStringList files;
    bool landscape = false;
};
bool readPackage(const QString &name, PackageLines &lines);

// Print or preview a report file (a name containing ".QR2" in any case, found in the
// report folder) or a package.
void PrintReportByName(const QString &name);
void PreviewReportByName(const QString &name);

// The data module's data sources as the engine reads them (not those whose name begins
// with "__"), the program's VAR function and the report's own queries on the plan
// database. The sources read the live datasets: their current rows are what prints.
report::ReportEnvironment reportEnvironment();
// Data source names with their fields, for the designer's lists.
QList<std::pair<QString, QStringList>> reportSourceFields();

// VAR(text): PDF, TOTAL and PICFILE; anything else gives "FALSE".
QString QRExprHandler1CalcVar(const QString &text);
// The n-th comma-separated argument of text, counting from 1.
QString VarArgument(int n, const QString &text);
// The data module's dataset a PDF call names (tab names first, then fixed names).
Dataset *ReportDatasetByName(const QString &name);

// The printer of the run: the set-up dialog's choice stays in it for later prints and is
// kept in tarnel.ini (Printer, or PrintFile for a PDF file) for later runs.
report::ReportPrinter &reportPrinter();

// One print command of several jobs (a report for each of several operations). A print
// that fails throws with a sentence for the user, so the command stops at the first
// failure and says it once. Printed to a PDF file, all its jobs go into that one file,
// in order, written by finish(). Runs nest: the outermost one decides and collects.
class ReportPrintRun {
public:
    // To the printer chosen with Set Printer.
    ReportPrintRun();
    explicit ReportPrintRun(const report::ReportPrinter::Choice &target);
    ~ReportPrintRun();
    ReportPrintRun(const ReportPrintRun &) = delete;
    ReportPrintRun &operator=(const ReportPrintRun &) = delete;
    // Writes what was collected for a file; throws when it cannot be written.
    void finish();

private:
    bool outer_ = false;
};

// Whether reports that draw on the router sources (RouterDataSource,
// RouterItemsDataSource) print: a batch run turns them off for an operation that stands
// on no router. Returns the value before.
bool setRouterReportsPrinted(bool printed);
// Whether a report draws on the router sources.
bool usesRouterData(const report::Report &report);

// Where printed documents go. Without a sink they go to reportPrinter(); batch runs
// collect them into one PDF, tests inspect them. Returns the sink installed before.
using ReportPrintSink = std::function<void(report::RenderedDocument &&)>;
ReportPrintSink setReportPrintSink(ReportPrintSink sink);
// Whether VAR('PDF,...') hands the documents it names to the PDF print command.
// A batch run that writes a PDF file turns it off: nothing of that run may reach a
// printer. Returns the value before.
bool setPdfDocumentsPrinted(bool printed);
// Prints pages laid out by the program itself (the update list) the same way, as a
// job with that title.
void PrintRenderedDocument(report::RenderedDocument &&doc, const QString &title);

// The main window's report commands.
void PrintReportCommand(DBGrid *operationGrid);
void PreviewReportCommand();
void EditReportCommand(QWidget *parent);
void SetPrinterCommand(QWidget *parent);
void ReportHelpCommand();
// The router window's report commands, on the report the settings name for routers
// when there is no list to choose from.
void PrintRouterCommand();
void PreviewRouterCommand();
// The HTML help of the report designer that Report Help opens.
QString reportHelpFile();
