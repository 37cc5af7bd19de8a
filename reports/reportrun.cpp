/*
 * Runs reports and report packages. It loads .QR2 files from the report folder through a cache,
 * reads a package's file lines from the ReportsTable memo, renders them with the report engine,
 * and sends the result to a preview window or to the printer. Datasets of the data module reach
 * the engine through DatasetSource adapters, and VAR expressions go to QRExprHandler1CalcVar. All
 * printing passes through sendToPrinter: an installed sink can take the documents, and while a
 * ReportPrintRun with a file target is open, pages are collected and written as one document by
 * the outermost run's finish. The menu commands show the PrintReport or PreviewReport dialog and
 * share the flags ReportNameMissing, PrintingReport and StopRequest with it.
 */
#include "reports/reportrun.h"

#include "data/datamodule.h"
#include "data/dataset.h"
#include "data/readonlyquery.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "reports/designerprompts.h"
#include "reports/engine/datasource.h"
#include "reports/engine/designer/designermodel.h"
#include "reports/engine/designer/reportdesigner.h"
#include "reports/engine/output.h"
#include "reports/engine/preview.h"
#include "reports/engine/reportfile.h"
#include "reports/previewreport.h"
#include "reports/printreport.h"
#include "settings/settingsform.h"
#include "shell/configfile.h"
#include "shell/mainwindowhost.h"
#include "shell/prompter.h"
#include "shell/shelllauncher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <memory>
#include <optional>
#include <utility>

namespace {

// A report command ends with ReportNameMissing cleared, however it ends.
struct ClearNameMissing {
    // Used as a local guard, so the flag is also cleared on early returns and exceptions.
    ~ClearNameMissing() { Flags::ReportNameMissing = false; }
};

// The report folder is put in front of report names as it stands. A folder typed
// without its closing separator still names that folder, not a prefix of file names.
QString reportFolder()
{
    // "C:/reports" that is a folder becomes "C:/reports/". "rep_", which is not a folder, stays a
    // prefix, so report "a.qr2" becomes "rep_a.qr2".
    QString folder = mainWindowHost() ? mainWindowHost()->ReportPath : QString();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))
        && QFileInfo(folder).isDir())
        folder += QLatin1Char('/');
    return folder;
}

QString programFolderPrefix()
{
    // Used when the router report is loaded for preview without the selection dialog.
    return mainWindowHost() ? mainWindowHost()->ProgramFolder : programFolder();
}

QString reportPath(const QString &folder, const QString &name)
{
    // A full file name (the settings window's chooser puts one into the router report
    // field) names its file wherever the folder is.
    return QDir::isAbsolutePath(name) ? name : folder + name;
}

bool isReportFile(const QString &name)
{
    // Any name containing ".QR2", in any case, is treated as a single report file; every other
    // name is looked up as a package.
    return name.toUpper().contains(QLatin1String(".QR2"));
}

report::FieldKind kindOf(FieldType type)
{
    // Integer and Float both map to Number; every type not listed, including text, maps to Text.
    switch (type) {
    case FieldType::Boolean: return report::FieldKind::Boolean;
    case FieldType::Integer:
    case FieldType::Float: return report::FieldKind::Number;
    case FieldType::DateTime: return report::FieldKind::DateTime;
    case FieldType::Blob: return report::FieldKind::Blob;
    default: return report::FieldKind::Text;
    }
}

// A data source of the data module as the engine walks it: the live dataset, so a
// header prints the current row and the item tables follow the operation.
class DatasetSource : public report::ReportDataSource {
public:
    // Holds only a pointer to the data module's DataSource, so the adapter is valid only while
    // that module lives. Every accessor checks that the dataset is open, so a closed dataset reads
    // as no fields and no rows.
    explicit DatasetSource(const DataSource *source) : source_(source) {}
    QString name() const override { return source_->name; }
    int fieldCount() const override { return open() ? set()->fieldCount() : 0; }
    QString fieldName(int field) const override
    {
        return open() && field >= 0 && field < set()->fieldCount() ? set()->fields()[field].name : QString();
    }
    int fieldIndex(const QString &name) const override { return open() ? set()->fieldIndex(name) : -1; }
    report::FieldKind fieldKind(int field) const override
    {
        return open() && field >= 0 && field < set()->fieldCount() ? kindOf(set()->fields()[field].type)
                                                                   : report::FieldKind::Text;
    }
    int rowCount() const override { return open() ? set()->recordCount() : 0; }
    int position() const override { return open() ? set()->position() : -1; }
    void moveTo(int row) override
    {
        if (open() && row >= 0)
            set()->moveTo(row);
    }
    void first() override
    {
        if (open())
            set()->first();
        // first() is the only place end_ is reset; an empty dataset is at its end at once.
        end_ = rowCount() == 0;
    }
    void next() override
    {
        if (!open() || end_)
            return;
        // On the last row, next() marks the end instead of moving, so the dataset stays on its
        // last record. With 3 records at position 2, end_ becomes true.
        if (set()->position() >= set()->recordCount() - 1)
            end_ = true;
        else
            set()->next();
    }
    // Also true for an empty dataset on which first() was never called.
    bool atEnd() const override { return end_ || rowCount() == 0; }
    QVariant value(int field) const override
    {
        // Without a current row, the value is a null QVariant.
        return open() && set()->position() >= 0 ? set()->value(field) : QVariant();
    }

private:
    Dataset *set() const { return source_->dataSet; }
    bool open() const { return set() && set()->isOpen(); }
    const DataSource *source_;
    bool end_ = false;
};

