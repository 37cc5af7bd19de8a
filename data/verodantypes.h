#pragma once
#include <QStringList>

// Process-wide flags. Plain values, set and read on the one user-interface thread.
namespace Flags {
inline bool LibraryMissing = false;  // the library database was not found at start-up
inline bool StartupComplete = false; // plan and library databases were opened
inline bool StoredQueryGate = false; // stored-query lists answer only once settings are built
inline bool StopRequest = false;     // raised to end a long loop early
inline bool LibraryEdited = false;
inline bool PrintingReport = false;
inline bool ReportNameMissing = false;
} // namespace Flags

// One copied row as texts by column position, and where it was copied from: the
// table and the column name of each position. A paste into the same table goes by
// position; into another table (a library row into an operation, a tool into the
// fixtures) by column name. Texts given without their source paste by position.
struct CopiedRow : QStringList {
    QString table;
    QStringList columns;
    CopiedRow() = default;
    CopiedRow(const QStringList &texts) : QStringList(texts) {}
    CopiedRow &operator=(const QStringList &texts)
    {
        QStringList::operator=(texts);
        table.clear();
        columns.clear();
        return *this;
    }
    void clear()
    {
        QStringList::clear();
        table.clear();
        columns.clear();
    }
};

// One copied item row. Position 0 (the row key) is never filled; an empty list means
// nothing has been copied. Written by Copy Item and a library window's Copy Row, read
// by Paste Item, emptied by Duplicate Operation.
inline CopiedRow ItemClipboard;
