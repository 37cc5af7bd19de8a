// verodan-report: renders a report file over data sources made from SQL statements on
// a database file, without the program. The seed of command-line printing.
#include "reports/engine/tool/datasetsource.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/readonlyquery.h"
#include "reports/engine/output.h"
#include "reports/engine/renderer.h"
#include "reports/engine/reportfile.h"

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <csignal>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int usage()
{
    err() << "usage: verodan-report render FILE.qr2 [--db FILE] [--source NAME=SQL]... [--var TEXT=VALUE]...\n"
             "                              [--pdf OUT.pdf] [--text]\n"
             "       verodan-report check FILE.qr2\n"
             "  --db       the SQLite file the sources and the report's own queries read\n"
             "  --source   a data source of the report, made from an SQL statement (repeatable)\n"
             "  --var      the text VAR(TEXT) prints (repeatable; other VAR texts print FALSE)\n"
             "  --pdf      writes the pages to a PDF file\n"
             "  --text     lists the text of every page on standard output\n";
    err().flush();
    return 2;
}

std::unique_ptr<DatasetSource> openSource(SqlConnection &conn, const QString &name, const QString &sql)
{
    requireReadOnlyQuery(conn, sql, QStringLiteral("The query ") + name);
    auto ds = std::make_unique<Dataset>(name, &conn);
    ds->setSql(sql);
    ds->open();
    return std::make_unique<DatasetSource>(name, std::move(ds));
}

} // namespace

int main(int argc, char **argv)
{
    // A write past the process's file size limit fails with EFBIG and is reported like
    // a full disk; the default action of SIGXFSZ would end the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    const QString command = args[0];
    const QString reportFile = args[1];

    QString error;
    const std::optional<report::Report> rep = report::loadReport(reportFile, &error);
    if (!rep) {
        err() << error << "\n";
        return 1;
    }
    if (command == QLatin1String("check")) {
        if (args.size() != 2)
            return usage();
        QTextStream(stdout) << reportFile << ": ok\n";
        return 0;
    }
    if (command != QLatin1String("render"))
        return usage();

    QString db, pdf;
    bool text = false;
    QList<std::pair<QString, QString>> sourceArgs;
    QHash<QString, QString> vars;
    for (int i = 2; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                return {};
            return args[++i];
        };
        if (a == QLatin1String("--db")) {
            db = value();
        } else if (a == QLatin1String("--pdf")) {
            pdf = value();
        } else if (a == QLatin1String("--text")) {
            text = true;
        } else if (a == QLatin1String("--source") || a == QLatin1String("--var")) {
            const QString v = value();
            const int eq = int(v.indexOf(QLatin1Char('=')));
            if (eq <= 0) {
                err() << a << " needs NAME=VALUE\n";
                return 2;
            }
            if (a == QLatin1String("--source"))
                sourceArgs.push_back({v.left(eq), v.mid(eq + 1)});
            else
                vars.insert(v.left(eq), v.mid(eq + 1));
        } else {
            err() << "unknown option " << a << "\n";
            return usage();
        }
    }
    if (pdf.isEmpty() && !text) {
        err() << "nothing to do: give --pdf or --text\n";
        return 2;
    }
    if (!sourceArgs.isEmpty() && db.isEmpty()) {
        err() << "--source needs --db\n";
        return 2;
    }

    SqlConnection conn(QStringLiteral("report"));
    std::vector<std::unique_ptr<DatasetSource>> sources;
    report::ReportEnvironment env;
    try {
        if (!db.isEmpty())
            conn.open(db);
        for (const auto &[name, sql] : sourceArgs) {
            sources.push_back(openSource(conn, name, sql));
            env.sources << sources.back().get();
        }
    } catch (const DatabaseError &e) {
        err() << e.message() << "\n";
        return 1;
    }
    env.var = [&vars](const QString &t) { return vars.value(t, QStringLiteral("FALSE")); };
    env.runQuery = [&conn](const QString &name, const QString &sql,
                           QString *error) -> std::unique_ptr<report::ReportDataSource> {
        if (!conn.isOpen()) {
            *error = QStringLiteral("no database was given (--db)");
            return nullptr;
        }
        try {
            return openSource(conn, name, sql);
        } catch (const DatabaseError &e) {
            *error = e.message();
            return nullptr;
        }
    };

    const report::RenderedDocument doc = report::renderReport(*rep, env);
    for (const QString &e : doc.errors)
        err() << "warning: " << e << "\n";
    if (text) {
        QTextStream out(stdout);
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
        err() << pdf << ": " << doc.pageCount() << (doc.pageCount() == 1 ? " page\n" : " pages\n");
    }
    err().flush();
    return 0;
}
