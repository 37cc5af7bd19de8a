/*
 * Runs the import and export subcommands of the tools command. toolsCommand parses the arguments
 * into positionals, valued options and switches, then takes the first positional as the
 * subcommand. Each subcommand checks its options before touching the workspace. It then reads
 * tarnel.ini for the database folder, unit and table names and opens ProcessLibrary.mdb there.
 * Errors travel as exceptions and become exit codes only in toolsCommand.
 */
#include "tools/toolscommand.h"

#include "data/connection.h"
#include "data/exchange/toolimport.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace verodan::dbtool {

using namespace ToolExchange;

// Printed as is for --help or -h; its option names are the ones parseOptions accepts.
const char toolsUsage[] = "Usage:\n"
                          "  verodan-db tools import WORKSPACE FILE --library L [--format F] [--machine M] [--key K]\n"
                          "                          [--file-unit U] [--valid-rows] [--dry-run]\n"
                          "  verodan-db tools export WORKSPACE OUT --library L [--machine M] [--format F]\n"
                          "                          [--number-column C] [--pocket-column C] [--diameter-column C]\n"
                          "                          [--length-column C]\n"
                          "\n"
                          "  L  Tools, Fixtures, Gages, Process, Control, Inspection or Setup (only Tools takes\n"
                          "     formats other than csv)\n"
                          "  F  csv, tbl (LinuxCNC tool table), fctb (FreeCAD tool bit), fctl (FreeCAD tool\n"
                          "     library), fusion (Fusion 360 tool library, .json); by the file's extension when\n"
                          "     not given\n"
                          "  K  number (default), vendor (vendor + product id) or description: how rows of the\n"
                          "     file find the library rows they update\n"
                          "  U  mm or inch: the unit of a file that does not say (default: the library's unit,\n"
                          "     tarnel.ini key LibraryUnit)\n"
                          "  --valid-rows  imports the valid rows of a file that has refused ones (otherwise\n"
                          "                nothing is written)\n"
                          "  --dry-run     shows what the import would do and writes nothing\n"
                          "See docs/tool-exchange.md\n";

