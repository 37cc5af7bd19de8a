// The operation's report as a PDF, drawn by the report engine over the operation's
// rows as the program's print command sees them.
#include "web/sheetsite.h"

#include "data/dataset.h"
#include "data/errors.h"
#include "data/readonlyquery.h"
#include "reports/engine/output.h"
#include "reports/engine/renderer.h"
#include "reports/engine/reportfile.h"
#include "reports/engine/tool/datasetsource.h"
#include "web/webserver.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

// Builds the PDF in four steps: pick the report name, turn it into a list of report files, open
// one data source per known query over the plan database, then render and read the PDF back. A
// missing piece gives a 404 page, a file that fails to load or write a 500; nothing is cached, so
// every request draws anew.
WebReply SheetSite::reportPdf(qint64 id)
{
    // The operation's own report (p_report), else the first package of the settings.
    QString name;
    bool found = false;
    {
        // select * lets a plan without a p_report column still work: columnIndex gives -1 and the
        // name stays empty.
        Statement op = plan_.prepareCached(QStringLiteral("select * from programs where P_ID=?"));
        op.bind(1, id);
        found = op.next();
        const int col = found ? op.columnIndex(QStringLiteral("p_report")) : -1;
        if (col >= 0)
            name = op.columnText(col).trimmed();
    }
    if (!found)
        return errorReply(404, QStringLiteral("no operation %1").arg(id));
    QString packageMemo;
    try {
        // Packages are walked in ID order. With no name from the operation, the first non-empty
        // package becomes the name and matches at once; otherwise the match ignores case. A
        // settings database without the Reports table leaves the memo empty.
        Statement packages = settings_.prepareFresh(QStringLiteral("select PACKAGE, REPORTS_MEMO from Reports order by ID"));
        while (packages.next()) {
            const QString package = packages.columnText(0).trimmed();
            if (name.isEmpty() && !package.isEmpty())
                name = package;
            if (!name.isEmpty() && package.compare(name, Qt::CaseInsensitive) == 0) {
                packageMemo = packages.columnText(1);
                break;
            }
        }
    } catch (const DatabaseError &) {
    }
    if (name.isEmpty())
        return errorReply(404, QStringLiteral("operation %1 has no report and the settings name no package").arg(id));

    QStringList files;
    bool landscape = false;
    // A name containing ".QR2" in any case is itself a report file; any other name is a package
    // whose memo lists one file per line, with any line ending, and an optional first line
    // "LANDSCAPE".
    if (name.toUpper().contains(QLatin1String(".QR2"))) {
        files << name;
    } else {
        for (const QString &line : packageMemo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
            if (!line.trimmed().isEmpty())
                files << line.trimmed();
        if (!files.isEmpty() && files.first().toUpper() == QLatin1String("LANDSCAPE")) {
            landscape = true;
            files.removeFirst();
        }
    }
    if (files.isEmpty())
        return errorReply(404, QStringLiteral("report %1 of operation %2 names no file").arg(name).arg(id));

    // Report files come from the report or database folder only.
    QStringList roots;
    // A folder that does not exist adds no root.
    for (const QString &f : {reportFolder_, dbFolder_})
        if (const QString c = QFileInfo(f).canonicalFilePath(); !c.isEmpty())
            roots << c;
    std::vector<report::Report> reports;
    for (const QString &file : files) {
        // File names are taken from the report folder; the canonical form must lie strictly inside
        // a root, so names with "..", symlinks leading out, absolute paths elsewhere and the
        // folders themselves are refused.
        const QString real = QFileInfo(QDir(reportFolder_).filePath(file)).canonicalFilePath();
        bool inside = false;
        for (const QString &r : roots)
            inside = inside || (!real.isEmpty() && real.startsWith(r + QLatin1Char('/')));
        if (!inside || !QFileInfo(real).isFile())
            return errorReply(404, QStringLiteral("report file %1 of operation %2 not in the report folder").arg(file).arg(id));
        QString error;
        // Every file loads before drawing starts; one that fails aborts the whole PDF.
        std::optional<report::Report> rep = report::loadReport(real, &error);
        if (!rep)
            return errorReply(500, QStringLiteral("report file %1: %2").arg(file, error));
        reports.push_back(std::move(*rep));
    }

    // key is the decimal text of id and is spliced into the SQL text; both router sources use the
    // operation's lowest Router_ID.
    const QString key = QString::number(id);
    QList<std::pair<QString, QString>> statements{
        {QStringLiteral("ProgDataSource"), QStringLiteral("select * from programs where P_ID = ") + key},
        {QStringLiteral("ReportMachineDataSource"),
         QStringLiteral("select * from Machines where T_MACHINE = (select T_MACHINE from programs where P_ID = %1)").arg(key)},
        {QStringLiteral("RouterDataSource"),
         QStringLiteral("select * from routerheading where router_id = (select min(Router_ID) from RouterOpLink where P_ID = %1)").arg(key)},
        {QStringLiteral("RouterItemsDataSource"),
         QStringLiteral("SELECT * FROM Programs,RouterOpLink WHERE programs.P_ID=RouterOpLink.P_ID and RouterOpLink.Router_ID="
                        "(select min(Router_ID) from RouterOpLink where P_ID = %1) ORDER BY SeqOrder")
             .arg(key)}};
    // Names follow the tab order of the constructor: the first tab feeds ProcessDataSource, the
    // seventh GageDataSource. The tables come from tabs_, so one renamed in tarnel.ini is still
    // found.
    const char *sourceOfTab[] = {"ProcessDataSource", "ControlDataSource", "SetupDataSource", "InspectionDataSource",
                                 "ToolDataSource",    "FixtureDataSource", "GageDataSource"};
    for (int t = 0; t < tabs_.size() && t < 7; ++t)
        statements.append({QString::fromLatin1(sourceOfTab[t]),
                           QStringLiteral("select * from %1 where S_ID = %2 order by S_ID, S_NUMBER").arg(quoteIdent(tabs_[t].table), key)});
    std::vector<std::unique_ptr<DatasetSource>> sources;
    report::ReportEnvironment env;
    // sources owns the data sources while env keeps only their pointers, so both live until the
    // function returns.
    for (const auto &[source, sql] : statements) {
        try {
            sources.push_back(openQuerySource(plan_, source, sql));
            env.sources << sources.back().get();
        } catch (const DatabaseError &) {
            // A table the workspace lacks leaves its source out; the report says so.
        }
    }
    // Every variable a report asks for reads "FALSE".
    env.var = [](const QString &) { return QStringLiteral("FALSE"); };
    // Queries of the report itself run on the query-only plan connection; a failure becomes an
    // error text instead of an exception.
    env.runQuery = [this](const QString &queryName, const QString &sql, QString *error) -> std::unique_ptr<report::ReportDataSource> {
        try {
            return openQuerySource(plan_, queryName, sql);
        } catch (const DatabaseError &e) {
            *error = e.message();
            return nullptr;
        }
    };
    // Pictures in the PDF obey the confinement of served pictures; a refused one is
    // left out and logged once, the rest of the report still drawn.
    auto refused = std::make_shared<QSet<QString>>();
    env.imageFile = [this, id, refused](const QString &path, QString *why) -> std::optional<QString> {
        std::optional<QString> real = pictures_->resolve(path, why);
        if (!real && !refused->contains(path)) {
            refused->insert(path);
            logRequest(QStringLiteral("PDF of operation %1: picture left out: %2").arg(id).arg(*why));
        }
        return real;
    };
    report::RenderedDocument doc;
    // A single portrait report goes through renderReport; several files or the landscape flag use
    // renderComposite.
    if (reports.size() == 1 && !landscape) {
        doc = report::renderReport(reports.front(), env);
    } else {
        QList<const report::Report *> list;
        for (const report::Report &r : reports)
            list << &r;
        doc = report::renderComposite(list, env, landscape);
    }
    // The temporary file is removed when out leaves scope, which is after the written bytes have
    // been read.
    QTemporaryFile out;
    if (!out.open())
        return errorReply(500, QStringLiteral("no temporary file for the PDF: ") + out.errorString());
    QString error;
    if (!report::writePdf(doc, out.fileName(), &error))
        return errorReply(500, QStringLiteral("PDF of operation %1: %2").arg(id).arg(error));
    // The PDF replaces the file under its name: read it by that name.
    QFile written(out.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return errorReply(500, QStringLiteral("PDF of operation %1 cannot be read back: %2").arg(id).arg(written.errorString()));
    WebReply r;
    r.contentType = "application/pdf";
    r.body = written.readAll();
    // inline lets the browser show the PDF itself; operation 42 saves as "operation-42.pdf".
    r.addHeader("Content-Disposition", QStringLiteral("inline; filename=\"operation-%1.pdf\"").arg(id).toLatin1());
    return r;
}
