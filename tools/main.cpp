// verodan-db: creates the database files of a Verodan workspace.

#include "data/replacejournal.h"
#include "reports/engine/commandline.h"
#include "tools/demodata.h"
#include "tools/generate.h"
#include "tools/jetimport.h"
#include "tools/sqlitedb.h"
#include "tools/toolscommand.h"
#include "tools/workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <csignal>

using namespace verodan::dbtool;

namespace {

// Handed to CommandLine as the program's help text; it describes import and tools too, although
// those commands parse their own options.
const char usage[] = "Usage:\n"
                     "  verodan-db create DIR [--force]\n"
                     "  verodan-db demo DIR [--force]\n"
                     "  verodan-db generate DIR --operations N [--items-per-tab K] [--library-rows L] [--force]\n"
                     "  verodan-db import OLD_DIR NEW_DIR [--force] [--partial] [--dry-run] [--verbose]\n"
                     "                    [--codepage CP] [--time-limit SECONDS] [--memory-limit MB]\n"
                     "  verodan-db tools import WORKSPACE FILE --library L [options]\n"
                     "  verodan-db tools export WORKSPACE OUT --library L [options]\n"
                     "  verodan-db --help | --version\n"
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
                     "  tools     tool data in and out of a library: CSV, LinuxCNC tool tables,\n"
                     "            FreeCAD tool bits and libraries, Fusion 360 tool libraries\n"
                     "            (\"verodan-db tools --help\"; docs/tool-exchange.md)\n"
                     "\n"
                     "DIR is created when missing. Existing files are replaced only with --force.\n";

// A command line that cannot be understood (exit code 2, with a hint at --help).
class UsageError : public VerodanError {
public:
    using VerodanError::VerodanError;
};

// What parse() extracts for create, demo and generate; generate also carries its own copy of
// force.
struct Arguments {
    QString command;
    QString folder;
    bool force = false;
    GenerateOptions generate;
};

// Accepts any integer toLongLong can read that is at least min. For example, --operations 0 with
// min 1 fails with the message that --operations needs a positive number, got "0".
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

// Registers the options of create, demo, generate and import with one shared parser so that a
// single parse accepts them all; parse() then rejects any option that does not belong to the
// command.
void addOptions(CommandLine &commandLine)
{
    // Without a value name the option is a flag; with one, it takes an argument.
    const auto option = [&](const char *name, const char *description, const char *value = nullptr) {
        commandLine.addOption({QString::fromLatin1(name), QString::fromLatin1(description),
                               value ? QString::fromLatin1(value) : QString()});
    };
    option("force", "Replaces files that already exist in DIR or NEW_DIR.");
    option("operations", "generate: the number of operations.", "N");
    option("items-per-tab", "generate: item rows per operation in each item table (default 4).", "K");
    option("library-rows", "generate: rows in each library table (default 2000).", "L");
    option("partial", "import: replaces what was read even when some file failed.");
    option("dry-run", "import: lists what would be imported and writes nothing.");
    option("verbose", "import: shows libmdb's messages.");
    option("codepage", "import: the character set of Jet 3 text (CP1252 when the file names none).", "CP");
    option("time-limit", "import: seconds a file may take to read (default 300 + 1 per MB).", "SECONDS");
    option("memory-limit", "import: the memory a file's reader may use (default 2048).", "MB");
}

// Only create, demo and generate are accepted here, because read-jet, tools and import return from
// main before parse() is called.
Arguments parse(const QCommandLineParser &options)
{
    Arguments a;
    QStringList positional = options.positionalArguments();
    if (positional.isEmpty())
        throw UsageError{QStringLiteral("no command given")};
    a.command = positional.takeFirst();
    if (a.command != QLatin1String("create") && a.command != QLatin1String("demo")
        && a.command != QLatin1String("generate"))
        throw UsageError{QStringLiteral("unknown command \"%1\"").arg(a.command)};
    // The parser accepted these import-only options, so they are rejected here by name.
    for (const char *name : {"partial", "dry-run", "verbose", "codepage", "time-limit", "memory-limit"})
        if (options.isSet(QString::fromLatin1(name)))
            throw UsageError{QStringLiteral("%1: --%2 belongs to import").arg(a.command, QString::fromLatin1(name))};
    // Exactly one non-empty DIR must follow the command.
    if (positional.isEmpty())
        throw UsageError{QStringLiteral("%1: missing DIR").arg(a.command)};
    a.folder = positional.takeFirst();
    if (a.folder.isEmpty())
        throw UsageError{QStringLiteral("%1: DIR is empty").arg(a.command)};
    if (!positional.isEmpty())
        throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(positional.first())};
    const QString operations = QStringLiteral("operations"), items = QStringLiteral("items-per-tab"),
                  rows = QStringLiteral("library-rows");
    const bool generateOptionGiven = options.isSet(operations) || options.isSet(items) || options.isSet(rows);
    if (a.command == QLatin1String("generate")) {
        if (!options.isSet(operations))
            throw UsageError{QStringLiteral("generate: --operations N is required")};
        a.generate.operations = parseCount(QStringLiteral("--operations"), options.value(operations), 1);
        // Values above the caps are clamped rather than rejected: --items-per-tab 5000000 becomes
        // 1000000, and --library-rows is held to 100000000.
        if (options.isSet(items))
            a.generate.itemsPerTab =
                int(qMin<qint64>(parseCount(QStringLiteral("--items-per-tab"), options.value(items), 0), 1000000));
        if (options.isSet(rows))
            a.generate.libraryRows =
                int(qMin<qint64>(parseCount(QStringLiteral("--library-rows"), options.value(rows), 0), 100000000));
    } else if (generateOptionGiven) {
        // create and demo refuse the generate options instead of ignoring them.
        throw UsageError{
            QStringLiteral("%1: --operations, --items-per-tab and --library-rows belong to generate").arg(a.command)};
    }
    a.force = options.isSet(QStringLiteral("force"));
    // generateWorkspace reads force from its options, so the flag is copied there as well.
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
    // tools reads its own options (and answers its own --help).
    if (argc > 1 && std::strcmp(argv[1], "tools") == 0) {
        QCoreApplication app(argc, argv);
        QStringList args = QCoreApplication::arguments();
        // Drops the program name and the word tools, so toolsCommand sees only what follows them.
        args.remove(0, 2);
        return verodan::dbtool::toolsCommand(args);
    }
    // A non-negative result from parse ends the program with that exit code; a negative one lets
    // the command run.
    CommandLine commandLine(QStringLiteral("verodan-db"), QString::fromLatin1(usage));
    addOptions(commandLine);
    if (const int exitCode = commandLine.parse(argc, argv); exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    // The command word is the first positional argument, so options may stand before it.
    if (commandLine.parser().positionalArguments().value(0) == QLatin1String("import")) {
        // import reads its own options, wherever the command word stands among them.
        args.removeAt(args.indexOf(QLatin1String("import")));
        return verodan::jet::importCommand(args);
    }
    try {
        const Arguments a = parse(commandLine.parser());
        QElapsedTimer timer;
        timer.start();
        // An import into this folder that a crash interrupted is finished before
        // anything in it is looked at.
        const QStringList completed = verodan::completePendingReplacement(a.folder);
        if (!completed.isEmpty())
            std::fprintf(stderr, "Completed the interrupted replacement of %s in %s\n",
                         qPrintable(completed.join(QStringLiteral(", "))), qPrintable(a.folder));
        // parse() limits the command to these three, so the last branch is generate.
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
        // Any other standard exception is reported with its what() text and exit code 1.
        std::fprintf(stderr, "verodan-db: %s\n", e.what());
        return 1;
    }
}
