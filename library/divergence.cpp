#include "library/divergence.h"

#include "data/connection.h"
#include "data/dataset.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace Divergence {

namespace {

// A link value as an SQL literal: a whole number as it is, anything else quoted.
QString literal(const QString &link)
{
    bool ok = false;
    const qint64 n = link.toLongLong(&ok);
    if (ok)
        return QString::number(n);
    QString quoted = link;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QVector<Mark> compute(const Dataset &items, int from, int to, SqlConnection &library, const QString &libraryTable,
                      const QString &linkField)
{
    from = std::max(from, 0);
    to = std::min(to, items.recordCount());
    QVector<Mark> marks(std::max(to - from, 0));
    const int link = items.fieldIndex(QStringLiteral("T_LINK"));
    const int useLink = items.fieldIndex(QStringLiteral("T_USE_LINK"));
    if (link < 0 || marks.isEmpty() || libraryTable.isEmpty())
        return marks;

    QStringList links;
    QSet<QString> seen;
    for (int r = from; r < to; ++r) {
        const QString l = items.textAt(r, link);
        if (!l.isEmpty() && l != QLatin1String("0") && !seen.contains(l)) {
            seen.insert(l);
            links << literal(l);
        }
    }
    if (links.isEmpty())
        return marks;

    Dataset rows(QStringLiteral("LinkedLibraryRows"), &library);
    // Bracketed names: the statement goes through the dialect, where double quotes
    // make a text.
    rows.setSql(QStringLiteral("select * from [") + libraryTable + QStringLiteral("] where [") + linkField
                + QStringLiteral("] in (") + links.join(QLatin1Char(',')) + QLatin1Char(')'));
    rows.open();
    const int key = rows.fieldIndex(linkField);
    if (key < 0)
        return marks;
    QHash<QString, int> byLink;
    for (int p = 0; p < rows.recordCount(); ++p)
        byLink.insert(rows.textAt(p, key), p);
    // Item field -> library field of the same name, as propagation pairs them.
    QVector<std::pair<int, int>> pairs;
    for (int i = 2; i < items.fieldCount(); ++i) {
        const int l = rows.fieldIndex(items.fields()[i].name);
        if (l > 0)
            pairs.push_back({i, l});
    }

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
        for (const auto &[item, lib] : pairs) {
            const QString value = rows.textAt(*found, lib);
            if (!value.isEmpty() && items.textAt(r, item) != value)
                mark.columns << items.fields()[item].name;
        }
        if (!mark.columns.isEmpty())
            mark.state = Mark::State::Differs;
    }
    return marks;
}

QString describe(const Mark &mark)
{
    switch (mark.state) {
    case Mark::State::Differs:
        return QStringLiteral("Differs from its library row: ") + mark.columns.join(QStringLiteral(", "));
    case Mark::State::Orphaned: return QStringLiteral("Its library row no longer exists");
    case Mark::State::None: break;
    }
    return {};
}

} // namespace Divergence
