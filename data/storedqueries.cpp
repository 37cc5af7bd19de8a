/*
 * Turns a stored-query dataset into three drop-down lists of "title {id}" entries, placed by each
 * row's group code, and back again. A chosen entry's id selects the statement in a look-up
 * dataset. The statement's [*n] placeholders are then filled from the window's parameters, and any
 * "[*" left behind marks a bad parameter.
 */
#include "data/storedqueries.h"
#include "data/dataset.h"

namespace StoredQueries {

bool listedIn(int group, Window w)
{
    switch (w) {
    // Code 99 lands in both the main and process-library lists, while the router list takes only
    // 97, so no code reaches all three lists.
    case Window::Main: return group == 1 || group == 99;
    case Window::ProcessLibrary: return group == 2 || group == 99;
    case Window::Router: return group == 97;
    }
    return false;
}

QString entryText(const QString &title, qint64 id)
{
    return title + QStringLiteral(" {") + QString::number(id) + QLatin1Char('}');
}

Lists buildLists(Dataset &sqlTable)
{
    Lists lists;
    if (!sqlTable.isOpen())
        return lists;
    const int title = sqlTable.fieldIndex(QStringLiteral("Title"));
    const int id = sqlTable.fieldIndex(QStringLiteral("SQL_ID"));
    const int group = sqlTable.fieldIndex(QStringLiteral("Group"));
    for (int p = 0; p < sqlTable.recordCount(); ++p) {
        const QString t = sqlTable.textAt(p, title);
        if (t.isEmpty())
            continue;
        const QVariant g = sqlTable.valueAt(p, group);
        // A null group becomes 0, which no list accepts, so such a row is read but shown nowhere.
        const int code = g.isNull() ? 0 : g.toInt();
        const QString entry = entryText(t, sqlTable.valueAt(p, id).toLongLong());
        if (listedIn(code, Window::Main))
            lists.main << entry;
        if (listedIn(code, Window::ProcessLibrary))
            lists.processLibrary << entry;
        if (listedIn(code, Window::Router))
            lists.router << entry;
    }
    return lists;
}

qint64 entryId(const QString &entry)
{
    const qsizetype brace = entry.indexOf(QLatin1Char('{'));
    // For "Drill {12}" (size 10) the brace is at 6, so mid(7, 2) gives "12"; without a brace only
    // the last character is dropped.
    const QString idText = brace < 0 ? entry.left(entry.size() - 1) : entry.mid(brace + 1, entry.size() - brace - 2);
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    // The empty first entry of each list has no digits, so it throws here.
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(idText));
    return id;
}

QString lookup(Dataset &dropdownSqlTable, const QString &entry)
{
    const QString id = QString::number(entryId(entry));
    dropdownSqlTable.setFilter(QStringLiteral("sql_id=") + id);
    dropdownSqlTable.setFiltered(true);
    if (dropdownSqlTable.isEmpty())
        return {};
    return dropdownSqlTable.textAt(0, dropdownSqlTable.fieldIndex(QStringLiteral("SQLStatement")));
}

QString substitute(QString statement, Window w, const QStringList &params)
{
    // Main fills [*1]..[*4], the router [*1]..[*3] and the process library [*1]..[*5]. A missing
    // parameter reads as empty, so it is skipped, except for process-library [*1] and [*2], which
    // are replaced by nothing and vanish.
    const int count = w == Window::Main ? 4 : (w == Window::Router ? 3 : 5);
    for (int i = 0; i < count; ++i) {
        QString value = params.value(i);
        bool skip = false;
        if (w == Window::ProcessLibrary) {
            value = value.toUpper();
            if (i == 2)
                skip = value.isEmpty() || value == QLatin1String("ALL");
            else if (i >= 3)
                skip = value.isEmpty() || value == QLatin1String("NONE");
        } else {
            skip = value.isEmpty();
        }
        if (!skip)
            statement.replace(QStringLiteral("[*%1]").arg(i + 1), value, Qt::CaseSensitive);
    }
    return statement;
}

bool hasUnfilledPlaceholder(const QString &statement)
{
    // This also catches skipped placeholders and any beyond the window's count, such as [*5] in a
    // main-window statement.
    return statement.contains(QStringLiteral("[*"));
}

QString badParameterMessage(const QString &statement)
{
    return QStringLiteral("Bad Parameter in ") + statement;
}

} // namespace StoredQueries
