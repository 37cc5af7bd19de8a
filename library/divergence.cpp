#include "library/divergence.h"
#include "library/itemcolumns.h"

#include "data/connection.h"
#include "data/dataset.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace Divergence {

QVector<Mark> compute(const Dataset &items, int from, int to, SqlConnection &library, const QString &libraryTable,
                      const QString &linkField)
{
    from = std::max(from, 0);
    to = std::min(to, items.recordCount());
    QVector<Mark> marks(std::max(to - from, 0));
    const int link = items.fieldIndex(ItemColumns::Link);
    const int useLink = items.fieldIndex(ItemColumns::UseLink);
    if (link < 0 || marks.isEmpty() || libraryTable.isEmpty())
        return marks;

    QStringList links;
    QSet<QString> seen;
    for (int r = from; r < to; ++r) {
        const QString l = items.textAt(r, link);
        if (!l.isEmpty() && l != QLatin1String("0") && !seen.contains(l)) {
            seen.insert(l);
            links << l;
        }
    }
    if (links.isEmpty())
        return marks;

    // One prepared statement per table and number of keys, kept by the connection: a
    // screen asks for about as many rows as the one before it.
    QString placeholders = QStringLiteral("?");
    for (int i = 1; i < links.size(); ++i)
        placeholders += QStringLiteral(",?");
    Statement read =
        library.prepareCached(QStringLiteral("SELECT * FROM ") + quoteIdent(libraryTable) + QStringLiteral(" WHERE ")
                              + quoteIdent(linkField) + QStringLiteral(" IN (") + placeholders + QLatin1Char(')'));
    for (int i = 0; i < links.size(); ++i) {
        // A whole number as a number, anything else as its text.
        bool ok = false;
        const qint64 n = links[i].toLongLong(&ok);
        if (ok)
            read.bind(i + 1, n);
        else
            read.bind(i + 1, links[i]);
    }
    const int key = read.columnIndex(linkField);
    if (key < 0)
        return marks;
    // Only the key is made a text; the values are compared as stored.
    QVector<bool> wanted(read.columnCount(), false);
    wanted[key] = true;
    // Item field -> library column of the same name, from the third field on, as
    // propagation pairs them.
    QVector<std::pair<int, int>> pairs;
    for (int i = 2; i < items.fieldCount(); ++i) {
        const int l = read.columnIndex(items.fields()[i].name);
        if (l > 0)
            pairs.push_back({i, l});
    }
    const ResultTexts rows = Dataset::readTexts(read, wanted);
    QHash<QString, int> byLink;
    for (int p = 0; p < rows.rowCount(); ++p)
        byLink.insert(rows.text(p, key), p);

    for (int r = from; r < to; ++r) {
        const QString l = items.textAt(r, link);
        if (l.isEmpty() || l == QLatin1String("0"))
            continue;
        Mark &mark = marks[r - from];
        const auto found = byLink.constFind(l);
        if (found == byLink.constEnd()) {
            mark.state = Mark::State::Orphaned;
            continue;
        }
        if (useLink < 0 || !booleanFromText(items.textAt(r, useLink)).value_or(false))
            continue;
        const QVector<bool> same = items.sameTextsAt(r, rows, *found, pairs);
        for (int p = 0; p < pairs.size(); ++p) {
            // An empty library value is never copied, so never differs.
            if (!same[p] && !rows.textOf(*found, pairs[p].second).isEmpty())
                mark.columns << items.fields()[pairs[p].first].name;
        }
        if (!mark.columns.isEmpty())
            mark.state = Mark::State::Differs;
    }
    return marks;
}

QString describe(const Mark &mark, const std::function<QString(const QString &field)> &titleOf)
{
    switch (mark.state) {
    case Mark::State::Differs: {
        QStringList names;
        for (const QString &field : mark.columns)
            names << (titleOf ? titleOf(field) : field);
        return QCoreApplication::translate("Divergence", "Differs from its library row: ")
               + names.join(QStringLiteral(", "));
    }
    case Mark::State::Orphaned: return QCoreApplication::translate("Divergence", "Its library row no longer exists");
    case Mark::State::None: break;
    }
    return {};
}

} // namespace Divergence
