// Runs the built verodan-db (VERODAN_DB_TOOL) as a process and checks the files it
// writes with SQLite directly.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/unprivileged.h"

namespace {

// Result of one run of the tool. An exitCode of -1 stands for a process that could not be started
// or did not exit normally. Every other value is the tool's own exit status.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Thin owner of one SQLite connection to a file the tool wrote. It is opened read-write without
// the create flag, so a missing file ends the whole test run through qFatal instead of quietly
// creating an empty database. Copying is deleted because the destructor closes the handle, and two
// copies would close it twice.
class Db {
public:
    explicit Db(const QString &fileName)
    {
        if (sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(fileName));
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Runs one statement and returns every result row as text, column by column. A NULL column
    // comes back as a null QString, which compares equal to an empty string. A statement that does
    // not prepare stops the run with the SQL and SQLite's message. Statements that return no rows,
    // such as an UPDATE, still run and give an empty list.
    QList<QStringList> rows(const QString &sql) const
    {
        QList<QStringList> result;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db_));
        // Stepping stops at the first result other than SQLITE_ROW, which covers both the normal
        // end (SQLITE_DONE) and any error.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            result << row;
        }
        sqlite3_finalize(st);
        return result;
    }
    QString value(const QString &sql) const
    {
        const auto r = rows(sql);
        return r.isEmpty() ? QString() : r.first().value(0);
    }
    // Numeric form of value(). An empty result or non-numeric text converts to 0, so a count check
    // against 0 cannot tell "no rows" from "zero".
    qint64 count(const QString &sql) const { return value(sql).toLongLong(); }
    // Column names and declared types, in table order.
    QList<QStringList> columns(const QString &table) const
    {
        QList<QStringList> cols;
        for (const QStringList &r : rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
            cols << QStringList{r[1], r[2]};
        return cols;
    }
    // Only the names from columns(), still in table order. That order is what the leading-column
    // and library-matching checks depend on.
    QStringList columnNames(const QString &table) const
    {
        QStringList names;
        for (const QStringList &c : columns(table))
            names << c[0];
        return names;
    }
    // The return code of sqlite3_exec is not looked at. The tests that use this follow it with a
    // query that shows whether the statement took effect.
    void exec(const QString &sql) const { sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }

private:
    sqlite3 *db_ = nullptr;
};

// Item tables and library tables are parallel lists: index k of one pairs with index k of the
// other, for example Tools with librarytools. libraryMatchesItems and demoItemsOnEveryTab walk
// both by the same index, so the two lists must keep the same order and length.
const QStringList itemTables = {"Process", "Control", "Setup", "Inspection", "Tools", "Fixtures", "Gages"};
const QStringList libraryTables = {"libraryprocess", "librarycontrol",  "librarysetup", "libraryinspection",
                                   "librarytools",   "libraryfixtures", "librarygages"};

// Reads key=value lines from an INI file into one flat map. It ignores sections, so keys from
// every section land together, and a later duplicate key replaces an earlier one. A line counts
// only when '=' appears after at least one character. Section headers and blank lines therefore
// drop out. The value keeps everything after the first '=', so "CsvColumnsTools=Dia=" gives the
// value "Dia=". A file that cannot be opened gives an empty map.
QMap<QString, QString> readIni(const QString &fileName)
{
    QMap<QString, QString> keys;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

} // namespace

