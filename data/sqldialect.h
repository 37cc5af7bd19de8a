#pragma once
#include <QString>

struct sqlite3;

// Translates a statement of the old desktop engine's dialect into SQLite's:
// select @@IDENTITY, TOP n, #date# literals, & concatenation, True/False/Yes/No,
// double-quoted strings. Text inside quotes, brackets and comments is left alone.
QString translateSql(const QString &sql);

// Registers the dialect's functions (UCASE, LCASE, IIF, NZ, LEFT, RIGHT, MID, LEN,
// VAL, CSTR, NOW, DATE, FORMAT ...) on a connection.
void registerDialectFunctions(sqlite3 *db);