// The adapters live as long as the data module they read.
std::vector<std::unique_ptr<DatasetSource>> &adapters()
{
    // The list is rebuilt whenever DataModule1 differs from the module it was built for. Sources
    // without a dataset, or whose names begin with "__", get no adapter.
    static std::vector<std::unique_ptr<DatasetSource>> list;
    static const TDataModule1 *madeFor = nullptr;
    if (madeFor != DataModule1) {
        list.clear();
        madeFor = DataModule1;
        if (DataModule1)
            for (const DataSource *s : DataModule1->dataSources())
                if (s->dataSet && !s->name.startsWith(QLatin1String("__")))
                    list.push_back(std::make_unique<DatasetSource>(s));
    }
    return list;
}

// error must point to a string; it is written without a check. The query is checked by
// requireReadOnlyQuery before it is opened. All rows are copied into a TableDataSource so the
// result outlives the local Dataset. Any std::exception becomes the error text and a null result.
std::unique_ptr<report::ReportDataSource> runReportQuery(const QString &name, const QString &sql, QString *error)
{
    if (!DataModule1) {
        *error = QStringLiteral("No database is open");
        return nullptr;
    }
    try {
        requireReadOnlyQuery(DataModule1->ADOConnection1, sql, QStringLiteral("The query ") + name);
        Dataset query(name, &DataModule1->ADOConnection1);
        query.setSql(sql);
        query.open();
        QStringList fields;
        QVector<report::FieldKind> kinds;
        for (const FieldDef &f : query.fields()) {
            fields << f.name;
            kinds << kindOf(f.type);
        }
        auto table = std::make_unique<report::TableDataSource>(name, fields, kinds);
        for (int r = 0; r < query.recordCount(); ++r) {
            QVector<QVariant> row;
            for (int f = 0; f < query.fieldCount(); ++f)
                row << query.valueAt(r, f);
            table->addRow(std::move(row));
        }
        return table;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return nullptr;
    }
}

ReportPrintSink &printSink()
{
    // While a sink is set, it receives every document that sendToPrinter gets, instead of the
    // printer.
    static ReportPrintSink sink;
    return sink;
}

// Shared by all ReportPrintRun objects. depth counts the runs open, target is the outermost run's
// choice, and collected gathers documents bound for a file target.
struct PrintRunState {
    int depth = 0;
    report::ReportPrinter::Choice target;
    report::RenderedDocument collected;
};

PrintRunState &printRun()
{
    static PrintRunState run;
    return run;
}

// Said once for the whole command: the next job would fail the same way.
QString printFailure(const report::ReportPrinter::Choice &target, const QString &error)
{
    if (!target.file.isEmpty())
        return error;
    const QString name = report::ReportPrinter::printerName(target);
    // An empty printer name means no printer is chosen at all, which gets its own message.
    if (name.isEmpty())
        return QStringLiteral("No printer is set up. Choose one with File > Set Printer... or print to a PDF file.");
    return QStringLiteral("The printer %1 cannot be used. Choose another with File > Set Printer... or print to "
                          "a PDF file.")
        .arg(name);
}

// A failed print throws, ending the whole command. Guards such as ReportPrintRun and the
// flag-clearing structs still run as the stack unwinds.
void printTo(const report::RenderedDocument &doc, const report::ReportPrinter::Choice &target)
{
    QString error;
    if (!reportPrinter().print(doc, target, &error))
        throw VerodanError(printFailure(target, error));
}

void sendToPrinter(report::RenderedDocument &&doc)
{
    if (printSink()) {
        printSink()(std::move(doc));
        return;
    }
    PrintRunState &run = printRun();
    // Inside a run, the run's target wins over the current printer choice.
    const report::ReportPrinter::Choice target = run.depth > 0 ? run.target : reportPrinter().choice();
    // Documents for a file target are gathered for the run's finish. Documents for a printer are
    // printed at once, each as its own job.
    if (run.depth > 0 && !target.file.isEmpty()) {
        run.collected.append(std::move(doc));
        return;
    }
    printTo(doc, target);
}

