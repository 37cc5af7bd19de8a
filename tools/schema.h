#pragma once
// The table definitions of every database file a Verodan workspace holds, kept as
// plain data so the database tool, the tests and the benchmarks build and check the
// same schema. Column order is significant: the program relies on positions (the
// generated key first, the owning operation second in item tables, P_PART_NUMBER
// second in `programs`), and copies rows by position.

#include <QString>
#include <QStringList>
#include <vector>

namespace verodan::schema {

// File names of a workspace. The ".mdb" names are kept from the old installations;
// the files are SQLite 3 databases.
inline constexpr const char *PlanFileName = "Verodan.mdb";
inline constexpr const char *SettingsFileName = "settings.mdb";
inline constexpr const char *LibraryFileName = "ProcessLibrary.mdb";
inline constexpr const char *GageControlFileName = "GageControl.mdb";
inline constexpr const char *IniFileName = "tarnel.ini";

enum class DatabaseFile { Plan, Settings, Library, GageControl };

// Declared column types. The data layer derives field types from the declared
// type name, so these names are part of the file format:
// BOOLEAN -> boolean (0/1), INTEGER -> integer, REAL -> float, FLOAT4 -> float of
// single precision (shown to 7 digits), TEXT -> text, MEMO -> long text,
// DATETIME -> date-time ("yyyy-MM-dd hh:mm:ss"), BLOB -> binary.
enum class ColumnType { Key, Integer, Real, Single, Boolean, Text, Memo, DateTime, Blob };

// The column definition as written into CREATE TABLE. Text columns compare without
// regard to letter case, as the old engine did.
const char *declaredType(ColumnType type);

struct ColumnDef {
    const char *name;
    ColumnType type;
    // Default grid title and width; an empty heading keeps the column out of the
    // layouts written into a new settings database.
    const char *heading = "";
    int width = 0;
};

struct TableDef {
    const char *name;
    DatabaseFile file;
    std::vector<ColumnDef> columns;

    QStringList columnNames() const;
    const ColumnDef *column(const char *columnName) const; // case-insensitive
};

struct IndexDef {
    const char *name;
    const char *table;
    const char *columns; // comma separated, in index order
};

// One kind of operation item: its plan table, library table and grid layouts.
// Listed in the order of the main window's tabs.
struct ItemKind {
    const char *tabName;       // default tab caption
    const char *itemTable;     // plan database
    const char *libraryTable;  // library database
    const char *gridLayout;    // settings: layout of the tab grid
    const char *libraryLayout; // settings: layout of the library window grid
};

// The columns every item table starts with, in this order.
inline constexpr const char *ItemKeyColumns[] = {"S_COUNTER", "S_ID", "S_NUMBER", "T_LINK", "T_USE_LINK"};
inline constexpr int ItemKeyColumnCount = 5;

const std::vector<TableDef> &tables();
const std::vector<IndexDef> &indexes();
const std::vector<ItemKind> &itemKinds();

// Tables of one database file, in creation order.
std::vector<const TableDef *> tablesOf(DatabaseFile file);
std::vector<const IndexDef *> indexesOf(DatabaseFile file);
const TableDef *findTable(const QString &name); // case-insensitive

// The data columns of an item kind: the columns after the five item key columns.
// The library table of the kind carries exactly these after s_counter and t_machine,
// so transfer and propagation match them by name.
std::vector<ColumnDef> itemDataColumns(const ItemKind &kind);

QString createTableSql(const TableDef &table);
QString createIndexSql(const IndexDef &index);

// The seventeen grid layout tables of the settings database and the table whose
// columns each one lays out by default (RouterItemsGrid lays out the router's
// join of programs and RouterOpLink).
struct LayoutDef {
    const char *layoutTable;
    const char *dataTable;
};
const std::vector<LayoutDef> &layoutTables();

} // namespace verodan::schema
