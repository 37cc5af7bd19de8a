#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>
#include <functional>

class Dataset;
class SqlConnection;

// Pushing edited library rows into the item rows that were taken from them and still
// follow them, and the list of operations that touched. Plain functions over datasets
// and the plan connection: the library windows and the update list call them.
namespace Propagation {

// What one run (Update Item or Update All) found: the operation list and its counters.
struct UpdateRun {
    QStringList lines;
    QSet<QString> listed; // lines of the operation forms already in the list
    qint32 found = 0;     // item rows linking the library row, followed or not
    qint32 changed = 0;   // followed rows with an operation in which a value changed
    qint32 unique = 0;    // operation lines added
    // The operations looked up so far, by S_ID text.
    struct Operation {
        QString key, part, operation;
        bool listed[2] = {false, false}; // its line without and with a change was added or found
    };
    QHash<QString, Operation> operations;

    // Adds an operation line unless the list already holds exactly that text.
    void addOperationLine(const QString &line);
};

// The run of the process, shown by the update list.
UpdateRun &currentRun();

// "PN-10", "(PN-10)" when nothing changed; "P_ID=7" / "(P_ID=7)" without a part number.
QString operationLine(const QString &partNumber, const QString &operation, const QString &operationKey, bool changed);
// "(Bad S_ID in ToolTable S_COUNTER=12)".
QString badOwnerLine(const QString &itemDatasetName, const QString &counter);

// Empties the list and the counters and the plan table "changed".
void ResetUpdateList(UpdateRun &run, SqlConnection &plan);

// Pushes the library dataset's current row into every item row of update's table whose
// T_LINK equals the row's linkField value (s_counter, or Gage_ID under gage control).
// A followed row (T_USE_LINK) takes every non-empty library value whose column it has
// by name, from its third column on, never the library's key, where its own text
// differs; its operation goes into "changed" and the list. Rows are found through the
// T_LINK index. A database error ends the call; the rows posted before it stay.
void PropagateLibraryRow(Dataset &update, Dataset &library, const QString &linkField, const QString &itemDatasetName,
                         UpdateRun &run);

// Update All's loop over the library dataset's rows, from its first. Before each row
// between(done, total) runs; when it answers false the loop stops at once. True when
// every row was done.
bool PropagateAllRows(Dataset &update, Dataset &library, const QString &linkField, const QString &itemDatasetName,
                      UpdateRun &run, const std::function<bool(int done, int total)> &between);

// The lines ShowUpdateSummary adds at the end of the list.
QStringList summaryLines(const UpdateRun &run);

// The lines of a printed list page by page: at most linesPerPage a page.
QVector<QStringList> listPages(const QStringList &lines, int linesPerPage = 45);

// One row of the where-used list: an item row linking a library row and its operation.
struct LinkedItem {
    qint64 operationKey = 0; // 0: the item row belongs to no operation
    qint64 itemKey = 0;      // S_COUNTER of the item row
    QString partNumber;
    QString operation;
    QString machine;
    QString itemNumber;
    bool followed = false;
};

// The item rows of itemTable whose T_LINK is link, with their operations, ordered by
// part number, operation and item number. Read through the T_LINK index.
QVector<LinkedItem> whereUsed(SqlConnection &plan, const QString &itemTable, qint64 link);

} // namespace Propagation
