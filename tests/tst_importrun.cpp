// The import end to end, with the program's own tables: the demo workspace is
// written as Jet files (what an old installation holds), imported with the built
// verodan-db (VERODAN_DB_TOOL), and the program is started on the result. It must
// hold and show what the program shows on the demo workspace itself.

#include "app/mainform.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "grid/dbgrid.h"

#include "tests/jetwriter.h"
#include "tests/programfixture.h"
#include "tools/demodata.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <sqlite3.h>

namespace {

QList<QStringList> query(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(file));
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    QList<QStringList> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        rows << row;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

QStringList tablesOf(const QString &file)
{
    QStringList names;
    for (const QStringList &r : query(file, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                           "name NOT LIKE 'sqlite%' ORDER BY name")))
        names << r[0];
    return names;
}

// A SQLite file of the program, as the old engine would have held it.
jetwriter::Table jetTable(const QString &file, const QString &name)
{
    using namespace jetwriter;
    Table t;
    t.name = name;
    const QList<QStringList> info =
        query(file, QStringLiteral("SELECT name, upper(type), pk FROM pragma_table_info('%1')").arg(name));
    const QString create =
        query(file, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(name)).value(0).value(0);
    std::vector<QString> kinds;
    QStringList select;
    for (const QStringList &c : info) {
        Column col{c[0], Type::Text};
        const QString &type = c[1];
        if (type.startsWith(QLatin1String("MEMO")))
            col.type = Type::Memo;
        else if (type == QLatin1String("INTEGER"))
            col.type = Type::Long;
        else if (type == QLatin1String("REAL"))
            col.type = Type::Double;
        else if (type == QLatin1String("FLOAT4"))
            col.type = Type::Single;
        else if (type == QLatin1String("BOOLEAN"))
            col.type = Type::Boolean;
        else if (type == QLatin1String("DATETIME"))
            col.type = Type::DateTime;
        else if (type == QLatin1String("BLOB"))
            col.type = Type::Ole;
        if (c[2] == QLatin1String("1")) {
            t.primaryKey << c[0];
            col.autoNumber = create.contains(QLatin1String("AUTOINCREMENT")) && col.type == Type::Long;
        }
        t.columns.push_back(col);
        select << QStringLiteral("quote(\"%1\")").arg(c[0]);
    }
    const QString seq =
        query(file, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(name)).value(0).value(0);
    if (!seq.isEmpty())
        t.lastAutoNumber = seq.toLongLong();
    for (const QStringList &r :
         query(file, QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(select.join(QLatin1Char(',')), name))) {
        Row row;
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const QString &v = r[int(i)];
            if (v == QLatin1String("NULL")) {
                row.cells.push_back(std::monostate{});
                continue;
            }
            const QString text = v.startsWith(QLatin1Char('\''))
                                     ? v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"))
                                     : v;
            switch (t.columns[i].type) {
            case Type::Boolean: row.cells.push_back(text != QLatin1String("0")); break;
            case Type::Long: row.cells.push_back(text.toLongLong()); break;
            case Type::Single:
            case Type::Double: row.cells.push_back(text.toDouble()); break;
            case Type::DateTime: {
                const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                if (!dt.isValid()) // the demo keeps dates in the program's form
                    qFatal("not a date: %s", qPrintable(text));
                row.cells.push_back(double(QDate(1899, 12, 30).daysTo(dt.date()))
                                    + dt.time().msecsSinceStartOfDay() / 86400000.0);
                break;
            }
            case Type::Ole: row.cells.push_back(QByteArray::fromHex(text.mid(2, text.size() - 3).toLatin1())); break;
            default:
                if (text.size() > 255)
                    t.columns[i].type = Type::Memo;
                row.cells.push_back(text);
            }
        }
        t.rows.push_back(row);
    }
    return t;
}

QString windowName(QWidget *w)
{
    QWidget *top = w->window();
    return top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className()) : top->objectName();
}