bool &routerReportsPrinted()
{
    // Reports are printed by default; setRouterReportsPrinted changes this and returns the old
    // value.
    static bool printed = true;
    return printed;
}

bool leftOut(const report::Report &report)
{
    // A report is skipped only when router reports are turned off and it reads router data.
    return !routerReportsPrinted() && usesRouterData(report);
}

// Loads a report file of the report folder; the engine's message when it cannot.
// Printing one report for many operations reads its file once: a file is parsed
// again only when its time or size changed.
std::optional<report::Report> loadReportFile(const QString &name, QString *error)
{
    // The cache is keyed by the full path; an entry is reused only while the file's time and size
    // are unchanged.
    struct Cached {
        QDateTime modified;
        qint64 size = -1;
        report::Report report;
    };
    static QHash<QString, Cached> cache;
    const QString path = reportPath(reportFolder(), name);
    const QFileInfo info(path);
    // A path that is not a file drops any stale entry and lets the engine produce its own error
    // text.
    if (!info.isFile()) {
        cache.remove(path);
        return report::loadReport(path, error);
    }
    auto it = cache.find(path);
    if (it != cache.end() && it->modified == info.lastModified() && it->size == info.size())
        return it->report;
    auto loaded = report::loadReport(path, error);
    // A file that fails to parse loses its cache entry, so the next call tries it again.
    if (loaded)
        cache.insert(path, {info.lastModified(), info.size(), *loaded});
    else
        cache.remove(path);
    return loaded;
}

// A load error is shown and nothing prints. A report left out for router data is skipped without a
// message.
void printFile(const QString &name)
{
    QString error;
    auto rep = loadReportFile(name, &error);
    if (!rep) {
        prompter().message(error);
        return;
    }
    if (leftOut(*rep))
        return;
    sendToPrinter(report::renderReport(*rep, reportEnvironment()));
}

void previewDocument(report::RenderedDocument &&doc, bool simple)
{
    // simple is used for packages: no thumbnails and no search, and the preview fits the page
    // width.
    auto *preview = report::ReportPreview::open(std::move(doc));
    preview->setPrinter(&reportPrinter());
    if (simple) {
        preview->setThumbnailsEnabled(false);
        preview->setSearchEnabled(false);
        preview->setFitWidth();
    }
}

// The reports of a package that load, in line order. A line whose file cannot be
// loaded is named and left out: nothing else prints in its place.
QList<report::Report> loadPackage(const PackageLines &lines, bool stoppable)
{
    QList<report::Report> loaded;
    for (const QString &file : lines.files) {
        // Processing events lets a Stop request arrive between files. Reports loaded before the
        // stop are still returned.
        if (stoppable) {
            QCoreApplication::processEvents();
            if (Flags::StopRequest)
                break;
        }
        QString error;
        auto rep = loadReportFile(file, &error);
        if (rep) {
            // Reports left out for router data are dropped silently; only files that fail to load
            // are named.
            if (!leftOut(*rep))
                loaded << std::move(*rep);
        } else
            prompter().message(
                QCoreApplication::translate("Reports", "Report %1 of the package was left out: %2").arg(file, error));
    }
    return loaded;
}

report::RenderedDocument composite(const QList<report::Report> &reports, bool landscape)
{
    // The list holds pointers into reports, which stays alive for the renderComposite call.
    QList<const report::Report *> list;
    for (const report::Report &r : reports)
        list << &r;
    return report::renderComposite(list, reportEnvironment(), landscape);
}

} // namespace

QDir reportDirectory()
{
    // Appending "x" and taking its folder turns the prefix into a directory. "C:/reports/" gives
    // C:/reports, "rep_" gives the current folder, and an empty prefix gives the current folder.
    return QFileInfo(QDir::current(), reportFolder() + QStringLiteral("x")).dir();
}