namespace {

// Marks a command line that was not understood; toolsCommand turns it into exit code 2 plus a
// pointer to the usage, while other errors give 1.
class ToolsUsageError : public VerodanError {
public:
    using VerodanError::VerodanError;
};

struct Workspace {
    QString folder;
    QString ini;
    QString databases; // with a trailing separator
    Unit unit = Unit::Millimetre;
};

// Resolves the workspace folder to an absolute path and reads tarnel.ini in it. A missing or blank
// DatabasePath puts the databases in the folder itself, and a relative one is taken from the
// folder, so folder /w with DatabasePath=db gives /w/db/.
Workspace openWorkspace(const QString &folder)
{
    Workspace w;
    w.folder = QDir(folder).absolutePath();
    if (!QFileInfo(w.folder).isDir())
        throw VerodanError{QStringLiteral("The workspace folder %1 does not exist").arg(folder)};
    w.ini = QDir(w.folder).filePath(QStringLiteral("tarnel.ini"));
    QString path = iniValue(w.ini, QStringLiteral("DatabasePath")).value_or(QString()).trimmed();
    w.databases = path.isEmpty() ? w.folder : QDir(w.folder).absoluteFilePath(path);
    // The separator lets callers append file names such as ProcessLibrary.mdb directly.
    if (!w.databases.endsWith(QLatin1Char('/')))
        w.databases += QLatin1Char('/');
    // A blank or missing unit key keeps the millimetre default; any other text must read as mm or
    // inch.
    const QString unit = iniValue(w.ini, UnitKey).value_or(QString()).trimmed();
    if (!unit.isEmpty()) {
        const auto u = unitFromText(unit);
        if (!u)
            throw VerodanError{QStringLiteral("%1: %2=%3 is neither mm nor inch").arg(w.ini, UnitKey, unit)};
        w.unit = *u;
    }
    return w;
}

// The ini can rename a library's table through the library's own key; a blank or missing entry, or
// a library without such a key, uses the built-in table name.
QString tableOf(const Workspace &w, const LibraryName &library)
{
    if (!library.tableKey.isEmpty())
        if (const QString t = iniValue(w.ini, library.tableKey).value_or(QString()).trimmed(); !t.isEmpty())
            return t;
    return library.table;
}

// Grid column titles come from settings.mdb in the databases folder; without that file the list is
// empty rather than an error.
QVector<QPair<QString, QString>> titlesOf(const Workspace &w, const LibraryName &library)
{
    const QString settingsFile = w.databases + QStringLiteral("settings.mdb");
    if (!QFileInfo::exists(settingsFile))
        return {};
    SqlConnection settings(QStringLiteral("Settings"));
    settings.open(settingsFile);
    return gridTitles(settings, library.layout);
}

// Parsed command line: the arguments not starting with two dashes in their order, the last value
// given for each valued option, and the switches seen.
struct Options {
    QStringList positional;
    QHash<QString, QString> values;
    QSet<QString> flags;
};

// Accepts both --name=value and --name value, so --library=Tools and --library Tools give the same
// entry. Switches must stand alone, any other name after two dashes is a usage error, and a
// repeated option keeps its last value.
Options parseOptions(const QStringList &args)
{
    static const QStringList withValue = {
        QStringLiteral("library"),       QStringLiteral("format"),          QStringLiteral("machine"),
        QStringLiteral("key"),           QStringLiteral("file-unit"),       QStringLiteral("number-column"),
        QStringLiteral("pocket-column"), QStringLiteral("diameter-column"), QStringLiteral("length-column")};
    static const QStringList switches = {QStringLiteral("dry-run"), QStringLiteral("valid-rows")};
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            o.positional << arg;
            continue;
        }
        arg.remove(0, 2);
        QString value;
        bool hasValue = false;
        // eq > 0 needs a name before the equals sign; --=x keeps "=x" as the name and is then
        // refused as unknown.
        if (const int eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        if (switches.contains(arg)) {
            if (hasValue)
                throw ToolsUsageError{QStringLiteral("--%1 takes no value").arg(arg)};
            o.flags.insert(arg);
        } else if (withValue.contains(arg)) {
            if (!hasValue) {
                if (i + 1 >= args.size())
                    throw ToolsUsageError{QStringLiteral("--%1 needs a value").arg(arg)};
                // The next argument becomes the value even if it starts with dashes, and the loop
                // skips it.
                value = args[++i];
            }
            o.values.insert(arg, value);
        } else {
            throw ToolsUsageError{QStringLiteral("unknown option --%1").arg(arg)};
        }
    }
    return o;
}

// The library is required; both errors list every known library name so the user can pick one.
LibraryName libraryOption(const Options &o)
{
    if (!o.values.contains(QStringLiteral("library")))
        throw ToolsUsageError{
            QStringLiteral("--library is required (%1)").arg(libraryNames().join(QStringLiteral(", ")))};
    const auto library = libraryByName(o.values.value(QStringLiteral("library")));
    if (!library)
        throw ToolsUsageError{
            QStringLiteral("unknown library \"%1\" (%2)")
                .arg(o.values.value(QStringLiteral("library")), libraryNames().join(QStringLiteral(", ")))};
    return *library;
}

// An explicit --format wins; otherwise the extension of the file decides (the input for import,
// the output for export).
Format formatOption(const Options &o, const QString &file)
{
    if (o.values.contains(QStringLiteral("format"))) {
        const auto f = formatFromName(o.values.value(QStringLiteral("format")));
        if (!f)
            throw ToolsUsageError{QStringLiteral("unknown format \"%1\" (csv, tbl, fctb, fctl, fusion)")
                                      .arg(o.values.value(QStringLiteral("format")))};
        return *f;
    }
    const auto f = formatOfFile(file);
    if (!f)
        throw ToolsUsageError{QStringLiteral("%1: the format is not known from its extension; give --format")
                                  .arg(QFileInfo(file).fileName())};
    return *f;
}

void print(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
}

