#pragma once
#include <QString>
#include <QStringList>

class Dataset;

// Stored queries of the settings table SQLTable, offered in three drop-down lists and
// filled in from the fields of the window that runs them.
namespace StoredQueries {

enum class Window { Main, Router, ProcessLibrary };

// Group codes: 1 main window, 2 process library, 97 router, 99 main and process library.
bool listedIn(int group, Window w);

// "Title {12}"
QString entryText(const QString &title, qint64 id);

struct Lists {
    QStringList main{QString()}, processLibrary{QString()}, router{QString()};
};
// Walks the stored-query dataset from its first row; each list starts with one empty entry.
Lists buildLists(Dataset &sqlTable);

// The id between the first "{" and the last character; throws ConversionError when it
// is not an integer.
qint64 entryId(const QString &entry);

// Filters the look-up dataset on "sql_id=" + id and reads SQLStatement of its first
// row ("" when none matches). The filter stays in place.
QString lookup(Dataset &dropdownSqlTable, const QString &entry);

// Replaces "[*1]" .. "[*5]" with the window's parameter texts, in order, following the
// window's skip rules (main and router: skipped when empty; process library: all five
// upper-cased, [*1] and [*2] always replaced, [*3] skipped when empty or ALL, [*4] and
// [*5] when empty or NONE).
QString substitute(QString statement, Window w, const QStringList &params);

bool hasUnfilledPlaceholder(const QString &statement);
QString badParameterMessage(const QString &statement);

} // namespace StoredQueries
