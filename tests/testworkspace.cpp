/*
 * Makes database files for window tests from the database tool's schema, then fills or reshapes
 * them with SQL run through the tool's Database class. Every step that can fail ends in fail, so a
 * fixture error stops the whole test program instead of surfacing as a test result.
 */
#include "tests/testworkspace.h"

#include "tools/schema.h"
#include "tools/sqlitedb.h"
#include "tools/workspace.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace TestWorkspace {

namespace {

namespace schema = verodan::schema;

// Aborts instead of throwing or using QTest macros. The [[noreturn]] lets callers go on after a
// null check as if the pointer were set.
[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "test workspace: %s\n", qPrintable(what));
    std::abort();
}

// An empty database file as the database tool writes it: the tables and indexes of
// the schema, no rows.
void build(const QString &file, schema::DatabaseFile which)
{
    try {
        const QFileInfo info(file);
        // The writer is rooted at the file's folder, and buildDatabase receives only the bare file
        // name.
        verodan::dbtool::WorkspaceWriter writer(info.absolutePath(), true, {});
        writer.buildDatabase(info.fileName(), which, {});
        writer.commit();
    } catch (const std::exception &e) {
        fail(QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(e.what())));
    }
}

} // namespace

QString descriptionColumn(const QString &itemTable)
{
    const schema::TableDef *table = schema::findTable(itemTable);
    if (!table)
        fail(QStringLiteral("no item table %1").arg(itemTable));
    return QString::fromLatin1(table->column("T_DESCRIPTION") ? "T_DESCRIPTION" : "T_CHARACTERISTIC");
}

void keepColumns(const QString &file, const QString &table, const QStringList &columns)
{
    const schema::TableDef *def = schema::findTable(table);
    if (!def)
        fail(QStringLiteral("no table %1").arg(table));
    QString sql;
    // Walks the schema's columns, not the file's, and matches names case-insensitively. With
    // columns {"s_id"} and schema columns S_ID and S_NUMBER, S_NUMBER is dropped and S_ID is
    // renamed to s_id. Names in columns that the schema lacks are ignored.
    for (const QString &column : def->columnNames()) {
        const auto kept = std::find_if(columns.begin(), columns.end(), [&column](const QString &c) {
            return c.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (kept == columns.end())
            sql += QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"%2\";").arg(table, column);
        else if (*kept != column)
            sql += QStringLiteral("ALTER TABLE \"%1\" RENAME COLUMN \"%2\" TO \"%3\";").arg(table, column, *kept);
    }
    // All statements go in one call; when every column is kept with its own spelling, sql is
    // empty.
    exec(file, sql);
}

void exec(const QString &file, const QString &sql)
{
    try {
        verodan::dbtool::Database db(file);
        db.exec(sql);
        db.close();
    } catch (const std::exception &e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
}

void createPlan(const QString &file)
{
    build(file, schema::DatabaseFile::Plan);
}

void createSettings(const QString &file)
{
    build(file, schema::DatabaseFile::Settings);
}

void createLibrary(const QString &file)
{
    build(file, schema::DatabaseFile::Library);
}

void createGageControl(const QString &file)
{
    // Made by hand: the file belongs to a calibration system, and the program reads
    // whatever gagemaster table it finds there. Three columns of its own are enough.
    exec(file, QStringLiteral("CREATE TABLE gagemaster(Gage_ID INTEGER PRIMARY KEY, "
                              "t_machine TEXT COLLATE NOCASE, description TEXT COLLATE NOCASE);"
                              "INSERT INTO gagemaster VALUES(7, 'LATHE', 'Bore gage')"));
}

// Each bit is tested on its own; for example Plan | Library (5) writes the plan and library files
// but not settings.
void create(const QString &folder, int databases)
{
    if (databases & Plan)
        createPlan(folder + QLatin1String(schema::PlanFileName));
    if (databases & Settings)
        createSettings(folder + QLatin1String(schema::SettingsFileName));
    if (databases & Library)
        createLibrary(folder + QLatin1String(schema::LibraryFileName));
}

void addOperations(const QString &planFile, int count, int itemsPerOperation)
{
    // Wraps all the inserts in one transaction between BEGIN and COMMIT.
    QString sql = QStringLiteral("BEGIN;");
    for (int op = 1; op <= count; ++op) {
        // For op 7 this gives P_ID 7 and part number 'PN-0007' (zero-padded to width 4). The
        // operation '10' and machine 'LATHE' are the same in every row.
        sql += QStringLiteral("INSERT INTO programs(P_ID, P_PART_NUMBER, P_OPERATION, T_MACHINE) "
                              "VALUES(%1, 'PN-%2', '10', 'LATHE');")
                   .arg(op)
                   .arg(op, 4, 10, QLatin1Char('0'));
        for (const schema::ItemKind &kind : schema::itemKinds()) {
            const QLatin1String table(kind.itemTable);
            const bool tools = table == QLatin1String("Tools");
            for (int n = 1; n <= itemsPerOperation; ++n) {
                // The first arg fills %1 (both occurrences), %2 and %3; the later args fill %4, %5
                // and %6 in turn. For Tools, op 2, n 3 this gives INSERT INTO Tools(S_ID,
                // S_NUMBER, T_USE_LINK, T_NUMBER, T_DESCRIPTION) VALUES(2, 3, 0, 'T3', 'Tools
                // 2.3'), with the description column coming from descriptionColumn.
                sql += QStringLiteral("INSERT INTO %1(S_ID, S_NUMBER, T_USE_LINK, %2%3) "
                                      "VALUES(%4, %5, 0, %6'%1 %4.%5');")
                           .arg(table, tools ? QStringLiteral("T_NUMBER, ") : QString(), descriptionColumn(table))
                           .arg(op)
                           .arg(n)
                           .arg(tools ? QStringLiteral("'T%1', ").arg(n) : QString());
            }
        }
    }
    sql += QStringLiteral("COMMIT;");
    exec(planFile, sql);
}

void writeIni(const QString &folder, const QString &text)
{
    // Truncate replaces any earlier content, and the text is written as UTF-8. The QFile closes
    // the file when it goes out of scope.
    QFile file(folder + QLatin1String(schema::IniFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    file.write(text.toUtf8());
}

} // namespace TestWorkspace
