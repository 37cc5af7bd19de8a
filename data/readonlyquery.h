#pragma once
#include <QString>

class SqlConnection;

// Statements that come with a report file (its own queries, the TOTAL function's
// parts) are the file's author's, not the user's: they may read the workspace but
// never change it. Throws DatabaseError naming `what` and the offending statement
// when any statement of sql (in the old dialect, translated as it will run) would
// write, change the schema, attach a file, run a pragma or open a transaction.
void requireReadOnlyQuery(SqlConnection &connection, const QString &sql, const QString &what);
