#include "library/propagation.h"
#include "library/itemcolumns.h"

#include "data/connection.h"
#include "data/dataset.h"

#include <QElapsedTimer>
#include <optional>
#include <utility>

namespace Propagation {

namespace {

// How long Update All's writes share one transaction. Every commit writes each page
// it touched again, and the rows of one library row lie spread over the item table,
// so longer is faster; but another copy of the program sharing the workspace waits
// for the database at most five seconds before its own write fails.
constexpr qint64 CommitIntervalMs = 1000;

} // namespace

void UpdateRun::addOperationLine(const QString &line)
{
    if (listed.contains(line))
        return;
    listed.insert(line);
    lines << line;
    ++unique;
}

UpdateRun &currentRun()
{
    static UpdateRun run;
    return run;
}

QString operationLine(const QString &partNumber, const QString &operation, const QString &operationKey, bool changed)
{
    const QString line =
        partNumber.isEmpty() ? QStringLiteral("P_ID=") + operationKey : partNumber + QLatin1Char('-') + operation;
    return changed ? line : QLatin1Char('(') + line + QLatin1Char(')');
}

QString badOwnerLine(const QString &itemDatasetName, const QString &counter)
{
    return QStringLiteral("(Bad S_ID in ") + itemDatasetName + QStringLiteral(" S_COUNTER=") + counter
           + QLatin1Char(')');
}

void ResetUpdateList(UpdateRun &run, SqlConnection &plan)
{
    // The unique count goes too: a run stopped early must not leave it to the next.
    run = UpdateRun{};
    plan.execute(QStringLiteral("delete from changed"));
}

void PropagateLibraryRow(Dataset &update, Dataset &library, const QString &linkField, const QString &itemDatasetName,
                         UpdateRun &run)
{
    SqlConnection *connection = update.connection();
    if (!connection || !connection->isOpen())
        throw DatabaseError(QStringLiteral("%1: the connection is not open").arg(update.name()));
    SqlConnection &plan = *connection;
    const int libraryLink = library.fieldIndex(linkField);
    if (libraryLink < 0)
        throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(library.name(), linkField));
    const QString table = update.tableName();

    // The rows linking the library's current row, read through the T_LINK index
    // straight into packed values: they are compared with the library row as stored
    // and written back by key, so an open dataset's row storage and edit buffer
    // would only be copies.
    Statement read = plan.prepareCached(QStringLiteral("SELECT * FROM ") + quoteIdent(table) + QStringLiteral(" WHERE ")
                                            + quoteIdent(ItemColumns::Link) + QStringLiteral("=?"),
                                        QStringLiteral("table ") + table);
    read.bindVariant(1, storageValue(library.value(libraryLink)));
    const int useLink = read.columnIndex(ItemColumns::UseLink);
    const int owner = read.columnIndex(ItemColumns::Owner);
    const int counter = read.columnIndex(ItemColumns::Counter);
    QStringList columns;
    for (int c = 0; c < read.columnCount(); ++c)
        columns << read.columnName(c);
    // Item column -> library value, from the item's third column on; the library's
    // first column is its key and never copied. Empty library values are left out:
    // they never clear an item value.
    struct Copied {
        int column;
        QString value;
        FieldDef field;
    };
    QVector<Copied> copied;
    QVector<std::pair<int, int>> pairs; // library field, item column
    for (int c = 2; c < columns.size(); ++c) {
        const int l = library.fieldIndex(columns[c]);
        if (l <= 0)
            continue;
        QString value = library.text(l);
        if (value.isEmpty())
            continue;
        FieldDef field;
        field.name = field.column = columns[c];
        copied.push_back({c, std::move(value), std::move(field)});
        pairs.push_back({l, c});
    }
    // The values are compared as stored; only these are made texts.
    QVector<bool> wanted(columns.size(), false);
    for (const int c : {useLink, owner, counter})
        if (c >= 0)
            wanted[c] = true;
    const ResultTexts rows = Dataset::readTexts(read, wanted);
    read = Statement();
    for (Copied &c : copied)
        c.field.type = rows.types[c.column];
    const int libraryRow = library.position();

