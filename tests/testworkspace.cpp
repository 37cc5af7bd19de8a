#include "tests/testworkspace.h"

#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace TestWorkspace {

namespace {

const char *const ItemTables[] = {"Tools", "Fixtures", "Gages", "Process", "Control", "Setup", "Inspection"};
const char *const LibraryTables[] = {"librarytools",   "libraryfixtures", "librarygages",
                                     "libraryprocess", "librarycontrol",  "libraryinspection",
                                     "librarysetup"};
const char *const LayoutTables[] = {"grid1",           "grid2",              "FixtureGrid",
                                    "GagesGrid",       "ProcessGrid",        "InspectionGrid",
                                    "ControlGrid",     "SetupGrid",          "RouterGrid",
                                    "RouterItemsGrid", "ToolLibraryGrid",    "FixtureLibraryGrid",
                                    "GageLibraryGrid", "ProcessLibraryGrid", "InspectionLibraryGrid",
                                    "ControlLibraryGrid", "SetupLibraryGrid"};

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "test workspace: %s\n", qPrintable(what));
    std::abort();
}

} // namespace

void exec(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot open %1").arg(file));
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        sqlite3_close(db);
        fail(QStringLiteral("%1: %2").arg(file, message));
    }
    sqlite3_close(db);
}

void createPlan(const QString &file)
{
    QStringList sql;
    sql << QStringLiteral("CREATE TABLE programs(P_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "P_PART_NUMBER TEXT COLLATE NOCASE, P_OPERATION TEXT COLLATE NOCASE, "
                          "T_MACHINE TEXT COLLATE NOCASE, p_report TEXT COLLATE NOCASE)");
    for (const char *t : ItemTables) {
        const bool tools = QLatin1String(t) == QLatin1String("Tools");
        sql << QStringLiteral("CREATE TABLE %1(S_COUNTER INTEGER PRIMARY KEY AUTOINCREMENT, S_ID INTEGER, "
                              "S_NUMBER REAL, T_LINK INTEGER, T_USE_LINK BOOLEAN, %2"
                              "T_DESCRIPTION TEXT COLLATE NOCASE)")
                   .arg(QLatin1String(t), tools ? QStringLiteral("T_NUMBER TEXT COLLATE NOCASE, ") : QString());
        sql << QStringLiteral("CREATE INDEX %1_link ON %1(S_ID, S_NUMBER)").arg(QLatin1String(t));
    }
    sql << QStringLiteral("CREATE TABLE Machines(T_MACHINE TEXT COLLATE NOCASE)")
        << QStringLiteral("CREATE TABLE routerheading(router_id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "routernumber TEXT COLLATE NOCASE, partnumber TEXT COLLATE NOCASE)")
        << QStringLiteral("CREATE TABLE RouterOpLink(OpLink_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "Router_ID INTEGER, P_ID INTEGER, SeqOrder REAL)")
        << QStringLiteral("CREATE TABLE changed(p_id INTEGER)");
    exec(file, sql.join(QStringLiteral(";\n")));
}

void createSettings(const QString &file)
{
    QStringList sql;
    for (const char *t : LayoutTables)
        sql << QStringLiteral("CREATE TABLE %1(ID INTEGER PRIMARY KEY AUTOINCREMENT, show BOOLEAN, "
                              "\"order\" REAL, width INTEGER, heading TEXT COLLATE NOCASE, "
                              "field TEXT COLLATE NOCASE, read_only BOOLEAN)")
                   .arg(QLatin1String(t));
    sql << QStringLiteral("CREATE TABLE picklist(ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "fieldname TEXT COLLATE NOCASE, item TEXT COLLATE NOCASE)")
        << QStringLiteral("CREATE TABLE SQLTable(SQL_ID INTEGER PRIMARY KEY AUTOINCREMENT, \"Group\" INTEGER, "
                          "Title TEXT COLLATE NOCASE, SQLStatement MEMO)")
        << QStringLiteral("CREATE TABLE Reports(ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "PACKAGE TEXT COLLATE NOCASE, REPORTS_MEMO MEMO)");
    exec(file, sql.join(QStringLiteral(";\n")));
}

void createLibrary(const QString &file)
{
    QStringList sql;
    for (const char *t : LibraryTables)
        sql << QStringLiteral("CREATE TABLE %1(s_counter INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "t_machine TEXT COLLATE NOCASE, t_description TEXT COLLATE NOCASE)")
                   .arg(QLatin1String(t));
    sql << QStringLiteral("CREATE TABLE gagemaster(Gage_ID INTEGER PRIMARY KEY, "
                          "t_machine TEXT COLLATE NOCASE, description TEXT COLLATE NOCASE)");
    exec(file, sql.join(QStringLiteral(";\n")));
}

void createGageControl(const QString &file)
{
    exec(file, QStringLiteral("CREATE TABLE gagemaster(Gage_ID INTEGER PRIMARY KEY, "
                              "t_machine TEXT COLLATE NOCASE, description TEXT COLLATE NOCASE);"
                              "INSERT INTO gagemaster VALUES(7, 'LATHE', 'Bore gage')"));
}

void create(const QString &folder, int databases)
{
    if (databases & Plan)
        createPlan(folder + QStringLiteral("Verodan.mdb"));
    if (databases & Settings)
        createSettings(folder + QStringLiteral("settings.mdb"));
    if (databases & Library)
        createLibrary(folder + QStringLiteral("ProcessLibrary.mdb"));
}

void addOperations(const QString &planFile, int count, int itemsPerOperation)
{
    QString sql = QStringLiteral("BEGIN;");
    for (int op = 1; op <= count; ++op) {
        sql += QStringLiteral("INSERT INTO programs(P_ID, P_PART_NUMBER, P_OPERATION, T_MACHINE) "
                              "VALUES(%1, 'PN-%2', '10', 'LATHE');")
                   .arg(op)
                   .arg(op, 4, 10, QLatin1Char('0'));
        for (const char *t : ItemTables) {
            const bool tools = QLatin1String(t) == QLatin1String("Tools");
            for (int n = 1; n <= itemsPerOperation; ++n) {
                sql += QStringLiteral("INSERT INTO %1(S_ID, S_NUMBER, T_USE_LINK, %2T_DESCRIPTION) "
                                      "VALUES(%3, %4, 0, %5'%1 %3.%4');")
                           .arg(QLatin1String(t), tools ? QStringLiteral("T_NUMBER, ") : QString())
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
    QFile file(folder + QStringLiteral("tarnel.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    file.write(text.toUtf8());
}

} // namespace TestWorkspace
