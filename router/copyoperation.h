#pragma once
#include <QString>

class SqlConnection;
class TDataModule1;

// Copies of an operation (with its item rows) and of a router (with its operation
// links). Columns are matched by name, not by their place in the table: the
// generated key is skipped wherever it stands, and the number column is set from the
// new number. Values are carried over as stored; an empty text becomes an empty
// (null) field. Rows are written one by one; an error stops the copy and keeps what
// was written before it.

// The number the copy gets: the typed one, else the source's own. Empty: no copy.
QString copyNumber(const QString &typed, const QString &sourceNumber);

// Copies the rows of item table whose S_ID is sourceId into new rows owned by newId,
// in (S_ID, S_NUMBER) order: every column but the row key carries over, so numbers,
// links and order stay. Returns the number of rows written.
int CopyItemRows(SqlConnection &connection, const QString &table, qint64 sourceId, qint64 newId);

enum class CopyScope { HeadingOnly, HeadingAndItems };

// Duplicate Operation: copies the current row of ProgQuery under the new part number
// and, for HeadingAndItems, the rows of all seven item tables (Tools, Process,
// Control, Setup, Op. Detail, Fixtures, Gages). The copy becomes the current
// operation and the item datasets show its rows. ItemClipboard is emptied. Returns
// the copy's P_ID, or 0 when nothing was copied (no current operation, or no number).
qint64 DuplicateOperation(TDataModule1 &dm, const QString &typedNumber, CopyScope scope);

// Duplicate Router: copies the current row of RouterQuery under the new router number
// (routernumber), reads its key with "select @@IDENTITY as [ID]", and links it to the
// source's operations in SeqOrder order (SeqOrder of the new links left empty; no
// operation is copied). The router list then moves to the copy. Returns the copy's
// router_id, or 0 when nothing was copied.
qint64 DuplicateRouter(TDataModule1 &dm, const QString &typedNumber);