// What the program shows: every grid's titles and cells, the stored-query lists, and
// the rows behind the library and router windows.
std::map<QString, QStringList> shown()
{
    std::map<QString, QStringList> out;
    for (const char *name : {"ToolQuery", "FixtureQuery", "GageQuery", "ProcessQuery", "ControlQuery", "SetupQuery",
                             "InspectionQuery", "RouterQuery", "RouterItemsQuery", "MachineTable"}) {
        Dataset *d = DataModule1->dataset(QLatin1String(name));
        QStringList cells;
        if (d && d->isOpen()) {
            cells = d->fieldNames();
            for (int r = 0; r < d->recordCount(); ++r)
                for (int f = 0; f < d->fieldCount(); ++f)
                    cells << d->textAt(r, f);
        }
        out[QLatin1String(name)] = cells;
    }
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *grid = qobject_cast<DBGrid *>(w)) {
            QStringList cells;
            QAbstractItemModel *m = grid->model();
            for (int c = 0; m && c < m->columnCount(); ++c)
                cells << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; m && r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    cells << m->index(r, c).data().toString();
            out[windowName(grid) + QLatin1Char('/') + grid->objectName()] = cells;
        } else if (auto *combo = qobject_cast<QComboBox *>(w);
                   combo && combo->objectName().contains(QLatin1String("SQLComboBox"))) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            out[windowName(combo) + QLatin1Char('/') + combo->objectName()] = items;
        }
    }
    return out;
}

