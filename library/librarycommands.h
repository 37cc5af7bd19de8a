#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "data/verodantypes.h"

class Dataset;

// What the library windows do with library rows and item rows: transfer into the
// current operation (Insert, Replace), the jump from an item to its library row, and
// duplicating a library row. Each works on datasets and their current rows; the
// windows find the datasets and call these.
namespace LibraryCommands {

// A library field copied into an item field of the same name.
struct ColumnPair {
    int library = -1;
    int item = -1;
    bool operator==(const ColumnPair &) const = default;
};

// Library fields first .. last (0-based positions, last -1: to the end) whose name the
// items also have, compared without regard to case, in library order. The library's
// first field (its key) is never copied, nor into the item columns a transfer sets
// itself (S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK): a library column of such a
// name would overwrite the item's link data.
QVector<ColumnPair> copiedColumns(const Dataset &library, const Dataset &items, int first = 1, int last = -1);

// Rows inserted by one Insert are numbered in thousandths above the row they follow,
// the k-th one base + 0.001 * k(k+1)/2 (4.001, 4.003, 4.006 ...). That keeps below
// base + 1 for this many rows; a longer insert renumbers the list whole afterwards.
inline constexpr int ThousandthsRows = 44;
double insertedNumber(double base, int k);

// InsertLibraryItems: the library rows at positions (ascending) become new item rows
// of the current operation, below the item row that is current, in library order.
// Each gets S_ID = the operation, T_LINK = the library row's linkField value,
// T_USE_LINK = true and the copied columns as text. Rows are written one by one;
// an error ends the command and keeps the rows written before it. The item list is
// read again at the end, the last new row current. Returns the number of rows
// inserted.
int insertItems(Dataset &library, const QList<int> &positions, Dataset &items, const Dataset &operations,
                const QString &linkField);

// Replace: the current item row (a new one when the operation has none) takes the
// current library row's link and copied columns; its number and key stay. A library
// of 96 fields or more is copied in two posts (fields 2 .. 95, then the rest), as
// the old provider needed. False when the library list has no current row.
bool replaceItem(Dataset &library, Dataset &items, const Dataset &operations, const QString &linkField);

// The jump to an item's library row: the library list becomes the whole table and
// its current row the one whose linkField equals link. False (the list left on its
// first row) when none does.
bool showLinkedRow(Dataset &library, const QString &table, const QString &linkField, qint64 link);

// Copy Row: the current row's values except the key go into clipboard as texts by
// position (position 0 empty), and a new row with the same values is stored (the
// database gives it its key). Fields that cannot be written (expressions of a
// statement) are left out. False when the list has no current row.
bool copyRow(Dataset &library, CopiedRow &clipboard);

} // namespace LibraryCommands