// Each private slot is one test. QTest runs initTestCase first and then the others, so the
// "create" and "demo" workspaces it builds in tmp_ are in place before every test that reads them.
// The temporary folder is shared by all tests and removed when the object is destroyed.
class TestDbTool : public QObject {
    Q_OBJECT

private:
    // Starts the tool with the given arguments and waits without a time limit for it to start and
    // to finish. Then it collects its exit code and both output streams as UTF-8. With
    // unprivileged set, becomeUnprivilegedInChild runs in the child before the tool is executed,
    // and the program becomes the reachable copy from unprivilegedTool(). A failure to start is
    // reported in err, so callers that print err on failure show why.
    Run run(const QStringList &args, bool unprivileged = false)
    {
        QProcess p;
        QString program = tool_;
        if (unprivileged) {
            p.setChildProcessModifier(becomeUnprivilegedInChild);
            program = unprivilegedTool();
        }
        p.start(program, args);
        if (!p.waitForStarted(-1))
            return {-1, QString(), QStringLiteral("%1 could not be started: %2").arg(program, p.errorString())};
        p.waitForFinished(-1);
        // A crash or kill counts as -1, so checks such as "exitCode > 0" fail on a crash instead
        // of passing on whatever code Qt reports.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // The unprivileged user may not reach the build folder (a checkout under root's
    // 0700 home): it runs a copy of the tool from the test's own folder, which it can
    // reach. The tool carries its resources, so the copy is complete.
    QString unprivilegedTool()
    {
        // The copy is made once and reused by later unprivileged runs. Each later call only checks
        // that the file exists.
        const QString bin = tmp_.filePath(QStringLiteral("bin"));
        const QString copy = bin + QStringLiteral("/verodan-db");
        if (!QFileInfo::exists(copy)) {
            QDir().mkpath(bin);
            // The temporary root, the bin folder and the copy are opened to 0755 so that another
            // user can enter the folders and execute the tool.
            QFile::copy(tool_, copy);
            ::chmod(QFile::encodeName(tmp_.path()).constData(), 0755);
            ::chmod(QFile::encodeName(bin).constData(), 0755);
            ::chmod(QFile::encodeName(copy).constData(), 0755);
        }
        return copy;
    }
    // Path of a file in the workspace initTestCase made with "create".
    QString created(const QString &file) const { return tmp_.filePath(QStringLiteral("create/") + file); }
    // Path of a file in the workspace initTestCase made with "demo --force".
    QString demo(const QString &file) const { return tmp_.filePath(QStringLiteral("demo/") + file); }

    // Every report a package of the workspace's settings names is a report file in
    // the workspace folder.
    static void verifyPackagedReports(const QString &folder)
    {
        Db settings(folder + QStringLiteral("/settings.mdb"));
        QStringList named;
        for (const QStringList &r : settings.rows(QStringLiteral("SELECT REPORTS_MEMO FROM Reports")))
            for (const QString &line : r[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (line.trimmed() != QLatin1String("LANDSCAPE"))
                    named << line.trimmed();
        QVERIFY(named.size() >= 4);
        for (const QString &name : named) {
            QFile report(folder + QLatin1Char('/') + name);
            QVERIFY2(report.open(QIODevice::ReadOnly), qPrintable(report.fileName()));
            QVERIFY2(report.read(5) == "<?xml", qPrintable(name));
        }
    }

    // Path of the built tool, taken from VERODAN_DB_TOOL in initTestCase. run() starts it
    // directly, and unprivilegedTool() copies it.
    QString tool_;
    // Root of every workspace the tests write: create, demo, overwrite, interrupted, sticky,
    // generated, tools, and the plain file used by unwritableFolder.
    QTemporaryDir tmp_;

private slots:
    void initTestCase()
    {
        // The test cannot locate the tool by itself. The build must export the path, and a wrong
        // or missing path fails here before any other test runs.
        tool_ = qEnvironmentVariable("VERODAN_DB_TOOL");
        QVERIFY2(QFileInfo(tool_).isExecutable(), "VERODAN_DB_TOOL must name the built verodan-db");
        QVERIFY(tmp_.isValid());
        // The folders do not exist yet: the tool creates them.
        const Run c = run({QStringLiteral("create"), tmp_.filePath(QStringLiteral("create"))});
        QVERIFY2(c.exitCode == 0, qPrintable(c.err));
        // The demo is written with --force into a folder that does not exist yet. That also shows
        // --force is accepted on a fresh folder.
        const Run d = run({QStringLiteral("demo"), tmp_.filePath(QStringLiteral("demo")), QStringLiteral("--force")});
        QVERIFY2(d.exitCode == 0, qPrintable(d.err));
        // Progress goes to standard error: a caller's own output on stdout stays clean.
        for (const Run *r : {&c, &d}) {
            QCOMPARE(r->out, QString());
            QVERIFY2(r->err.contains(QLatin1String(": wrote ")), qPrintable(r->err));
        }
    }

    // Each row names a database file, a table, the exact first columns and further columns that
    // must appear anywhere. An empty leading list checks presence only, as for Machines, changed,
    // picklist and Reports.
    void requiredTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("leading"); // the first columns, in order
        QTest::addColumn<QStringList>("present");
        QTest::newRow("programs") << "Verodan.mdb"
                                  << "programs" << QStringList{"P_ID", "P_PART_NUMBER"}
                                  << QStringList{"P_OPERATION", "T_MACHINE", "p_report",
                                                 "P_MEMO",      "P_PICTURE", "P_HYPERLINK"};
        // All seven item tables share the same first five columns, which later tests rely on:
        // S_COUNTER as the row key, S_ID as the owning operation, S_NUMBER as the order, T_LINK as
        // the library row and T_USE_LINK as the link flag.
        for (const QString &t : itemTables)
            QTest::newRow(qPrintable(t)) << "Verodan.mdb" << t
                                         << QStringList{"S_COUNTER", "S_ID", "S_NUMBER", "T_LINK", "T_USE_LINK"}
                                         << QStringList{"T_MEMO", "T_PICTURE", "T_HYPERLINK"};
        // A second Tools row adds the tool-specific data columns that the import/export test reads
        // and writes.
        QTest::newRow("Tools columns") << "Verodan.mdb"
                                       << "Tools" << QStringList{"S_COUNTER"}
                                       << QStringList{"T_NUMBER", "T_DESCRIPTION", "T_DIAMETER", "T_LENGTH",
                                                      "T_HOLDER", "T_STANDOUT",    "T_LIFE",     "T_NUM_REQ"};
        QTest::newRow("Machines") << "Verodan.mdb"
                                  << "Machines" << QStringList{} << QStringList{"T_MACHINE"};
        QTest::newRow("routerheading") << "Verodan.mdb"
                                       << "routerheading" << QStringList{"router_id"}
                                       << QStringList{"routernumber", "partnumber"};
        QTest::newRow("RouterOpLink") << "Verodan.mdb"
                                      << "RouterOpLink" << QStringList{"OpLink_ID"}
                                      << QStringList{"Router_ID", "P_ID", "SeqOrder"};
        QTest::newRow("changed") << "Verodan.mdb"
                                 << "changed" << QStringList{} << QStringList{"p_id"};
        // Every library table starts with s_counter and holds t_machine. libraryMatchesItems pins
        // t_machine to the second place.
        for (const QString &t : libraryTables)
            QTest::newRow(qPrintable(t)) << "ProcessLibrary.mdb" << t << QStringList{"s_counter"}
                                         << QStringList{"t_machine"};
        QTest::newRow("picklist") << "settings.mdb"
                                  << "picklist" << QStringList{} << QStringList{"fieldname", "item"};
        QTest::newRow("SQLTable") << "settings.mdb"
                                  << "SQLTable" << QStringList{"SQL_ID"}
                                  << QStringList{"Group", "Title", "SQLStatement"};
        QTest::newRow("Reports") << "settings.mdb"
                                 << "Reports" << QStringList{} << QStringList{"PACKAGE", "REPORTS_MEMO"};
    }

    // The leading columns are compared exactly, including case. The present columns are matched
    // without regard to case, so "p_report" and "P_REPORT" would both pass.
    void requiredTables()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QStringList, leading);
        QFETCH(QStringList, present);
        Db db(created(file));
        const QStringList cols = db.columnNames(table);
        // columnNames() is empty only when table_info finds no such table, so this is the "table
        // is missing" check.
        QVERIFY2(!cols.isEmpty(), qPrintable(table + " missing"));
        QCOMPARE(cols.mid(0, leading.size()), leading);
        for (const QString &c : present)
            QVERIFY2(cols.contains(c, Qt::CaseInsensitive), qPrintable(table + " lacks " + c));
    }

