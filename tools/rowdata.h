#pragma once
// Row content shared by the demo and the generated workspaces: machines and
// library rows of every item kind. Item rows taken from a library carry the
// library row's values, so both commands build library rows here and copy them.

#include "tools/schema.h"
#include "tools/sqlitedb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace verodan::dbtool {

// One value ready for binding; text is kept as UTF-8 so rows copied many times
// (millions in a generated workspace) bind without conversions.
struct Cell {
    enum Kind { Null, Int, Real, Text } kind = Null;
    qint64 i = 0;
    double d = 0;
    QByteArray text;

    static Cell fromVariant(const QVariant &v, schema::ColumnType type);
};
using Row = std::vector<Cell>;

// Binds cells to parameters firstIndex, firstIndex + 1 ... Text is bound without
// copying: the row must outlive the statement's next step.
void bindRow(Statement &stmt, int firstIndex, const Row &row);

// "INSERT INTO table (c1, c2 ...) VALUES (?, ? ...)"
Statement prepareInsert(Database &db, const QString &table, const QStringList &columns);

struct MachineInfo {
    const char *name;
    const char *description;
    const char *type;
    const char *control;
    int axes;
    int maxRpm;
    double travelX, travelY, travelZ;
    const char *location;
    bool lathe;
};
const std::vector<MachineInfo> &machineCatalog();
QStringList machineNames(int count);
// Rows of `Machines` for the first count machines of the catalog.
void insertMachines(Database &db, int count, const QString &pictureFile = {});

// Data columns of item kind `kind` (the order of schema::itemDataColumns) for the
// index-th library row of that kind on machine; pictureFile fills the picture
// column when not empty.
Row libraryRow(const schema::ItemKind &kind, int index, const MachineInfo &machine, const QString &pictureFile);

// Column names of a library table's insert: t_machine and the data columns.
QStringList libraryInsertColumns(const schema::ItemKind &kind);
// Column names of an item table's insert: S_ID, S_NUMBER, T_LINK, T_USE_LINK and
// the data columns.
QStringList itemInsertColumns(const schema::ItemKind &kind);
int dataColumnIndex(const schema::ItemKind &kind, const char *column); // -1 when absent

} // namespace verodan::dbtool
