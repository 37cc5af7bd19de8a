#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class Dataset;
class SqlConnection;

// Whether linked item rows still hold their library rows' values. Plain functions:
// the item grids' marks call them for the rows they show.
namespace Divergence {

struct Mark {
    enum class State { None, Differs, Orphaned };
    State state = State::None;
    QStringList columns; // item columns whose text differs from the library's
    bool operator==(const Mark &) const = default;
};

// Marks of the item rows at positions from .. to - 1 of items. A row that follows its
// library row (T_USE_LINK) differs where the library has a non-empty value, in a
// column of the same name from the item's third on and not the library's key, whose
// text is not the item's: what Update Item would change. A row whose T_LINK names no
// row of libraryTable is orphaned. The library rows are read in one statement by
// their keys (linkField), never by scanning the item table.
QVector<Mark> compute(const Dataset &items, int from, int to, SqlConnection &library, const QString &libraryTable,
                      const QString &linkField);

// The tool tip of a mark ("" for none). titleOf names a column as the user sees it
// ("Feed (T_FEED)"); without it the field names are shown.
QString describe(const Mark &mark, const std::function<QString(const QString &field)> &titleOf = {});

} // namespace Divergence