    // The data layer takes field types from the declared types.
    void declaredTypes()
    {
        Db db(created(QStringLiteral("Verodan.mdb")));
        const auto tools = db.columns(QStringLiteral("Tools"));
        // The first five Tools columns and their declared types must match exactly. The column's
        // affinity and the field type seen by the application both follow these names.
        QCOMPARE(tools[0], (QStringList{"S_COUNTER", "INTEGER"}));
        QCOMPARE(tools[1], (QStringList{"S_ID", "INTEGER"}));
        QCOMPARE(tools[2], (QStringList{"S_NUMBER", "REAL"}));
        QCOMPARE(tools[3], (QStringList{"T_LINK", "INTEGER"}));
        QCOMPARE(tools[4], (QStringList{"T_USE_LINK", "BOOLEAN"}));
        const QString sql = db.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Tools'"));
        // The CREATE statement text is read from sqlite_master, because table_info does not show
        // AUTOINCREMENT or COLLATE.
        QVERIFY(sql.contains(QLatin1String("\"S_COUNTER\" INTEGER PRIMARY KEY AUTOINCREMENT")));
        QVERIFY(sql.contains(QLatin1String("\"T_DESCRIPTION\" TEXT COLLATE NOCASE")));
        // A memo that looks like a number stays the text that was written.
        db.exec(QStringLiteral("INSERT INTO Tools (S_ID, T_MEMO) VALUES (99, '007.50')"));
        QCOMPARE(db.value(QStringLiteral("SELECT T_MEMO FROM Tools WHERE S_ID=99")), QStringLiteral("007.50"));
        db.exec(QStringLiteral("DELETE FROM Tools WHERE S_ID=99"));
        QVERIFY(db.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='programs'"))
                    .contains(QLatin1String("\"P_DATE\" DATETIME")));
    }

