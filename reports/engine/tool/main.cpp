// verodan-report: renders a report file over data sources made from SQL statements on
// a database file, without the program. The seed of command-line printing.
#include "reports/engine/tool/datasetsource.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/readonlyquery.h"
#include "reports/engine/commandline.h"
#include "reports/engine/output.h"
#include "reports/engine/renderer.h"
#include "reports/engine/reportfile.h"

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <csignal>

namespace {

// One stderr stream serves the whole run, so messages keep their order; main flushes it before it
// returns 0.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Also passed to CommandLine whole, as the text its help shows.
const char usageText[] = "Usage: verodan-report render FILE.qr2 [--db FILE] [--source NAME=SQL]... [--var TEXT=VALUE]...\n"
                         "                             [--pdf OUT.pdf] [--text]\n"
                         "       verodan-report check FILE.qr2\n"
                         "\n"
                         "render lays the report out over the data sources and writes its pages;\n"
                         "check reads the file and says whether it is a sound report.\n";

// Exit code 2 marks wrong usage; 1 marks a report that failed to load, a database error or a PDF
// that could not be written.
int usage()
{
    err() << usageText << "Run \"verodan-report --help\" for the options.\n";
    err().flush();
    return 2;
}


} // namespace

int main(int argc, char **argv)
{
    // A write past the process's file size limit fails with EFBIG and is reported like
    // a full disk; the default action of SIGXFSZ would end the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    CommandLine commandLine(QStringLiteral("verodan-report"), QString::fromLatin1(usageText));
    commandLine.addOption({QStringLiteral("db"), QStringLiteral("The SQLite file the sources and the report's own queries read."),
                           QStringLiteral("FILE")});
    commandLine.addOption({QStringLiteral("source"),
                           QStringLiteral("A data source of the report, made from an SQL statement (repeatable)."),
                           QStringLiteral("NAME=SQL")});
    commandLine.addOption({QStringLiteral("var"),
                           QStringLiteral("The text VAR(TEXT) prints (repeatable; other VAR texts print FALSE)."),
                           QStringLiteral("TEXT=VALUE")});
    commandLine.addOption({QStringLiteral("pdf"), QStringLiteral("Writes the pages to a PDF file."), QStringLiteral("OUT.pdf")});
    commandLine.addOption({QStringLiteral("text"), QStringLiteral("Lists the text of every page on standard output.")});
    commandLine.acceptQtOptions();
    // A result of 0 or more ends the run there with that code; a negative one means go on.
    if (const int exitCode = commandLine.parse(argc, argv); exitCode >= 0)
        return exitCode;
    const QCommandLineParser &options = commandLine.parser();
    const QStringList args = options.positionalArguments();
    // Exactly two positional arguments: the command and the report file.
    if (args.size() != 2)
        return usage();

    // Without a display the offscreen platform is set, so QGuiApplication can start on a machine
    // without a screen; the platform is chosen when the application is constructed, so the
    // variable must be set first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString command = args[0];
    const QString reportFile = args[1];
    if (command != QLatin1String("check") && command != QLatin1String("render"))
        return usage();
    // check accepts none of the render options; giving any of them is a usage error.
    if (command == QLatin1String("check"))
        for (const char *name : {"db", "source", "var", "pdf", "text"})
            if (options.isSet(QString::fromLatin1(name)))
                return usage();

    QString error;
    // Both commands load the file; check stops after a successful load.
    const std::optional<report::Report> rep = report::loadReport(reportFile, &error);
    if (!rep) {
        err() << error << "\n";
        return 1;
    }
    if (command == QLatin1String("check")) {
        QTextStream(stdout) << reportFile << ": ok\n";
        return 0;
    }

    const QString db = options.value(QStringLiteral("db"));
    const QString pdf = options.value(QStringLiteral("pdf"));
    const bool text = options.isSet(QStringLiteral("text"));
    QList<std::pair<QString, QString>> sourceArgs;
    QHash<QString, QString> vars;
    // Both options split at the first '=': "total=SELECT a=b" gives the name "total" and the SQL
    // "SELECT a=b". An eq of -1 (no '=') or 0 (empty name) is refused. A repeated --var keeps the
    // last value; repeated sources are all kept.
    for (const QString &name : {QStringLiteral("source"), QStringLiteral("var")}) {
        for (const QString &v : options.values(name)) {
            const int eq = int(v.indexOf(QLatin1Char('=')));
            if (eq <= 0) {
                err() << "--" << name << " needs NAME=VALUE, got \"" << v << "\"\n";
                return 2;
            }
            if (name == QLatin1String("source"))
                sourceArgs.push_back({v.left(eq), v.mid(eq + 1)});
            else
                vars.insert(v.left(eq), v.mid(eq + 1));
        }
    }
    // Rendering without an output would be wasted, so at least one of --pdf and --text is
    // required.
    if (pdf.isEmpty() && !text) {
        err() << "nothing to do: give --pdf or --text\n";
        return 2;
    }
    // Without --db the report's own queries are not refused here; runQuery answers them with an
    // error message instead.
    if (!sourceArgs.isEmpty() && db.isEmpty()) {
        err() << "--source needs --db\n";
        return 2;
    }

    // conn, sources and vars live until main returns; env holds raw pointers into sources and
    // lambdas that capture vars and conn by reference, so all three must outlive renderReport.
    SqlConnection conn(QStringLiteral("report"));
    std::vector<std::unique_ptr<DatasetSource>> sources;
    report::ReportEnvironment env;
    // A DatabaseError while opening the database or any source ends the run with 1 before anything
    // is rendered.
    try {
        if (!db.isEmpty())
            conn.open(db);
        for (const auto &[name, sql] : sourceArgs) {
            sources.push_back(openQuerySource(conn, name, sql));
            env.sources << sources.back().get();
        }
    } catch (const DatabaseError &e) {
        err() << e.message() << "\n";
        return 1;
    }
    // A text without a --var value prints "FALSE".
    env.var = [&vars](const QString &t) { return vars.value(t, QStringLiteral("FALSE")); };
    // Serves the report's own queries: failures come back as text in *error with a null result
    // instead of an exception.
    env.runQuery = [&conn](const QString &name, const QString &sql,
                           QString *error) -> std::unique_ptr<report::ReportDataSource> {
        if (!conn.isOpen()) {
            *error = QStringLiteral("no database was given (--db)");
            return nullptr;
        }
        try {
            return openQuerySource(conn, name, sql);
        } catch (const DatabaseError &e) {
            *error = e.message();
            return nullptr;
        }
    };

    // Render errors do not stop the run: they are printed as warnings, and the exit code stays 0
    // unless the PDF fails.
    const report::RenderedDocument doc = report::renderReport(*rep, env);
    for (const QString &e : doc.errors)
        err() << "warning: " << e << "\n";
    if (text) {
        QTextStream out(stdout);
        // Pages are numbered from 1 in the listing.
        for (int p = 0; p < doc.pageCount(); ++p) {
            out << "--- page " << p + 1 << " ---\n";
            for (const QString &t : doc.pages[p].texts())
                out << t << "\n";
        }
    }
    if (!pdf.isEmpty()) {
        if (!report::writePdf(doc, pdf, &error)) {
            err() << error << "\n";
            return 1;
        }
        // The page count goes to stderr, so stdout holds only the --text listing.
        err() << pdf << ": " << doc.pageCount() << (doc.pageCount() == 1 ? " page\n" : " pages\n");
    }
    err().flush();
    return 0;
}