    // Each library row's writes in one group: the rows before an error stay written.
    WriteGroup group(&plan);
    // The UPDATE of each set of changed columns, built once per library row.
    QHash<QByteArray, QString> updates;
    QByteArray set(copied.size(), '\0');
    QVariantList params;
    for (int r = 0; r < rows.rowCount(); ++r) {
        ++run.found;
        if (useLink < 0 || !booleanFromText(rows.text(r, useLink)).value_or(false))
            continue;
        bool changed = false;
        set.fill('\0');
        params.clear();
        const QVector<bool> same = library.sameTextsAt(libraryRow, rows, r, pairs);
        for (int p = 0; p < copied.size(); ++p) {
            if (same[p])
                continue;
            const Copied &c = copied[p];
            // A value the column cannot take stops the run here, naming value and column.
            params << storageValue(convertForField(c.value, c.field));
            set[p] = 1;
            changed = true;
        }
        if (changed) {
            if (counter < 0)
                throw DatabaseError(QStringLiteral("%1: the result cannot be updated").arg(update.name()));
            auto sql = updates.constFind(set);
            if (sql == updates.constEnd()) {
                QStringList assignments;
                for (int p = 0; p < copied.size(); ++p)
                    if (set[p])
                        assignments << quoteIdent(columns[copied[p].column]) + QStringLiteral("=?");
                sql = updates.insert(set, QStringLiteral("UPDATE ") + quoteIdent(table) + QStringLiteral(" SET ")
                                              + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                                              + quoteIdent(ItemColumns::Counter) + QStringLiteral("=?"));
            }
            const QString &key = rows.text(r, counter);
            bool whole = false;
            const qint64 number = key.toLongLong(&whole);
            params << (whole ? QVariant(number) : QVariant(key));
            if (plan.executeNative(*sql, params) == 0)
                throw DatabaseError(QStringLiteral("Row cannot be located for updating. Some values may have been "
                                                   "changed since it was last read."));
        }
        const QString sid = owner >= 0 ? rows.text(r, owner) : QString();
        // An empty owner is as bad as "0": neither names an operation.
        if (sid.isEmpty() || sid == QLatin1String("0")) {
            run.lines << badOwnerLine(itemDatasetName, counter >= 0 ? rows.text(r, counter) : QString());
            continue;
        }
        auto known = run.operations.find(sid);
        if (known == run.operations.end()) {
            UpdateRun::Operation found;
            Statement find = plan.prepareCached(
                QStringLiteral("select p_id, p_part_number, p_operation from programs where P_ID=?"));
            find.bind(1, sid);
            if (find.next()) {
                found.key = find.columnText(0);
                found.part = find.columnText(1);
                found.operation = find.columnText(2);
            }
            known = run.operations.insert(sid, found);
        }
        Statement insert = plan.prepareCached(QStringLiteral("insert into [changed](p_id) values(?)"));
        insert.bind(1, sid).run();
        if (changed)
            ++run.changed;
        // Each operation's two lines are made and looked for once a run.
        if (!known->listed[changed]) {
            known->listed[changed] = true;
            run.addOperationLine(operationLine(known->part, known->operation, known->key, changed));
        }
    }
    group.commit();
}

bool PropagateAllRows(Dataset &update, Dataset &library, const QString &linkField, const QString &itemDatasetName,
                      UpdateRun &run, const std::function<bool(int, int)> &between)
{
    const int total = library.recordCount();
    int done = 0;
    // Several library rows' writes share one transaction, committed once a second.
    // An error commits what was written before it, as the group's end always does.
    std::optional<WriteGroup> group;
    QElapsedTimer sinceCommit;
    library.first();
    while (!library.eof() && library.recordCount() > 0) {
        if (group && sinceCommit.elapsed() >= CommitIntervalMs) {
            group->commit();
            group.reset();
        }
        if (between && !between(done, total))
            return false;
        if (!group) {
            group.emplace(update.connection());
            sinceCommit.start();
        }
        PropagateLibraryRow(update, library, linkField, itemDatasetName, run);
        library.next();
        ++done;
    }
    if (group)
        group->commit();
    if (between)
        between(done, total);
    return true;
}

QStringList summaryLines(const UpdateRun &run)
{
    return {QStringLiteral("__________"), QString::number(run.found) + QStringLiteral(" items found"),
            QString::number(run.changed) + QStringLiteral(" items changed"),
            QString::number(run.unique) + QStringLiteral(" Unique Operations"),
            QStringLiteral("(") + QString::number(run.found - run.changed) + QStringLiteral(" found but not changed)")};
}

QVector<QStringList> listPages(const QStringList &lines, int linesPerPage)
{
    QVector<QStringList> pages;
    for (int i = 0; i < lines.size(); i += linesPerPage)
        pages.push_back(lines.mid(i, linesPerPage));
    return pages;
}

QVector<LinkedItem> whereUsed(SqlConnection &plan, const QString &itemTable, qint64 link)
{
    QVector<LinkedItem> items;
    Statement read = plan.prepareCached(
        QStringLiteral("SELECT p.P_ID, p.P_PART_NUMBER, p.P_OPERATION, p.T_MACHINE, i.S_NUMBER, i.T_USE_LINK, i.S_ID, "
                       "i.S_COUNTER "
                       "FROM ")
        + quoteIdent(itemTable)
        + QStringLiteral(" AS i LEFT JOIN programs AS p ON p.P_ID = i.S_ID WHERE i.T_LINK = ? "
                         "ORDER BY p.P_PART_NUMBER, p.P_OPERATION, i.S_NUMBER"));
    read.bind(1, link);
    while (read.next()) {
        LinkedItem item;
        // An S_ID that names no operation (0, or one deleted) gives no operation to show.
        item.operationKey = read.columnText(0).isEmpty() ? 0 : read.columnInt(0);
        item.partNumber = read.columnText(1);
        item.operation = read.columnText(2);
        item.machine = read.columnText(3);
        item.itemNumber = read.columnText(4).isEmpty() ? QString() : displayNumber(read.columnDouble(4));
        item.followed = read.columnInt(5) != 0;
        item.itemKey = read.columnInt(7);
        items.push_back(item);
    }
    return items;
}

} // namespace Propagation