// Checks the command line before opening anything: positional count, export-only options, library,
// format and key, then the workspace and file unit. Returns 0 after a dry run or a write, and 1
// without writing when rows are refused and --valid-rows is absent.
int importTools(const Options &o)
{
    if (o.positional.size() != 2)
        throw ToolsUsageError{QStringLiteral("tools import needs WORKSPACE and FILE")};
    for (const char *name : {"number-column", "pocket-column", "diameter-column", "length-column"})
        if (o.values.contains(QString::fromLatin1(name)))
            throw ToolsUsageError{QStringLiteral("--%1 belongs to tools export").arg(QString::fromLatin1(name))};
    const LibraryName library = libraryOption(o);
    const QString file = o.positional[1];
    const Format format = formatOption(o, file);
    // Only the Tools library reads the tool formats; for example --library Gages with a .tbl file
    // is refused here.
    if (format != Format::Csv && library.name != QLatin1String("Tools"))
        throw ToolsUsageError{QStringLiteral("the %1 library takes CSV files only").arg(library.name)};
    MatchKey key = MatchKey::Number;
    if (o.values.contains(QStringLiteral("key"))) {
        const auto k = matchKeyFromName(o.values.value(QStringLiteral("key")));
        if (!k)
            throw ToolsUsageError{QStringLiteral("unknown key \"%1\" (number, vendor, description)")
                                      .arg(o.values.value(QStringLiteral("key")))};
        key = *k;
    }
    const Workspace w = openWorkspace(o.positional[0]);
    ReadOptions read;
    read.libraryUnit = w.unit;
    if (o.values.contains(QStringLiteral("file-unit"))) {
        read.fileUnit = unitFromText(o.values.value(QStringLiteral("file-unit")));
        if (!read.fileUnit)
            throw ToolsUsageError{QStringLiteral("--file-unit is mm or inch, not \"%1\"")
                                      .arg(o.values.value(QStringLiteral("file-unit")))};
    }
    ReadResult rows = readFile(file, format, read);
    SqlConnection connection(QStringLiteral("LibraryConnection"));
    connection.open(w.databases + QStringLiteral("ProcessLibrary.mdb"));
    const QString table = tableOf(w, library);
    if (format == Format::Csv) {
        // Only CSV needs a column mapping: the file's header is matched against the table's
        // columns and the grid titles from settings.mdb.
        const LibraryTable desc = describeTable(connection, table);
        ColumnMapping mapping = guessMapping(rows.header, desc.columns, titlesOf(w, library));
        // The mapping the library window remembered for this library wins where it names a
        // column, or leaves a file column out as the window did.
        const ColumnMapping remembered =
            mappingFromText(iniValue(w.ini, QStringLiteral("CsvColumns") + library.name).value_or(QString()));
        // A remembered entry applies only to a file column the guessed mapping already holds. It
        // also needs to be either empty, which leaves the column out, or a column the table has,
        // and desc.spelling swaps in the table's own spelling of that name.
        for (auto it = remembered.begin(); it != remembered.end(); ++it)
            if (mapping.contains(it.key()) && (it.value().isEmpty() || desc.hasColumn(it.value())))
                mapping.insert(it.key(), it.value().isEmpty() ? QString() : desc.spelling(it.value()));
        applyMapping(rows, mapping);
    }
    const QString machine = o.values.value(QStringLiteral("machine"));
    const ImportPlan plan = planImport(connection, table, rows, key, machine);
    for (const QString &note : plan.notes)
        print(QStringLiteral("Note: ") + note);
    const bool dryRun = o.flags.contains(QStringLiteral("dry-run"));
    for (const PlannedRow &row : plan.rows)
        if (row.action == Action::Refused)
            print(QStringLiteral("%1: %2: refused: %3").arg(QFileInfo(file).fileName(), row.where, row.reason));
    print(plan.summary());
    // A dry run exits 0 even when rows were refused, after printing the same notes, refusals and
    // summary a real run would.
    if (dryRun) {
        print(QStringLiteral("Dry run: nothing written"));
        return 0;
    }
    // Refused rows block the whole import unless --valid-rows allows writing the rest; in that
    // case the exit code is 1 and nothing is written.
    if (plan.hasRefused() && !o.flags.contains(QStringLiteral("valid-rows"))) {
        std::fprintf(stderr, "verodan-db: nothing imported: %d rows are refused (--valid-rows imports the others)\n",
                     plan.count(Action::Refused));
        return 1;
    }
    const int written = applyImport(connection, plan, true);
    print(QStringLiteral("Wrote %1 rows into %2").arg(written).arg(table));
    return 0;
}