QStringList reportFileNames()
{
    // Only *.qr2 files are listed, sorted without regard to case.
    QStringList files = reportDirectory().entryList({QStringLiteral("*.qr2")}, QDir::Files);
    std::sort(files.begin(), files.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return files;
}

QStringList buildReportList()
{
    QStringList names;
    // With the library missing or no data module, not even report files are listed.
    if (Flags::LibraryMissing || !DataModule1)
        return names;
    Dataset &reports = DataModule1->ReportsTable;
    if (reports.isOpen()) {
        const int field = reports.fieldIndex(QStringLiteral("PACKAGE"));
        if (field >= 0)
            for (int r = 0; r < reports.recordCount(); ++r)
                names << reports.textAt(r, field);
    }
    // Package names come first, in table order, followed by the sorted file names.
    return names + reportFileNames();
}

QString OperationReportName()
{
    // Empty when the query is closed, lacks p_report, or has no current row.
    if (!DataModule1 || !DataModule1->ProgQuery.isOpen() || !DataModule1->ProgQuery.hasField(QStringLiteral("p_report"))
        || DataModule1->ProgQuery.position() < 0)
        return {};
    return DataModule1->ProgQuery.text(QStringLiteral("p_report"));
}

bool readPackage(const QString &name, PackageLines &lines)
{
    // lines is reset first, so it is empty on every false return.
    lines = {};
    if (!DataModule1)
        return false;
    Dataset &reports = DataModule1->ReportsTable;
    if (!reports.isOpen())
        return false;
    const int packageField = reports.fieldIndex(QStringLiteral("PACKAGE"));
    const int memoField = reports.fieldIndex(QStringLiteral("REPORTS_MEMO"));
    if (packageField < 0 || memoField < 0)
        return false;
    QString memo;
    // Only the first row whose package name matches, ignoring case, is used. No match leaves the
    // memo empty, and the call returns false.
    for (int r = 0; r < reports.recordCount(); ++r)
        if (reports.textAt(r, packageField).compare(name, Qt::CaseInsensitive) == 0) {
            memo = reports.textAt(r, memoField);
            break;
        }
    // Blanks around a name and empty lines, easily typed into the memo, name no file.
    QStringList files;
    // Splits on CRLF, LF or CR. The memo "landscape\n a.qr2 \n\nb.qr2" gives landscape true and
    // the files a.qr2 and b.qr2.
    for (const QString &line : memo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!line.trimmed().isEmpty())
            files << line.trimmed();
    if (files.isEmpty())
        return false;
    if (files.first().toUpper() == QLatin1String("LANDSCAPE")) {
        lines.landscape = true;
        files.removeFirst();
    }
    // Lines beyond ReportSlotCount are dropped.
    lines.files = files.mid(0, ReportSlotCount);
    // LANDSCAPE alone names no report either.
    return !lines.files.isEmpty();
}

void PrintReportByName(const QString &name)
{
    // PDF VAR commands act only while this flag is set. The guard below clears it on every exit.
    Flags::PrintingReport = true;
    struct Clear {
        ~Clear() { Flags::PrintingReport = false; }
    } clear;
    // The separate jobs of a package printed to a file go into that one file.
    ReportPrintRun run;
    // finish prints gathered pages only when this run is the outermost one; otherwise the
    // enclosing command prints them.
    if (isReportFile(name)) {
        printFile(name);
        run.finish();
        return;
    }
    PackageLines lines;
    if (!readPackage(name, lines)) {
        prompter().message(QCoreApplication::translate("Reports", "No files in package"));
        return;
    }
    // Cleared first, so a stop from an earlier command does not cancel this one.
    Flags::StopRequest = false;
    // Without a main window host, a package always prints as one composite document.
    const bool compositeJob = !mainWindowHost() || mainWindowHost()->PrintComposite;
    if (!compositeJob) {
        for (const QString &file : lines.files) {
            QCoreApplication::processEvents();
            if (Flags::StopRequest)
                break;
            printFile(file);
        }
        run.finish();
        return;
    }
    const QList<report::Report> loaded = loadPackage(lines, true);
    // When no report loaded, nothing prints beyond the per-file messages.
    if (!loaded.isEmpty())
        sendToPrinter(composite(loaded, lines.landscape));
    run.finish();
}

void PreviewReportByName(const QString &name)
{
    if (isReportFile(name)) {
        QString error;
        auto rep = loadReportFile(name, &error);
        if (!rep) {
            prompter().message(error);
            return;
        }
        previewDocument(report::renderReport(*rep, reportEnvironment()), false);
        return;
    }
    PackageLines lines;
    if (!readPackage(name, lines)) {
        prompter().message(QCoreApplication::translate("Reports", "No files in package"));
        return;
    }
    // Packages are not stoppable in preview; every file is loaded.
    const QList<report::Report> loaded = loadPackage(lines, false);
    if (!loaded.isEmpty())
        previewDocument(composite(loaded, lines.landscape), true);
}

report::ReportEnvironment reportEnvironment()
{
    // The sources are raw pointers into adapters(), valid until DataModule1 changes.
    report::ReportEnvironment env;
    for (auto &a : adapters())
        env.sources << a.get();
    env.var = [](const QString &text) { return QRExprHandler1CalcVar(text); };
    env.runQuery = runReportQuery;
    return env;
}

QList<std::pair<QString, QStringList>> reportSourceFields()
{
    // A source whose dataset is closed is listed with no fields.
    QList<std::pair<QString, QStringList>> list;
    for (auto &a : adapters()) {
        QStringList fields;
        for (int f = 0; f < a->fieldCount(); ++f)
            fields << a->fieldName(f);
        list.append({a->name(), fields});
    }
    return list;
}

// Arguments are the comma-separated parts of text, counted from 1, untrimmed and unquoted, so a
// comma inside a value splits it. For "TOTAL, PARTS, QTY" with n = 3, the result is " QTY".
QString VarArgument(int n, const QString &text)
{
    if (n < 1 || n > 100)
        return {};
    const QStringList parts = text.split(QLatin1Char(','));
    if (n == 1)
        return parts.first();
    // For n of 2 or more, a text of 100 or more parts gives an empty argument; argument 1 is still
    // returned.
    if (parts.size() - 1 >= 99)
        return {};
    return n <= parts.size() ? parts.at(n - 1) : QString();
}

Dataset *ReportDatasetByName(const QString &name)
{
    // Names are compared exactly, with case. Settings' tab names are checked before the fixed
    // names below, so a tab name equal to one of them wins.
    if (!DataModule1)
        return nullptr;
    TDataModule1 &dm = *DataModule1;
    if (Settings) {
        // Tools, Fixtures, Gages, Process, Op. Detail, Control, Setup.
        const std::pair<int, DataSource *> tabs[] = {{5, &dm.ToolDataSource},       {6, &dm.FixtureDataSource},
                                                     {7, &dm.GageDataSource},       {1, &dm.ProcessDataSource},
                                                     {4, &dm.InspectionDataSource}, {2, &dm.ControlDataSource},
                                                     {3, &dm.SetupDataSource}};
        for (const auto &[tab, source] : tabs)
            if (name == Settings->tabName(tab))
                return source->dataSet;
    }
    const std::pair<const char *, Dataset *> fixed[] = {{"OPERATIONS", &dm.ProgQuery},
                                                        {"PROGQUERY", &dm.ProgQuery},
                                                        {"ROUTER", &dm.RouterQuery},
                                                        {"ROUTERTABLE", &dm.RouterQuery},
                                                        {"ROUTERITEMS", &dm.RouterItemsQuery},
                                                        {"ROUTERITEMSTABLE", &dm.RouterItemsQuery},
                                                        {"LIBRARYQUERY", &dm.ToolQuery},
                                                        {"FIXTUREQUERY", &dm.FixtureQuery},
                                                        {"GAGEQUERY", &dm.GageQuery},
                                                        {"PROCESSQUERY", &dm.ProcessQuery},
                                                        {"INSPECTIONQUERY", &dm.InspectionQuery},
                                                        {"CONTROLQUERY", &dm.ControlQuery},
                                                        {"SETUPQUERY", &dm.SetupQuery}};
    // Two names map to each of the operation and router queries; an unknown name gives null.
    for (const auto &[fixedName, set] : fixed)
        if (name == QLatin1String(fixedName))
            return set;
    return nullptr;
}

namespace {

QString trimmedArgument(int n, const QString &text)
{
    // Blanks and control characters both go.
    QString a = VarArgument(n, text);
    qsizetype start = 0, end = a.size();
    while (start < end && a.at(start) <= QLatin1Char(' '))
        ++start;
    while (end > start && a.at(end - 1) <= QLatin1Char(' '))
        --end;
    return a.mid(start, end - start);
}

// The command PDF prints with: the configured one, "lp" without.
QStringList pdfPrintCommand()
{
    // The command line is split with quoting. "lp -n 2" gives the program lp and the arguments -n
    // and 2, and the PDF's path is appended last.
    QString command = tarnelIni().readString(Config::Section, QStringLiteral("PdfPrintCommand"), QString()).trimmed();
    if (command.isEmpty())
        command = QStringLiteral("lp");
    return QProcess::splitCommand(command);
}

bool &pdfDocumentsPrinted()
{
    // PDF documents print by default; setPdfDocumentsPrinted changes this and returns the old
    // value.
    static bool printed = true;
    return printed;
}

QString pdfFunction(const QString &text)
{
    // When turned off, the command answers FALSE without a message.
    if (!pdfDocumentsPrinted())
        return QStringLiteral("FALSE");
    // The untrimmed table argument is kept only for the message.
    const QString table = VarArgument(2, text);
    Dataset *set = ReportDatasetByName(trimmedArgument(2, text));
    if (!set) {
        prompter().message(QCoreApplication::translate("Reports", "Table ") + table
                           + QCoreApplication::translate("Reports", " not found in VAR command"));
        return QStringLiteral("FALSE");
    }
    const QString field = trimmedArgument(3, text);
    if (field.isEmpty()) {
        prompter().message(QCoreApplication::translate("Reports", "Fieldname ") + VarArgument(3, text)
                           + QCoreApplication::translate("Reports", " not found in VAR command"));
        return QStringLiteral("FALSE");
    }
    const QString path = set->text(field); // an unknown field throws: the engine swallows it
    if (path.isEmpty())
        return QStringLiteral("FALSE");
    // The value comes from the database: it reaches the print command only as the
    // absolute path of an existing regular file, so that no value ("-o ...", a device)
    // can pass for one of the command's options or make it read without end.
    const QFileInfo info(path);
    if (!info.isFile()) {
        prompter().message(QCoreApplication::translate("Reports", "PDF file ") + path
                           + QCoreApplication::translate("Reports", " not found in VAR command"));
        return QStringLiteral("FALSE");
    }
    const QString file = info.absoluteFilePath();
    // The first word is the program; the remaining words come before the file. The launch's
    // outcome is not checked: TRUE only means the request was handed on.
    QStringList command = pdfPrintCommand();
    ShellRequest request;
    request.kind = ShellRequest::Kind::StartProgram;
    request.program = command.takeFirst();
    request.arguments = command << file;
    launchShellRequest(request);
    return QStringLiteral("TRUE");
}

QString totalFunction(const QString &text)
{
    const QString table = trimmedArgument(2, text);
    const QString field = trimmedArgument(3, text);
    if (field.isEmpty()) {
        prompter().message(QCoreApplication::translate("Reports", "Fieldname  not found in VAR command"));
        return QStringLiteral("FALSE");
    }
    const QString condition = trimmedArgument(4, text);
    if (condition.isEmpty()) {
        prompter().message(QCoreApplication::translate("Reports", "WHERE  not found in VAR command"));
        return QStringLiteral("FALSE");
    }
    if (!DataModule1)
        return QStringLiteral("FALSE");
    Dataset query(QStringLiteral("VarTotal"), &DataModule1->ADOConnection1);
    // For "TOTAL,PARTS,QTY,ID=1" the SQL is "select sum(QTY) as vartotal from PARTS WHERE ID=1".
    // An empty table argument is not checked here.
    const QString sql = QStringLiteral("select sum(") + field + QStringLiteral(") as vartotal from ") + table
                        + QStringLiteral(" WHERE ") + condition;
    requireReadOnlyQuery(DataModule1->ADOConnection1, sql, QStringLiteral("VAR('TOTAL,...')"));
    query.setSql(sql);
    query.open();
    // No row gives 0; a null sum also converts to 0.
    const double total = query.isEmpty() ? 0 : query.value(QStringLiteral("vartotal")).toDouble();
    // System locale, no group separators, up to 15 significant digits: 1234.5 is "1234.5", or
    // "1234,5" where the decimal mark is a comma.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(total, 'g', 15);
}

} // namespace

QString QRExprHandler1CalcVar(const QString &argument)
{
    // The whole argument is upper-cased, so table, field and WHERE text all reach the SQL in upper
    // case: "name='abc'" becomes "NAME='ABC'".
    const QString text = argument.toUpper();
    const QString function = trimmedArgument(1, text);
    if (function == QLatin1String("PDF"))
        return Flags::PrintingReport ? pdfFunction(text) : QStringLiteral("FALSE");
    // PICFILE is always TRUE; any other unknown function is FALSE.
    if (function == QLatin1String("PICFILE"))
        return QStringLiteral("TRUE");
    if (function == QLatin1String("TOTAL"))
        return totalFunction(text);
    return QStringLiteral("FALSE");
}

namespace {

QString iniFileName()
{
    return tarnelIni().fileName();
}

// A choice that could not be written to tarnel.ini still holds for the run.
std::optional<std::pair<QString, report::ReportPrinter::Choice>> &unsavedChoice()
{
    // The held choice is paired with the ini file's name, so it applies only while tarnelIni names
    // that same file.
    static std::optional<std::pair<QString, report::ReportPrinter::Choice>> choice;
    return choice;
}

report::ReportPrinter::Choice readPrinterChoice()
{
    const auto &unsaved = unsavedChoice();
    if (unsaved && unsaved->first == iniFileName())
        return unsaved->second;
    const ConfigFile ini = tarnelIni();
    return {ini.readString(Config::Section, QStringLiteral("Printer"), QString()).trimmed(),
            ini.readString(Config::Section, QStringLiteral("PrintFile"), QString()).trimmed()};
}

void keepPrinterChoice(const report::ReportPrinter::Choice &choice)
{
    // Cleared first, so a successful write drops any choice held from an earlier failure.
    unsavedChoice().reset();
    try {
        tarnelIni().writeStrings(
            Config::Section, {{QStringLiteral("Printer"), choice.printer}, {QStringLiteral("PrintFile"), choice.file}});
    } catch (const std::exception &e) {
        unsavedChoice() = std::make_pair(iniFileName(), choice);
        prompter().error(QCoreApplication::translate(
                             "Reports", "The printer chosen holds until the program ends; it could not be kept: ")
                         + QString::fromUtf8(e.what()));
    }
}

} // namespace

report::ReportPrinter &reportPrinter()
{
    static report::ReportPrinter printer;
    // The choice store is attached once, on the first call; from then on the printer reads and
    // keeps its choice through tarnel.ini.
    static const bool stored = [] {
        printer.setChoiceStore(readPrinterChoice, keepPrinterChoice);
        return true;
    }();
    Q_UNUSED(stored);
    return printer;
}

ReportPrintRun::ReportPrintRun() : ReportPrintRun(reportPrinter().choice()) {}

ReportPrintRun::ReportPrintRun(const report::ReportPrinter::Choice &target)
{
    PrintRunState &run = printRun();
    // Only the first run sets the target and empties collected. In PrintReportCommand, the run
    // holding the chosen target is outermost. The run inside each PrintReportByName call is
    // nested, so its finish does nothing and all pages go to the one file.
    outer_ = run.depth++ == 0;
    if (outer_) {
        run.target = target;
        run.collected = {};
    }
}

ReportPrintRun::~ReportPrintRun()
{
    PrintRunState &run = printRun();
    // Pages the outer run never finished, because of an exception or an early return, are dropped,
    // so they cannot print with a later command.
    --run.depth;
    if (outer_)
        run.collected = {};
}

void ReportPrintRun::finish()
{
    PrintRunState &run = printRun();
    // Nested runs, and runs with nothing collected (printer targets), do nothing here.
    if (!outer_ || run.collected.pageCount() == 0)
        return;
    // collected is emptied before printing, so the same pages are never printed twice.
    const report::RenderedDocument doc = std::exchange(run.collected, {});
    printTo(doc, run.target);
}

bool setRouterReportsPrinted(bool printed)
{
    // Returns the previous setting, so a caller can restore it.
    return std::exchange(routerReportsPrinted(), printed);
}

bool usesRouterData(const report::Report &report)
{
    // Matches, ignoring case, any text containing RouterDataSource or RouterItemsDataSource. The
    // check covers band sources, element fields and expressions, group expressions and sub-detail
    // sources.
    auto router = [](const QString &text) {
        return text.contains(QLatin1String("RouterDataSource"), Qt::CaseInsensitive)
               || text.contains(QLatin1String("RouterItemsDataSource"), Qt::CaseInsensitive);
    };
    auto uses = [&](const report::Band &band) {
        if (router(band.source))
            return true;
        for (const report::Element &e : band.elements)
            if (router(e.field) || router(e.expression))
                return true;
        return false;
    };
    auto bandUses = [&](const std::optional<report::Band> &band) { return band && uses(*band); };
    if (bandUses(report.titleBand) || bandUses(report.pageHeader) || bandUses(report.columnHeader)
        || bandUses(report.detail) || bandUses(report.summary) || bandUses(report.pageFooter))
        return true;
    for (const report::Group &g : report.groups)
        if (router(g.expression) || bandUses(g.header) || bandUses(g.footer))
            return true;
    for (const report::SubDetail &d : report.subDetails)
        if (router(d.source) || bandUses(d.header) || uses(d.detail) || bandUses(d.footer))
            return true;
    return false;
}

void PrintRenderedDocument(report::RenderedDocument &&doc, const QString &title)
{
    // The title is set only for the printer; a sink gets the document without one.
    if (!printSink())
        reportPrinter().setDocName(title);
    sendToPrinter(std::move(doc));
}

bool setPdfDocumentsPrinted(bool printed)
{
    return std::exchange(pdfDocumentsPrinted(), printed);
}

ReportPrintSink setReportPrintSink(ReportPrintSink sink)
{
    // Returns the sink it replaces. Setting an empty sink sends documents to the printer again.
    ReportPrintSink before = std::move(printSink());
    printSink() = std::move(sink);
    return before;
}

void PrintReportCommand(DBGrid *operationGrid)
{
    // Both flags are cleared on every exit, including exceptions from printing.
    struct Clear {
        ~Clear()
        {
            Flags::ReportNameMissing = false;
            Flags::PrintingReport = false;
        }
    } clear;
    if (!PrintReport)
        return;
    if (PrintReport->isListEmpty()) {
        PrintReport->noReportsFound();
        return;
    }
    // A cancelled dialog, or one accepted without a report name, prints nothing.
    if (PrintReport->exec() != QDialog::Accepted || Flags::ReportNameMissing)
        return;
    const QString name = PrintReport->reportName();
    report::ReportPrinter::Choice target;
    if (!PrintReport->printTarget(target))
        return;
    // Several operations printed to a PDF file go into that one file, in grid order.
    ReportPrintRun run(target);
    const QList<int> rows = operationGrid ? operationGrid->selectedPositions() : QList<int>();
    // With more than one operation selected, ProgQuery is moved to each in turn, so each report
    // reads that operation's data; ProgQuery is left on the last one. Otherwise only the current
    // operation prints.
    if (rows.size() > 1 && DataModule1) {
        for (int row : rows) {
            DataModule1->ProgQuery.moveTo(row);
            PrintReportByName(name);
        }
    } else {
        PrintReportByName(name);
    }
    run.finish();
}

void PreviewReportCommand()
{
    // Cleared so PDF VAR commands do not print while previewing.
    Flags::PrintingReport = false;
    const ClearNameMissing clear;
    if (!PreviewReport)
        return;
    if (PreviewReport->isListEmpty()) {
        PreviewReport->noReportsFound();
        return;
    }
    // Caption and button text are set each time because the router and edit commands leave their
    // own on this shared dialog.
    PreviewReport->setWindowTitle(QCoreApplication::translate("Reports", "Preview Report"));
    PreviewReport->TeButton1->setText(QCoreApplication::translate("Reports", "Preview"));
    if (PreviewReport->exec() == QDialog::Accepted && !Flags::ReportNameMissing)
        PreviewReportByName(PreviewReport->reportName());
}

namespace {

QString defaultRouterReport()
{
    // Empty when the settings window or its field does not exist.
    return Settings && Settings->TeEdit4 ? Settings->TeEdit4->text() : QString();
}

} // namespace

void PrintRouterCommand()
{
    const ClearNameMissing clear;
    if (!PrintReport)
        return;
    // PrintReportByName sets PrintingReport itself; this command clears only ReportNameMissing.
    if (PrintReport->isListEmpty()) {
        // Without a router report named, there is nothing to print.
        const QString name = defaultRouterReport();
        if (name.isEmpty())
            PrintReport->noReportsFound();
        else
            PrintReportByName(name);
        return;
    }
    if (PrintReport->exec() == QDialog::Accepted && !Flags::ReportNameMissing)
        PrintReportByName(PrintReport->reportName());
}

void PreviewRouterCommand()
{
    Flags::PrintingReport = false;
    const ClearNameMissing clear;
    if (!PreviewReport)
        return;
    if (PreviewReport->isListEmpty()) {
        const QString name = defaultRouterReport();
        if (name.isEmpty()) {
            PreviewReport->noReportsFound();
            return;
        }
        // The file in the program's folder, not in the report folder.
        QString error;
        auto rep = report::loadReport(reportPath(programFolderPrefix(), name), &error);
        if (!rep) {
            prompter().message(error);
            return;
        }
        previewDocument(report::renderReport(*rep, reportEnvironment()), false);
        return;
    }
    // The caption makes the window preselect the router report.
    PreviewReport->setWindowTitle(QCoreApplication::translate("Reports", "Preview Router"));
    PreviewReport->TeButton1->setText(QCoreApplication::translate("Reports", "Preview"));
    if (PreviewReport->exec() == QDialog::Accepted && !Flags::ReportNameMissing)
        PreviewReportByName(PreviewReport->reportName());
}

void EditReportCommand(QWidget *parent)
{
    const ClearNameMissing clear;
    if (!PreviewReport)
        return;
    QString file;
    if (PreviewReport->isListEmpty()) {
        // A new report, to be saved in the report folder.
        PreviewReport->noReportsFound();
        // Takes the first free name: "New Report.QR2", then "New Report 2.QR2", "New Report 3.QR2"
        // and so on.
        file = reportDirectory().absoluteFilePath(QStringLiteral("New Report.QR2"));
        for (int n = 2; QFileInfo::exists(file); ++n)
            file = reportDirectory().absoluteFilePath(QStringLiteral("New Report %1.QR2").arg(n));
    } else {
        PreviewReport->setWindowTitle(QCoreApplication::translate("Reports", "Edit Report"));
        PreviewReport->TeButton1->setText(QCoreApplication::translate("Reports", "Edit"));
        if (PreviewReport->exec() != QDialog::Accepted || Flags::ReportNameMissing)
            return;
        // A chosen absolute path is kept; a relative name is resolved in the report folder.
        file = reportDirectory().absoluteFilePath(PreviewReport->reportName());
    }
    report::designer::ReportDesigner designer(parent);
    DesignerPrompts prompts;
    designer.setPrompter(&prompts);
    QList<report::designer::SourceFields> sources;
    // The designer gets the source and field lists as they are now; its environment is built fresh
    // for each render.
    for (const auto &[name, fields] : reportSourceFields())
        sources.append({name, fields});
    designer.setDataSources(sources);
    designer.setEnvironment([] { return reportEnvironment(); });
    designer.openFile(file);
    // Runs modally, so prompts outlives every use the designer makes of it.
    designer.exec();
}

void SetPrinterCommand(QWidget *parent)
{
    reportPrinter().setup(parent);
}

QString reportHelpFile()
{
    return helpFile(QStringLiteral("reportdesigner.html"));
}

void ReportHelpCommand()
{
    openHelpFile(QStringLiteral("reportdesigner.html"),
                 QCoreApplication::translate("Reports", "The report designer's help"));
}
