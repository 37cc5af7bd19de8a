#pragma once
// Import planning over a library table: what each row of a tool data file would do
// (added, updated, unchanged, refused and why), then the whole plan written in one
// transaction. Also what an export reads, and where a workspace keeps its libraries.

#include "data/exchange/toolformats.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

class SqlConnection;

namespace ToolExchange {

// A library table's columns, as the planner needs them.
struct LibraryTable {
    QString table;
    QStringList columns;          // in table order, the key first
    QHash<QString, bool> numeric; // upper-case name -> integer or real column
    QString key;                  // s_counter
    bool hasColumn(const QString &column) const;
    QString spelling(const QString &column) const; // the table's own spelling, "" when absent
    bool isNumeric(const QString &column) const { return numeric.value(column.toUpper()); }
};
LibraryTable describeTable(SqlConnection &library, const QString &table);

// How file rows find the library rows they update.
enum class MatchKey { Number, VendorProduct, Description };
// "number", "vendor" (vendor + product id), "description".
std::optional<MatchKey> matchKeyFromName(const QString &name);
QString matchKeyName(MatchKey key);
// The table's columns that make the key; throws VerodanError when it lacks one.
QStringList keyColumns(const LibraryTable &table, MatchKey key);

enum class Action { Added, Updated, Unchanged, Refused };
QString actionName(Action action);

struct PlannedRow {
    QString where;
    Action action = Action::Refused;
    QString reason;                           // refused: why
    qint64 target = -1;                       // updated / unchanged: the library row's key
    QVector<QPair<QString, QVariant>> values; // what is written (added: all, updated: the changed columns)
    QStringList changed;                      // updated: the columns that change
};

struct ImportPlan {
    QString table;
    QString machine;
    QVector<PlannedRow> rows;
    QStringList notes;
    int count(Action action) const;
    bool hasRefused() const { return count(Action::Refused) > 0; }
    // "3 added, 1 updated, 0 unchanged, 1 refused"
    QString summary() const;
    // One line per row, "line 4: updated (T_DIAMETER, T_LENGTH)", for the preview.
    QStringList details() const;
};

// Plans the import of read rows into table. Rows compare with the library rows of
// machine (all rows when empty); new rows take machine as their t_machine. Empty
// values in the file leave the library's value alone.
ImportPlan planImport(SqlConnection &library, const QString &table, const ReadResult &read, MatchKey key,
                      const QString &machine);

// Writes the plan in one transaction: all of it, or nothing when an error stops it.
// A plan with refused rows is written only when validRowsOnly (the refused rows are
// then left out); otherwise VerodanError. Returns the number of rows written.
int applyImport(SqlConnection &library, const ImportPlan &plan, bool validRowsOnly);

// Rows of table for export: columns (all but the key when empty) of the rows of
// machine (all when empty), in key order.
ExportRows readLibraryRows(SqlConnection &library, const QString &table, const QString &machine,
                           const QVector<QPair<QString, QString>> &columns = {});
// The same rows as CSV text (as writeCsv writes them), made straight from the
// statement's UTF-8 values: an export of the whole library holds no per-value strings.
QByteArray exportCsv(SqlConnection &library, const QString &table, const QString &machine,
                     const QVector<QPair<QString, QString>> &columns = {}, int *rowCount = nullptr);

// The seven libraries by the names the command line takes ("Tools", "Fixtures",
// "Gages", "Process", "Control", "Inspection", "Setup").
struct LibraryName {
    QString name;
    QString table;    // default table
    QString tableKey; // tarnel.ini key that may name another table
    QString layout;   // settings table with the grid's titles
};
std::optional<LibraryName> libraryByName(const QString &name);
QStringList libraryNames();

// The value of key in section "Tarnel" of a tarnel.ini file; nothing when absent.
std::optional<QString> iniValue(const QString &iniFile, const QString &key);

// The grid's (column, title) pairs of a library, from the settings database's layout
// table (rows shown with a title, in their order).
QVector<QPair<QString, QString>> gridTitles(SqlConnection &settings, const QString &layoutTable);

} // namespace ToolExchange