// Starts the program and goes through the operation list as a user does: a click on
// the fourth operation, whose items the tabs then show.
std::map<QString, QStringList> startAndLook(TestProgram &program)
{
    if (!runStartup())
        return {};
    MainForm->show();
    if (!QTest::qWaitForWindowExposed(MainForm))
        return {};
    auto *grid = MainForm->findChild<DBGrid *>(QStringLiteral("Grid1"));
    if (!grid)
        return {};
    const QRect cell = grid->visualRect(grid->model()->index(3, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    std::map<QString, QStringList> seen = shown();
    seen[QStringLiteral("prompts")] = program.prompts.texts();
    return seen;
}

} // namespace

class ImportRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        tool_ = qEnvironmentVariable("VERODAN_DB_TOOL");
        QVERIFY2(QFileInfo(tool_).isExecutable(), "VERODAN_DB_TOOL must name the built verodan-db");
        QVERIFY(demo_.isValid() && old_.isValid());
        verodan::dbtool::createDemoWorkspace(demo_.path(), true);
        // The old installation: every database of the demo as a Jet file, and its
        // tarnel.ini naming the old folder.
        for (const QString &file : QDir(demo_.path()).entryList({QStringLiteral("*.mdb")})) {
            jetwriter::Database jet;
            for (const QString &table : tablesOf(demo_.filePath(file)))
                jet.tables.push_back(jetTable(demo_.filePath(file), table));
            QVERIFY(jetwriter::writeFile(old_.filePath(file), jet));
            files_ << file;
        }
        QFile ini(demo_.filePath(QStringLiteral("tarnel.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QByteArray text = ini.readAll();
        text.replace(QFile::encodeName(demo_.path()), QFile::encodeName(old_.path()));
        text.replace("DatabasePath=\n", "DatabasePath=" + QFile::encodeName(old_.path()) + "/\n");
        QFile oldIni(old_.filePath(QStringLiteral("tarnel.ini")));
        QVERIFY(oldIni.open(QIODevice::WriteOnly));
        oldIni.write(text);
    }

    void importedFilesHoldTheWorkspace();
    void programShowsWhatTheOldInstallationHeld();
    void programNamesTheImportWhenItFindsJetFiles();

private:
    bool import(const QString &newDir, QString *out = nullptr) const
    {
        QProcess p;
        p.start(tool_, {QStringLiteral("import"), old_.path(), newDir, QStringLiteral("--force")});
        if (!p.waitForFinished(120000))
            return false;
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString tool_;
    QTemporaryDir demo_, old_;
    QStringList files_;
};

// Every table, column, declared type, value, index and counter of the demo comes back.
void ImportRunTest::importedFilesHoldTheWorkspace()
{
    QTemporaryDir fresh;
    QString out;
    QVERIFY2(import(fresh.path(), &out), qPrintable(out));
    QStringList files = files_;
    files.sort(Qt::CaseInsensitive);
    QCOMPARE(files, (QStringList{"GageControl.mdb", "ProcessLibrary.mdb", "settings.mdb", "Verodan.mdb"}));
    for (const QString &file : files_) {
        const QString before = demo_.filePath(file), after = fresh.filePath(file);
        QCOMPARE(tablesOf(after), tablesOf(before));
        for (const QString &table : tablesOf(before)) {
            const QString columns = QStringLiteral("SELECT name, type, pk FROM pragma_table_info('%1')").arg(table);
            QCOMPARE(query(after, columns), query(before, columns));
            QStringList quoted;
            for (const QStringList &c : query(before, columns))
                quoted << QStringLiteral("quote(\"%1\")").arg(c[0]);
            const QString rows =
                QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(quoted.join(QLatin1Char(',')), table);
            QCOMPARE(query(after, rows), query(before, rows));
        }
        const QString indexes = QStringLiteral(
            "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
        QCOMPARE(query(after, indexes), query(before, indexes));
        const QString counters = QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name");
        QCOMPARE(query(after, counters), query(before, counters));
    }
    // The gage-control file named in the old folder is the imported one now.
    QFile ini(fresh.filePath(QStringLiteral("tarnel.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(text.contains("GageControlDatabase=" + QFile::encodeName(fresh.path()) + "/GageControl.mdb\n"));
    QVERIFY(text.contains("DatabasePath=" + QFile::encodeName(fresh.path()) + "/\n"));
}

// The program on the imported folder shows the operations, the items of the one the
// user clicks, the libraries, routers, grid layouts and stored queries exactly as on
// the demo workspace itself.
void ImportRunTest::programShowsWhatTheOldInstallationHeld()
{
    std::map<QString, QStringList> original, imported;
    {
        TestProgram program;
        for (const QString &f : QDir(demo_.path()).entryList(QDir::Files))
            QVERIFY(QFile::copy(demo_.filePath(f), program.home() + f));
        // The demo's tarnel.ini names its own folder for the gage-control file.
        QFile ini(program.home() + QStringLiteral("tarnel.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QByteArray text = ini.readAll();
        ini.close();
        text.replace(QFile::encodeName(demo_.path()), QFile::encodeName(QDir::cleanPath(program.home())));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(text);
        ini.close();
        original = startAndLook(program);
    }
    {
        TestProgram program;
        QString out;
        QVERIFY2(import(program.home(), &out), qPrintable(out));
        imported = startAndLook(program);
        // The clicked operation's tools are on the Tools tab.
        QCOMPARE(DataModule1->ProgQuery.position(), 3);
        const QString id = DataModule1->ProgQuery.text(QStringLiteral("P_ID"));
        const int tools = query(program.home() + QStringLiteral("Verodan.mdb"),
                                QStringLiteral("SELECT count(*) FROM Tools WHERE S_ID = %1").arg(id))[0][0]
                              .toInt();
        QVERIFY(tools > 0);
        auto *toolsGrid = MainForm->findChild<DBGrid *>(QStringLiteral("TabGrid5"));
        QVERIFY(toolsGrid);
        QCOMPARE(toolsGrid->model()->rowCount(), tools);
    }
    QCOMPARE(imported[QStringLiteral("prompts")], QStringList());
    QCOMPARE(imported.size(), original.size());
    QVERIFY(imported.size() > 10);
    for (const auto &[name, cells] : original) {
        QVERIFY2(imported.count(name), qPrintable(name));
        QCOMPARE(imported[name], cells);
    }
    // Forty operations with their columns, and stored queries in the main list.
    const QStringList operations = imported[QStringLiteral("MainForm/Grid1")];
    QVERIFY(operations.contains(QStringLiteral("Part Number")));
    QVERIFY(operations.size() > 40 * 5);
    QVERIFY(!imported[QStringLiteral("MainForm/SQLComboBox")].isEmpty());
    // Libraries and routers hold rows (titles and at least a few rows of values).
    for (const char *rows : {"ToolQuery", "ProcessQuery", "RouterQuery"})
        QVERIFY2(imported[QLatin1String(rows)].size() > 40, rows);
}

// Jet files where the program expects its databases: it says what they are and
// names the command that converts them.
void ImportRunTest::programNamesTheImportWhenItFindsJetFiles()
{
    TestProgram program;
    for (const QString &f : files_)
        QVERIFY(QFile::copy(old_.filePath(f), program.home() + f));
    QVERIFY(runStartup());
    const QStringList texts = program.prompts.texts();
    QVERIFY(!texts.isEmpty());
    QVERIFY2(texts.first().contains(QLatin1String("verodan-db import")), qPrintable(texts.first()));
    QVERIFY(texts.first().contains(program.home() + QStringLiteral("Verodan.mdb")));
    QVERIFY(!texts.join(QLatin1Char('\n')).contains(QLatin1String("file is not a database")));
}

QTEST_MAIN(ImportRunTest)
#include "tst_importrun.moc"