    // The check runs once for each of the three databases the tool writes.
    void walJournal_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *f : {"Verodan.mdb", "settings.mdb", "ProcessLibrary.mdb"})
            QTest::newRow(f) << f;
    }
    void walJournal()
    {
        QFETCH(QString, file);
        // WAL mode is stored in the database file, so a fresh connection reports "wal" only if the
        // tool set it persistently. The second check looks for a leftover hidden temporary, for
        // example ".settings.mdb.partial" for settings.mdb.
        QCOMPARE(Db(created(file)).value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        QVERIFY(!QFileInfo::exists(created(QLatin1Char('.') + file + QStringLiteral(".partial"))));
    }

    // Each row gives a table and the exact ordered column list one of its indexes must cover. Each
    // item table needs one index on S_ID+S_NUMBER and one on T_LINK.
    void indexes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        for (const QString &t : itemTables) {
            QTest::newRow(qPrintable(t + " owner")) << "Verodan.mdb" << t << QStringList{"S_ID", "S_NUMBER"};
            QTest::newRow(qPrintable(t + " link")) << "Verodan.mdb" << t << QStringList{"T_LINK"};
        }
        QTest::newRow("router sequence") << "Verodan.mdb"
                                         << "RouterOpLink" << QStringList{"Router_ID", "SeqOrder"};
        QTest::newRow("router operation") << "Verodan.mdb"
                                          << "RouterOpLink" << QStringList{"P_ID"};
        QTest::newRow("part number") << "Verodan.mdb"
                                     << "programs" << QStringList{"P_PART_NUMBER"};
    }
    void indexes()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        Db db(created(file));
        QStringList found;
        for (const QStringList &idx : db.rows(QStringLiteral("PRAGMA index_list(\"%1\")").arg(table))) {
            QStringList cols;
            for (const QStringList &c : db.rows(QStringLiteral("PRAGMA index_info(\"%1\")").arg(idx[1])))
                cols << c[2];
            if (cols == columns)
                return;
            found << cols.join(QLatin1Char('+'));
        }
        QFAIL(
            qPrintable(QStringLiteral("no index on %1 (%2); found %3").arg(table, columns.join(','), found.join(' '))));
    }

    // Every layout table has the editor's column order, and its shown rows name
    // columns the grid's data set really has.
    void layouts_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("dataTable");
        const QList<QStringList> rows = {
            {"grid1", "Verodan.mdb", "programs"},
            {"grid2", "Verodan.mdb", "Tools"},
            {"FixtureGrid", "Verodan.mdb", "Fixtures"},
            {"GagesGrid", "Verodan.mdb", "Gages"},
            {"ProcessGrid", "Verodan.mdb", "Process"},
            {"ControlGrid", "Verodan.mdb", "Control"},
            {"InspectionGrid", "Verodan.mdb", "Inspection"},
            {"SetupGrid", "Verodan.mdb", "Setup"},
            {"RouterGrid", "Verodan.mdb", "routerheading"},
            {"RouterItemsGrid", "Verodan.mdb", "programs"},
            {"ToolLibraryGrid", "ProcessLibrary.mdb", "librarytools"},
            {"FixtureLibraryGrid", "ProcessLibrary.mdb", "libraryfixtures"},
            {"GageLibraryGrid", "ProcessLibrary.mdb", "librarygages"},
            {"ProcessLibraryGrid", "ProcessLibrary.mdb", "libraryprocess"},
            {"ControlLibraryGrid", "ProcessLibrary.mdb", "librarycontrol"},
            {"InspectionLibraryGrid", "ProcessLibrary.mdb", "libraryinspection"},
            {"SetupLibraryGrid", "ProcessLibrary.mdb", "librarysetup"},
        };
        for (const QStringList &r : rows)
            QTest::newRow(qPrintable(r[0])) << r[0] << r[1] << r[2];
    }
    // Each layout table must have exactly the seven columns and types in expected, in that order.
    // Its visible rows must then name real columns.
    void layouts()
    {
        QFETCH(QString, layout);
        QFETCH(QString, file);
        QFETCH(QString, dataTable);
        Db settings(created(QStringLiteral("settings.mdb")));
        const auto cols = settings.columns(layout);
        const QList<QStringList> expected = {{"ID", "INTEGER"},       {"show", "BOOLEAN"}, {"order", "REAL"},
                                             {"width", "INTEGER"},    {"heading", "TEXT"}, {"field", "TEXT"},
                                             {"read_only", "BOOLEAN"}};
        QCOMPARE(cols, expected);
        QStringList fields = Db(created(file)).columnNames(dataTable);
        // The router items grid also shows link columns such as SeqOrder, so RouterOpLink's
        // columns are added to the allowed field names.
        if (layout == QLatin1String("RouterItemsGrid"))
            fields << Db(created(file)).columnNames(QStringLiteral("RouterOpLink"));
        // Only rows with show=1 and a non-empty heading count as shown, read in display order. At
        // least three are needed, each field must exist without regard to case, and each width
        // must be positive.
        const auto shown = settings.rows(
            QStringLiteral("SELECT field, width FROM \"%1\" WHERE show=1 AND heading<>'' ORDER BY \"order\"")
                .arg(layout));
        QVERIFY(shown.size() >= 3);
        for (const QStringList &r : shown) {
            QVERIFY2(fields.contains(r[0], Qt::CaseInsensitive), qPrintable(layout + " names " + r[0]));
            QVERIFY(r[1].toInt() > 0);
        }
    }

    // Transfer copies library columns into items by name: every library data
    // column exists in the item table, and no link column is in the library.
    void libraryMatchesItems()
    {
        Db plan(created(QStringLiteral("Verodan.mdb")));
        Db lib(created(QStringLiteral("ProcessLibrary.mdb")));
        for (int k = 0; k < itemTables.size(); ++k) {
            const QStringList item = plan.columnNames(itemTables[k]);
            const QStringList library = lib.columnNames(libraryTables[k]);
            QCOMPARE(library.mid(0, 2), (QStringList{"s_counter", "t_machine"}));
            QCOMPARE(library.mid(2), item.mid(5));
        }
    }

    // Checks the fixed content of the created settings and configuration. That covers the distinct
    // query groups, at least one statement holding the "[*1]" marker, and the True/False pick list
    // for T_USE_LINK in that row order. The Standard report package must hold a two-line memo that
    // names a .QR2 report.
    void settingsContent()
    {
        Db s(created(QStringLiteral("settings.mdb")));
        QCOMPARE(s.rows(QStringLiteral("SELECT DISTINCT \"Group\" FROM SQLTable ORDER BY 1")),
                 (QList<QStringList>{{"1"}, {"2"}, {"97"}, {"99"}}));
        QVERIFY(s.count(QStringLiteral("SELECT count(*) FROM SQLTable WHERE SQLStatement LIKE '%[*1]%'")) > 0);
        QCOMPARE(s.rows(QStringLiteral("SELECT item FROM picklist WHERE fieldname='T_USE_LINK'")),
                 (QList<QStringList>{{"True"}, {"False"}}));
        const QString memo = s.value(QStringLiteral("SELECT REPORTS_MEMO FROM Reports WHERE PACKAGE='Standard'"));
        QCOMPARE(memo.split(QLatin1Char('\n')).size(), 2);
        QVERIFY(memo.toUpper().contains(QLatin1String(".QR2")));

        // DatabasePath must exist and be empty. The "missing" default tells an absent key apart
        // from an empty one. The seven tab names are stored as TabName1 to TabName7 in item-table
        // order, with the fourth shown as "Op. Detail".
        const auto ini = readIni(created(QStringLiteral("tarnel.ini")));
        QCOMPARE(ini.value(QStringLiteral("DatabasePath"), QStringLiteral("missing")), QString());
        const QStringList tabs = {"Process", "Control", "Setup", "Op. Detail", "Tools", "Fixtures", "Gages"};
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(ini.value(QStringLiteral("TabName%1").arg(i + 1)), tabs[i]);
        QCOMPARE(ini.value(QStringLiteral("Tab6Table")), QStringLiteral("process"));
        QVERIFY(!ini.value(QStringLiteral("SQL101")).isEmpty());
    }

    // Plants a row, then runs create on the same folder without --force. The run must fail, name
    // Verodan.mdb and mention --force on stderr, and leave the row in place.
    void overwriteNeedsForce()
    {
        const QString dir = tmp_.filePath(QStringLiteral("overwrite"));
        QCOMPARE(run({QStringLiteral("create"), dir}).exitCode, 0);
        const QString plan = dir + QStringLiteral("/Verodan.mdb");
        // Each Db here is a temporary that closes at the end of its statement, so no connection of
        // the test stays open while the tool runs.
        Db(plan).exec(QStringLiteral("INSERT INTO Machines (T_MACHINE) VALUES ('KEEP-ME')"));

        const Run refused = run({QStringLiteral("create"), dir});
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.err.contains(QLatin1String("Verodan.mdb")) && refused.err.contains(QLatin1String("--force")),
                 qPrintable(refused.err));
        QCOMPARE(Db(plan).count(QStringLiteral("SELECT count(*) FROM Machines")), 1);

        // With --force the workspace is written afresh, so the planted machine is gone. Any WAL
        // file left beside the plan must be empty, meaning nothing is still waiting to be
        // checkpointed into the file.
        const Run forced = run({QStringLiteral("create"), dir, QStringLiteral("--force")});
        QVERIFY2(forced.exitCode == 0, qPrintable(forced.err));
        QCOMPARE(Db(plan).count(QStringLiteral("SELECT count(*) FROM Machines")), 0);
        QVERIFY(!QFileInfo::exists(plan + QStringLiteral("-wal"))
                || QFileInfo(plan + QStringLiteral("-wal")).size() == 0);
    }

    // An import killed while it replaced the folder's files left its journal: the
    // next command on the folder completes it before it looks at the files.
    void completesInterruptedReplacement()
    {
        // Builds the leftover state by hand: the old Notes.txt with its old WAL, the hidden
        // ".partial" holding the new content, and the journal. The journal has a header line, one
        // tab-separated "partial, target" pair per file, and a closing "end" line.
        const QString dir = tmp_.filePath(QStringLiteral("interrupted"));
        QVERIFY(QDir().mkpath(dir));
        auto write = [&](const QString &name, const QByteArray &content) {
            QFile f(dir + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        write(QStringLiteral("Notes.txt"), "old");
        write(QStringLiteral("Notes.txt-wal"), "old log");
        write(QStringLiteral(".Notes.txt.partial"), "new");
        write(QStringLiteral(".verodan-replace.journal"),
              "verodan file replacement 1\n.Notes.txt.partial\tNotes.txt\nend\n");

        // Any command on the folder must finish the replacement first. Here that is create without
        // --force, which then goes on to write the workspace as usual.
        const Run r = run({QStringLiteral("create"), dir});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("Completed the interrupted replacement of Notes.txt")),
                 qPrintable(r.err));
        // After completion the target holds the partial's content, the old WAL is removed so it
        // cannot be replayed onto the new file, and the partial and the journal are gone.
        QFile notes(dir + QStringLiteral("/Notes.txt"));
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), QByteArray("new"));
        for (const char *gone : {"Notes.txt-wal", ".Notes.txt.partial", ".verodan-replace.journal"})
            QVERIFY2(!QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(gone)), gone);
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("/Verodan.mdb")));
    }

    void failedReplaceKeepsWorkspace()
    {
        // A shared folder (sticky, like /tmp) where tarnel.ini belongs to someone else:
        // the new databases are complete, but the configuration cannot take its
        // place. The old workspace must stay whole, not a new library beside the old
        // plan.
        if (::geteuid() != 0)
            QSKIP("needs root to give tarnel.ini to another user");
        // The temporary root is opened to 0755 so the unprivileged user can reach it. The folder
        // gets mode 01777, world-writable with the sticky bit. In such a folder only a file's
        // owner may rename over it or delete it.
        const QString dir = tmp_.filePath(QStringLiteral("sticky"));
        QVERIFY(QDir().mkpath(dir));
        QCOMPARE(::chmod(QFile::encodeName(tmp_.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 01777), 0);
        // The workspace is created as the unprivileged user. Then tarnel.ini is handed to root,
        // uid 0 and gid 0, so that user can no longer replace it there.
        const Run created = run({QStringLiteral("create"), dir}, true);
        QVERIFY2(created.exitCode == 0, qPrintable(created.err));
        const QString ini = dir + QStringLiteral("/tarnel.ini");
        QCOMPARE(::chown(QFile::encodeName(ini).constData(), 0, 0), 0);
        const QString plan = dir + QStringLiteral("/Verodan.mdb");
        Db(plan).exec(QStringLiteral("INSERT INTO Machines (T_MACHINE) VALUES ('KEEP-ME')"));
        // Snapshots every entry, hidden ones included, with its bytes. The failed demo run is
        // compared against this.
        QMap<QString, QByteArray> before;
        const auto files = [&] {
            return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        };
        for (const QString &f : files()) {
            QFile file(dir + QLatin1Char('/') + f);
            QVERIFY(file.open(QIODevice::ReadOnly));
            before.insert(f, file.readAll());
        }

        // The forced demo runs as the same unprivileged user and must fail with a positive exit
        // code. Its error must name the configuration path, and its stdout must carry no "wrote"
        // line.
        const Run forced = run({QStringLiteral("demo"), dir, QStringLiteral("--force")}, true);
        QVERIFY(forced.exitCode > 0);
        QVERIFY2(forced.err.contains(ini), qPrintable(forced.err));
        QVERIFY(!forced.out.contains(QLatin1String("wrote")));
        // The listing is sorted by name, and QMap keys come back sorted, so equal lists mean no
        // file appeared or vanished.
        QCOMPARE(files(), before.keys()); // no new file, no temporary file left
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QFile file(dir + QLatin1Char('/') + it.key());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == it.value(), qPrintable(it.key()));
        }
        // The plan's planted row survives, so the old database was not replaced by the demo's.
        QCOMPARE(Db(plan).value(QStringLiteral("SELECT T_MACHINE FROM Machines")), QStringLiteral("KEEP-ME"));
    }

    // Each row gives arguments the tool must reject and a fragment of the message expected on
    // stderr. Every row that names a folder uses the same path under the system temporary folder.
    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString dir = QDir::tempPath() + QStringLiteral("/verodan-db-never-written");
        QTest::newRow("no command") << QStringList{} << "no command";
        QTest::newRow("unknown command") << QStringList{"build", dir} << "unknown command \"build\"";
        QTest::newRow("missing DIR") << QStringList{"create"} << "missing DIR";
        QTest::newRow("extra argument") << QStringList{"create", dir, "more"} << "unexpected argument \"more\"";
        QTest::newRow("unknown option") << QStringList{"create", dir, "--fast"} << "unknown option --fast";
        QTest::newRow("no operations") << QStringList{"generate", dir} << "--operations N is required";
        QTest::newRow("text operations") << QStringList{"generate", dir, "--operations", "many"}
                                         << "--operations needs a positive number";
        QTest::newRow("zero operations") << QStringList{"generate", dir, "--operations", "0"}
                                         << "--operations needs a positive number";
        // The "--operations=-5" form tests the value given with '=' as well as the separate form
        // used in the rows above.
        QTest::newRow("negative operations")
            << QStringList{"generate", dir, "--operations=-5"} << "--operations needs a positive number";
        QTest::newRow("operations without value")
            << QStringList{"generate", dir, "--operations"} << "--operations needs a value";
        QTest::newRow("bad items") << QStringList{"generate", dir, "--operations", "5", "--items-per-tab", "x"}
                                   << "--items-per-tab needs";
        QTest::newRow("generate option on create")
            << QStringList{"create", dir, "--operations", "5"} << "belong to generate";
    }
    // Every rejection must exit with a positive code before any folder is made, so the shared
    // never-written path must still be absent after each row.
    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = run(args);
        QVERIFY(r.exitCode > 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + QStringLiteral("/verodan-db-never-written")));
    }

    void unwritableFolder()
    {
        // A folder below a plain file can never be made, whoever runs the test.
        const QString file = tmp_.filePath(QStringLiteral("plainfile"));
        // An empty regular file is made, and the tool is asked to create a folder inside it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const Run r = run({QStringLiteral("create"), file + QStringLiteral("/sub")});
        QVERIFY(r.exitCode > 0);
        // The tool must fail with a positive exit code and report that the folder could not be
        // made.
        QVERIFY2(r.err.contains(QLatin1String("cannot create folder")), qPrintable(r.err));
    }

    void help()
    {
        // --help alone succeeds and prints the usage on stdout, which must include the generate
        // form with its required --operations.
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QLatin1String("verodan-db generate DIR --operations N")));
    }

    // One row per tab, pairing each item table with its library table by the shared index of the
    // two lists.
    void demoItemsOnEveryTab_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("library");
        for (int k = 0; k < itemTables.size(); ++k)
            QTest::newRow(qPrintable(itemTables[k])) << itemTables[k] << libraryTables[k];
    }
    void demoItemsOnEveryTab()
    {
        QFETCH(QString, table);
        QFETCH(QString, library);
        Db db(demo(QStringLiteral("Verodan.mdb")));
        // The library is attached as "lib" so one query can join item rows with the library rows
        // they link to.
        db.exec(QStringLiteral("ATTACH '%1' AS lib").arg(demo(QStringLiteral("ProcessLibrary.mdb"))));
        // The demo must have at least 30 operations, and every one of them must own at least one
        // row on this tab.
        QVERIFY(db.count(QStringLiteral("SELECT count(*) FROM programs")) >= 30);
        // Every operation has rows on this tab.
        QCOMPARE(
            db.count(
                QStringLiteral("SELECT count(*) FROM programs WHERE P_ID NOT IN (SELECT S_ID FROM \"%1\")").arg(table)),
            0);
        // Each of the memo, picture and hyperlink columns must be filled on at least one row. A
        // NULL never passes "<> ''", so only real text counts.
        for (const char *col : {"T_MEMO", "T_PICTURE", "T_HYPERLINK"})
            QVERIFY2(
                db.count(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE %2 <> ''").arg(table, QLatin1String(col)))
                    > 0,
                col);
        // Linked rows point at library rows of the operation's machine.
        const QString linked = QStringLiteral("FROM \"%1\" i JOIN lib.\"%2\" l ON l.s_counter = i.T_LINK "
                                              "JOIN programs p ON p.P_ID = i.S_ID")
                                   .arg(table, library);
        // There must be more than ten linked rows that follow their library row and at least one
        // linked row that does not. No linked row may point at a library row of another machine
        // than its operation's.
        QVERIFY(db.count(QStringLiteral("SELECT count(*) ") + linked + QStringLiteral(" WHERE i.T_USE_LINK = 1")) > 10);
        QVERIFY(db.count(QStringLiteral("SELECT count(*) ") + linked + QStringLiteral(" WHERE i.T_USE_LINK = 0")) > 0);
        QCOMPARE(
            db.count(QStringLiteral("SELECT count(*) ") + linked + QStringLiteral(" WHERE l.t_machine <> p.T_MACHINE")),
            0);
        // A T_LINK that is set must always find its library row. The check after it requires some
        // rows with no link at all.
        QCOMPARE(db.count(QStringLiteral("SELECT count(*) FROM \"%1\" i WHERE T_LINK IS NOT NULL AND NOT EXISTS "
                                         "(SELECT 1 FROM lib.\"%2\" l WHERE l.s_counter = i.T_LINK)")
                              .arg(table, library)),
                 0);
        QVERIFY(db.count(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE T_LINK IS NULL").arg(table)) > 0);
        // Control rows are described by T_CHARACTERISTIC, while every other tab uses
        // T_DESCRIPTION. At least one linked row must have text that differs from its library row.
        const QString text =
            table == QLatin1String("Control") ? QStringLiteral("T_CHARACTERISTIC") : QStringLiteral("T_DESCRIPTION");
        QVERIFY(db.count(QStringLiteral("SELECT count(*) ") + linked + QStringLiteral(" WHERE i.%1 <> l.%1").arg(text))
                > 0);
    }

    void demoDetails()
    {
        // Starts with the report files named by the demo's report packages, using the same check
        // as generate.
        verifyPackagedReports(tmp_.filePath(QStringLiteral("demo")));
        Db db(demo(QStringLiteral("Verodan.mdb")));
        // Exactly one Tools row has S_ID 0 with its link flag set.
        QCOMPARE(db.count(QStringLiteral("SELECT count(*) FROM Tools WHERE S_ID = 0 AND T_USE_LINK = 1")), 1);
        QVERIFY(db.count(QStringLiteral("SELECT count(DISTINCT T_MACHINE) FROM programs")) >= 4);
        // Every operation's machine must appear in Machines, and the demo must use at least four
        // distinct machines.
        QCOMPARE(db.count(QStringLiteral(
                     "SELECT count(*) FROM programs WHERE T_MACHINE NOT IN (SELECT T_MACHINE FROM Machines)")),
                 0);
        // Text compares without regard to case.
        QVERIFY(db.count(QStringLiteral("SELECT count(*) FROM programs WHERE P_PART_NUMBER = 'pn-100120'")) > 0);
        // Routers list their operations as 1, 2, 3 ...
        QVERIFY(db.count(QStringLiteral("SELECT count(*) FROM routerheading")) >= 3);
        // A row's SeqOrder must equal the number of rows of the same router with an OpLink_ID up
        // to its own. For a router with OpLink_IDs 4, 7 and 9, the only passing SeqOrder values
        // are 1, 2 and 3 in that order.
        QCOMPARE(db.count(QStringLiteral("SELECT count(*) FROM RouterOpLink r WHERE SeqOrder <> "
                                         "(SELECT count(*) FROM RouterOpLink o WHERE o.Router_ID = r.Router_ID AND "
                                         "o.OpLink_ID <= r.OpLink_ID)")),
                 0);

        // Every picture named in the data was written, and is a PNG.
        QStringList pictures;
        // Collects the distinct picture paths from every item tab and from the operations, and at
        // least eight are required. Each stored path is opened exactly as stored, so it must lead
        // to the file from the test's process. The first eight bytes must be the PNG signature.
        for (const QString &t : itemTables)
            for (const QStringList &r :
                 db.rows(QStringLiteral("SELECT DISTINCT T_PICTURE FROM \"%1\" WHERE T_PICTURE <> ''").arg(t)))
                pictures << r[0];
        for (const QStringList &r :
             db.rows(QStringLiteral("SELECT DISTINCT P_PICTURE FROM programs WHERE P_PICTURE <> ''")))
            pictures << r[0];
        QVERIFY(pictures.size() >= 8);
        for (const QString &p : pictures) {
            QFile f(p);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(p));
            QCOMPARE(f.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        }

        // The demo also writes the gage database, whose gagemaster table starts with Gage_ID and
        // t_machine and holds more than five rows.
        Db gage(demo(QStringLiteral("GageControl.mdb")));
        QCOMPARE(gage.columnNames(QStringLiteral("gagemaster")).mid(0, 2), (QStringList{"Gage_ID", "t_machine"}));
        QVERIFY(gage.count(QStringLiteral("SELECT count(*) FROM gagemaster")) > 5);
        // Canonical paths resolve links and "..", so the INI may name the gage database by any
        // path that leads to the same file. A file that does not exist gives an empty canonical
        // path and fails the check. The gage control feature is left switched off ("0").
        const auto ini = readIni(demo(QStringLiteral("tarnel.ini")));
        QCOMPARE(QFileInfo(ini.value(QStringLiteral("GageControlDatabase"))).canonicalFilePath(),
                 QFileInfo(demo(QStringLiteral("GageControl.mdb"))).canonicalFilePath());
        QCOMPARE(ini.value(QStringLiteral("UseGageControl")), QStringLiteral("0"));
        Db settings(demo(QStringLiteral("settings.mdb")));
        // The machine pick list must offer at least five entries.
        QVERIFY(settings.count(QStringLiteral("SELECT count(*) FROM picklist WHERE fieldname='T_MACHINE'")) >= 5);
    }

    void generate()
    {
        // With 200 operations, 3 items per tab and 50 library rows, each item table must hold 200
        // × 3 = 600 rows. All 200 operations must own exactly 3 of them, and every T_LINK must lie
        // in 1 to 50. P_IDs must run 1 to 200, with more than 40 distinct part numbers.
        const QString dir = tmp_.filePath(QStringLiteral("generated"));
        const Run r =
            run({QStringLiteral("generate"), dir, QStringLiteral("--operations"), QStringLiteral("200"),
                 QStringLiteral("--items-per-tab"), QStringLiteral("3"), QStringLiteral("--library-rows=50")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        Db db(dir + QStringLiteral("/Verodan.mdb"));
        Db lib(dir + QStringLiteral("/ProcessLibrary.mdb"));
        QCOMPARE(db.count(QStringLiteral("SELECT count(*) FROM programs")), 200);
        QCOMPARE(db.value(QStringLiteral("SELECT min(P_ID) || '-' || max(P_ID) FROM programs")),
                 QStringLiteral("1-200"));
        QVERIFY(db.count(QStringLiteral("SELECT count(DISTINCT P_PART_NUMBER) FROM programs")) > 40);
        for (int k = 0; k < itemTables.size(); ++k) {
            QCOMPARE(db.count(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(itemTables[k])), 600);
            QCOMPARE(db.count(QStringLiteral(
                                  "SELECT count(*) FROM (SELECT S_ID FROM \"%1\" GROUP BY S_ID HAVING count(*) = 3)")
                                  .arg(itemTables[k])),
                     200);
            QCOMPARE(
                db.count(
                    QStringLiteral("SELECT count(*) FROM \"%1\" WHERE T_LINK NOT BETWEEN 1 AND 50").arg(itemTables[k])),
                0);
            QCOMPARE(lib.count(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(libraryTables[k])), 50);
        }
        // The generated plan uses WAL too, must pass SQLite's integrity check, and must name real
        // report files.
        QCOMPARE(db.value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        QCOMPARE(db.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        verifyPackagedReports(dir);
    }

    // tools import and export on a workspace of its own: a dry run and a file with
    // refused rows write nothing, the valid rows are written when asked for, and an
    // export reads back as the same rows.
    void toolsImportExport()
    {
        // The library rows are read in s_counter order, with the five columns that an import
        // changes or keeps.
        const QString ws = tmp_.filePath(QStringLiteral("tools"));
        QCOMPARE(run({QStringLiteral("create"), ws}).exitCode, 0);
        const auto write = [&](const QString &name, const QByteArray &content) {
            QFile f(tmp_.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        // Three TBL lines are written: two valid tools and a third whose D field is "x". The third
        // must be refused with its line number. The inch figures are stored in millimetres: D0.25
        // becomes 6.35, D0.5 becomes 12.7, and Z2 and Z3 become 50.8 and 76.2.
        write(QStringLiteral("in.tbl"), "T1 P1 D0.25 Z2 ;Quarter end mill\nT2 P2 D0.5 Z3 ;Half drill\nT3 Dx ;bad\n");
        Db library(ws + QStringLiteral("/ProcessLibrary.mdb"));
        const QString rows = QStringLiteral("select T_NUMBER, T_DESCRIPTION, T_DIAMETER, T_LENGTH, t_machine "
                                            "from librarytools order by s_counter");
        const QStringList import{QStringLiteral("tools"),
                                 QStringLiteral("import"),
                                 ws,
                                 tmp_.filePath(QStringLiteral("in.tbl")),
                                 QStringLiteral("--library"),
                                 QStringLiteral("Tools"),
                                 QStringLiteral("--machine"),
                                 QStringLiteral("Mill"),
                                 QStringLiteral("--file-unit"),
                                 QStringLiteral("inch")};

        // A dry run exits 0 and prints the per-line refusal and the tally on stdout.
        Run r = run(import + QStringList{QStringLiteral("--dry-run")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QLatin1String("in.tbl: line 3: refused: \"x\" is not a number after D")),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QLatin1String("2 added, 0 updated, 0 unchanged, 1 refused")), qPrintable(r.out));
        // A real run with any refused row exits 1 and writes nothing, so the library is still
        // empty.
        r = run(import);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("nothing imported: 1 rows are refused")), qPrintable(r.err));
        QCOMPARE(library.rows(rows).size(), 0);

        // --valid-rows writes the two valid lines and skips the refused one. Both rows get the
        // machine from --machine.
        r = run(import + QStringList{QStringLiteral("--valid-rows")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(library.rows(rows), (QList<QStringList>{{"1", "Quarter end mill", "6.35", "50.8", "Mill"},
                                                         {"2", "Half drill", "12.7", "76.2", "Mill"}}));

        // Export with the grid's titles, then the same file again changes nothing.
        const QString csv = tmp_.filePath(QStringLiteral("out.csv"));
        // The export's header row uses the grid's titles, beginning with ID, Machine, Tool,
        // Description, Type and Dia.
        r = run({QStringLiteral("tools"), QStringLiteral("export"), ws, csv, QStringLiteral("--library"),
                 QStringLiteral("Tools"), QStringLiteral("--machine"), QStringLiteral("Mill")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QFile out(csv);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY2(out.readLine().startsWith("ID,Machine,Tool,Description,Type,Dia,"), "CSV header: the grid's titles");
        // Importing the exported file with the "--option=value" forms matches both stored rows
        // exactly, so nothing is added or updated.
        r = run({QStringLiteral("tools"), QStringLiteral("import"), ws, csv, QStringLiteral("--library=Tools"),
                 QStringLiteral("--machine=Mill")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QLatin1String("0 added, 0 updated, 2 unchanged, 0 refused")), qPrintable(r.out));

        // A file column the library window left out (remembered as "Dia=") stays out here too.
        library.rows(QStringLiteral("update librarytools set T_DIAMETER = 1"));
        QFile ini(ws + QStringLiteral("/tarnel.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QByteArray settings = ini.readAll();
        ini.close();
        QVERIFY(settings.contains("[Tarnel]"));
        // A CsvColumnsTools entry whose value is "Dia=" is inserted directly under the [Tarnel]
        // header of the workspace's INI file.
        settings.replace("[Tarnel]", "[Tarnel]\nCsvColumnsTools=Dia=");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(settings);
        ini.close();
        // With Dia excluded, the file's diameters are ignored. Both rows count as unchanged and
        // keep the value 1.
        r = run({QStringLiteral("tools"), QStringLiteral("import"), ws, csv, QStringLiteral("--library=Tools"),
                 QStringLiteral("--machine=Mill")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QLatin1String("0 added, 0 updated, 2 unchanged, 0 refused")), qPrintable(r.out));
        QCOMPARE(library.value(QStringLiteral("select count(*) from librarytools where T_DIAMETER = 1")),
                 QStringLiteral("2"));
    }

    // Each row gives tools arguments, the exact exit code and a fragment of the stderr message.
    // Usage errors expect code 2, and a missing workspace expects code 1.
    void toolsUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("no library") << QStringList{"tools", "import", "ws", "a.csv"} << 2 << "--library is required";
        QTest::newRow("unknown library") << QStringList{"tools", "import", "ws", "a.csv", "--library", "Spoons"} << 2
                                         << "unknown library \"Spoons\"";
        QTest::newRow("unknown format") << QStringList{"tools", "import", "ws", "a.xyz", "--library", "Tools"} << 2
                                        << "a.xyz: the format is not known from its extension";
        QTest::newRow("tbl into fixtures") << QStringList{"tools", "import", "ws", "a.tbl", "--library", "Fixtures"}
                                           << 2 << "the Fixtures library takes CSV files only";
        QTest::newRow("bad key") << QStringList{"tools", "import", "ws", "a.csv", "--library", "Tools", "--key", "x"}
                                 << 2 << "unknown key \"x\"";
        QTest::newRow("missing workspace")
            << QStringList{"tools", "import", "/nonexistent/ws", "a.csv", "--library", "Tools"} << 1
            << "The workspace folder /nonexistent/ws does not exist";
    }
    // Both the exit code and the message must match, so a usage error reported with the workspace
    // code, or the reverse, fails.
    void toolsUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        const Run r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
    }
};

// Builds a main that runs the test class with a QCoreApplication, without a GUI. The moc include
// is needed because a class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDbTool)
#include "tst_dbtool.moc"
