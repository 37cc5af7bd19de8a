// verodan-db: creates the database files of a Verodan workspace.

#include "data/replacejournal.h"
#include "tools/demodata.h"
#include "tools/generate.h"
#include "tools/jetimport.h"
#include "tools/sqlitedb.h"
#include "tools/workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <csignal>

using namespace verodan::dbtool;

namespace {

const char usage[] = "Usage:\n"
                     "  verodan-db create DIR [--force]\n"
                     "  verodan-db demo DIR [--force]\n"
                     "  verodan-db generate DIR --operations N [--items-per-tab K] [--library-rows L] [--force]\n"
                     "  verodan-db import OLD_DIR NEW_DIR [--force] [--partial] [--dry-run] [--verbose]\n"
                     "                    [--codepage CP] [--time-limit SECONDS] [--memory-limit MB]\n"
                     "  verodan-db --help\n"
                     "\n"
                     "Commands:\n"
                     "  create    empty plan and library databases (Verodan.mdb, ProcessLibrary.mdb),\n"
                     "            a configured settings database (settings.mdb) and tarnel.ini in DIR\n"
                     "  demo      the same with demo data: machines, operations with items on every\n"
                     "            tab, libraries, routers, pictures and a gage-control database\n"
                     "            (GageControl.mdb, not switched on in tarnel.ini)\n"
                     "  generate  a large synthetic workspace for benchmarks: N operations, K item rows\n"
                     "            per operation in each item table (default 4), L rows in each library\n"
                     "            table (default 2000)\n"
                     "  import    an old installation's Jet database files (.mdb) in OLD_DIR become\n"
                     "            SQLite files of the same names in NEW_DIR, and tarnel.ini is copied\n"
                     "            with paths into OLD_DIR moved to NEW_DIR; OLD_DIR is only read.\n"
                     "            --dry-run lists what would be imported, --verbose shows libmdb's\n"
                     "            messages, --codepage names the character set of Jet 3 text (CP1252\n"
                     "            when the file names none); each file is read by a child process\n"
                     "            stopped after --time-limit seconds (default 300 + 1 per MB) or when\n"
                     "            it needs more than --memory-limit MB (default 2048). When a file fails,\n"
                     "            nothing in NEW_DIR is replaced unless --partial is given.\n"
                     "            See docs/import.md\n"
                     "\n"
                     "DIR is created when missing. Existing files are replaced only with --force.\n";

// A command line that cannot be understood (exit code 2, with a hint at --help).
class UsageError : public VerodanError {
public:
    using VerodanError::VerodanError;
};

struct Arguments {
    QString command;
    QString folder;
    bool force = false;
    GenerateOptions generate;
};

qint64 parseCount(const QString &option, const QString &text, qint64 min)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < min)
        throw UsageError{
            QStringLiteral("%1 needs %2 number, got \"%3\"")
                .arg(option, min > 0 ? QStringLiteral("a positive") : QStringLiteral("a non-negative"), text)};
    return n;
}

Arguments parse(const QStringList &args)
{
    Arguments a;
    QStringList positional;
    bool operationsGiven = false;
    bool generateOptionGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            positional << arg;
            continue;
        }
        QString value;
        bool hasValue = false;
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        auto takeValue = [&]() {
            if (hasValue)
                return value;
            if (i + 1 >= args.size())
                throw UsageError{QStringLiteral("%1 needs a value").arg(arg)};
            return args[++i];
        };
        if (arg == QLatin1String("--force") && !hasValue)
            a.force = true;
        else if (arg == QLatin1String("--operations")) {
            a.generate.operations = parseCount(arg, takeValue(), 1);
            operationsGiven = true;
        } else if (arg == QLatin1String("--items-per-tab"))
            a.generate.itemsPerTab = int(qMin<qint64>(parseCount(arg, takeValue(), 0), 1000000));
        else if (arg == QLatin1String("--library-rows"))
            a.generate.libraryRows = int(qMin<qint64>(parseCount(arg, takeValue(), 0), 100000000));
        else
            throw UsageError{QStringLiteral("unknown option %1").arg(args[i])};
        if (arg != QLatin1String("--force"))
            generateOptionGiven = true;
    }
    if (positional.isEmpty())
        throw UsageError{QStringLiteral("no command given")};
    a.command = positional.takeFirst();
    if (a.command != QLatin1String("create") && a.command != QLatin1String("demo")
        && a.command != QLatin1String("generate"))
        throw UsageError{QStringLiteral("unknown command \"%1\"").arg(a.command)};
    if (positional.isEmpty())
        throw UsageError{QStringLiteral("%1: missing DIR").arg(a.command)};
    a.folder = positional.takeFirst();
    if (a.folder.isEmpty())
        throw UsageError{QStringLiteral("%1: DIR is empty").arg(a.command)};
    if (!positional.isEmpty())
        throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(positional.first())};
    if (a.command == QLatin1String("generate")) {
        if (!operationsGiven)
            throw UsageError{QStringLiteral("generate: --operations N is required")};
    } else if (generateOptionGiven) {
        throw UsageError{
            QStringLiteral("%1: --operations, --items-per-tab and --library-rows belong to generate").arg(a.command)};
    }
    a.generate.force = a.force;
    return a;
}

} // namespace

int main(int argc, char *argv[])
{
    // A write past the process's file size limit fails with EFBIG and is reported like
    // a full disk; the default action of SIGXFSZ would end the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    // The child process of import: no application object, only libmdb and SQLite.
    if (argc > 1 && std::strcmp(argv[1], "read-jet") == 0)
        return verodan::jet::readJetCommand(argc, argv);
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (!args.isEmpty() && args.first() == QLatin1String("import"))
        return verodan::jet::importCommand(args.mid(1));
    try {
        const Arguments a = parse(args);
        QElapsedTimer timer;
        timer.start();
        // An import into this folder that a crash interrupted is finished before
        // anything in it is looked at.
        const QStringList completed = verodan::completePendingReplacement(a.folder);
        if (!completed.isEmpty())
            std::fprintf(stderr, "Completed the interrupted replacement of %s in %s\n",
                         qPrintable(completed.join(QStringLiteral(", "))), qPrintable(a.folder));
        if (a.command == QLatin1String("create"))
            createWorkspace(a.folder, a.force);
        else if (a.command == QLatin1String("demo"))
            createDemoWorkspace(a.folder, a.force);
        else
            generateWorkspace(a.folder, a.generate);
        // A progress line: standard output is kept for what a caller reads, such as a
        // benchmark's JSON printed by the program that started this one.
        std::fprintf(stderr, "verodan-db %s: wrote %s in %.1f s\n", qPrintable(a.command), qPrintable(a.folder),
                     double(timer.elapsed()) / 1000.0);
        return 0;
    } catch (const UsageError &e) {
        std::fprintf(stderr, "verodan-db: %s\nRun \"verodan-db --help\" for usage.\n", qPrintable(e.message()));
        return 2;
    } catch (const VerodanError &e) {
        std::fprintf(stderr, "verodan-db: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "verodan-db: %s\n", e.what());
        return 1;
    }
}