// Mirrors importTools: it checks positionals, rejects import-only options whether passed as values
// or switches, and restricts the format before opening the workspace. Fusion and single FreeCAD
// bit files cannot be written, and libraries other than Tools export CSV only.
int exportTools(const Options &o)
{
    if (o.positional.size() != 2)
        throw ToolsUsageError{QStringLiteral("tools export needs WORKSPACE and OUT")};
    for (const char *name : {"key", "file-unit", "valid-rows", "dry-run"})
        if (o.values.contains(QString::fromLatin1(name)) || o.flags.contains(QString::fromLatin1(name)))
            throw ToolsUsageError{QStringLiteral("--%1 belongs to tools import").arg(QString::fromLatin1(name))};
    const LibraryName library = libraryOption(o);
    const QString out = o.positional[1];
    const Format format = formatOption(o, out);
    if (format == Format::Fusion || format == Format::FreeCadBit)
        throw ToolsUsageError{QStringLiteral("tools export writes csv, tbl or fctl (with its .fctb files)")};
    if (format != Format::Csv && library.name != QLatin1String("Tools"))
        throw ToolsUsageError{QStringLiteral("the %1 library exports CSV files only").arg(library.name)};
    const Workspace w = openWorkspace(o.positional[0]);
    SqlConnection connection(QStringLiteral("LibraryConnection"));
    connection.open(w.databases + QStringLiteral("ProcessLibrary.mdb"));
    const QString machine = o.values.value(QStringLiteral("machine"));
    QStringList notes;
    QVector<QPair<QString, QByteArray>> files;
    int written = 0;
    // CSV carries the grid's columns and titles; the other formats pick their own.
    if (format == Format::Csv) {
        // exportCsv reports its row count through written; the other branch counts the rows
        // itself.
        files.append({out, exportCsv(connection, tableOf(w, library), machine, titlesOf(w, library), &written)});
    } else {
        ExportRows rows = readLibraryRows(connection, tableOf(w, library), machine);
        rows.unit = w.unit;
        written = int(rows.rows.size());
        if (format == Format::ToolTable) {
            ToolTableColumns columns;
            // Column names fall back to the ToolTableColumns defaults when not given; pocket alone
            // becomes empty instead, since value() without a default yields an empty string.
            columns.number = o.values.value(QStringLiteral("number-column"), columns.number);
            columns.pocket = o.values.value(QStringLiteral("pocket-column"));
            columns.diameter = o.values.value(QStringLiteral("diameter-column"), columns.diameter);
            columns.length = o.values.value(QStringLiteral("length-column"), columns.length);
            files.append({out, writeToolTable(rows, columns, &notes)});
        } else {
            // A FreeCAD library comes back as several files, the library and its bit files, so the
            // list is replaced rather than appended to.
            files = writeFreeCad(rows, out, &notes);
        }
    }
    // All files are written before the notes are printed, so a write failure throws out with no
    // notes and no summary.
    writeFiles(files);
    for (const QString &note : notes)
        print(QStringLiteral("Note: ") + note);
    print(QStringLiteral("Wrote %1 rows to %2").arg(written).arg(out));
    return 0;
}

} // namespace

// Help is checked on the raw arguments before parsing, so --help or -h wins even next to an
// unknown option.
int toolsCommand(const QStringList &args)
{
    try {
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
            std::fputs(toolsUsage, stdout);
            return 0;
        }
        const Options o = parseOptions(args);
        // A copy whose positionals lose the subcommand, leaving WORKSPACE and FILE or OUT first
        // for the subcommand's checks.
        Options rest = o;
        if (rest.positional.isEmpty())
            throw ToolsUsageError{QStringLiteral("tools needs import or export")};
        const QString command = rest.positional.takeFirst();
        if (command == QLatin1String("import"))
            return importTools(rest);
        if (command == QLatin1String("export"))
            return exportTools(rest);
        throw ToolsUsageError{QStringLiteral("unknown tools command \"%1\" (import, export)").arg(command)};
    } catch (const ToolsUsageError &e) {
        std::fprintf(stderr, "verodan-db tools: %s\nRun \"verodan-db tools --help\" for usage.\n",
                     qPrintable(e.message()));
        return 2;
    } catch (const VerodanError &e) {
        std::fprintf(stderr, "verodan-db tools: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "verodan-db tools: %s\n", e.what());
        return 1;
    }
}

} // namespace verodan::dbtool
