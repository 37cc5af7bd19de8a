#pragma once
#include <QString>

// Database files for tests of the windows, made from the schema the database tool
// writes (tables and indexes, no rows); the tests add the rows they need.
namespace TestWorkspace {

enum Databases { Plan = 1, Settings = 2, Library = 4, All = Plan | Settings | Library };

// Runs one or more statements on a database file, creating the file when absent.
// Aborts the test program on an error (a broken fixture is not a test result).
void exec(const QString &file, const QString &sql);

void createPlan(const QString &file);
void createSettings(const QString &file);
void createLibrary(const QString &file);
// A gage-control database with table gagemaster.
void createGageControl(const QString &file);

// Writes the chosen databases under their usual names into folder (which ends with
// a separator).
void create(const QString &folder, int databases = All);

// Operations 1 .. count ("PN-0001" ...), each with itemsPerOperation rows in every
// item table ("Tools" rows numbered "T1" ...).
void addOperations(const QString &planFile, int count, int itemsPerOperation);

// The column the rows of an item table are described in: T_DESCRIPTION, or
// T_CHARACTERISTIC in Control.
QString descriptionColumn(const QString &itemTable);

// Drops every column of table but these and spells the kept ones as given, for a
// test that lists all columns of a table. Indexed columns must be among them.
void keepColumns(const QString &file, const QString &table, const QStringList &columns);

// Replaces the folder's configuration file with text.
void writeIni(const QString &folder, const QString &text);

} // namespace TestWorkspace
