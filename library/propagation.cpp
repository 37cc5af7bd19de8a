#include "library/propagation.h"

#include "data/connection.h"
#include "data/dataset.h"

#include <QElapsedTimer>
#include <optional>
#include <utility>

namespace Propagation {

namespace {

const QString OwnerField = QStringLiteral("S_ID");
const QString CounterField = QStringLiteral("S_COUNTER");
const QString LinkField = QStringLiteral("T_LINK");
const QString UseLinkField = QStringLiteral("T_USE_LINK");

// How long Update All's writes share one transaction. Every commit writes each page
// it touched again, and the rows of one library row lie spread over the item table.
constexpr qint64 CommitIntervalMs = 1000;

// Item field -> library field of the same name, from the item's third field on; the
// library's first field is its key and never copied.
QVector<std::pair<int, int>> copiedFields(const Dataset &update, const Dataset &library)
{
    QVector<std::pair<int, int>> pairs;
    for (int i = 2; i < update.fieldCount(); ++i) {
        const int l = library.fieldIndex(update.fields()[i].name);
        if (l > 0)
            pairs.push_back({i, l});
    }
    return pairs;
}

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
    // The rows linking the library's current row, read by the T_LINK index rather than
    // filtered out of the whole item table.
    update.close();
    if (update.master() != &library || update.masterField().compare(linkField, Qt::CaseInsensitive) != 0)
        update.setMaster(&library, linkField, LinkField);
    update.open();
    struct Closer {
        Dataset &d;
        ~Closer()
        {
            try {
                if (d.isEditing())
                    d.cancel();
                d.close();
            } catch (...) {
            }
        }
    } closer{update};

    SqlConnection &plan = *update.connection();
    // Each library row's writes in one group: the rows before an error stay written.
    WriteGroup group(&plan);
    const QVector<std::pair<int, int>> pairs = copiedFields(update, library);
    const int useLink = update.fieldIndex(UseLinkField);
    const int owner = update.fieldIndex(OwnerField);
    const int counter = update.fieldIndex(CounterField);
    QVector<QString> libraryTexts(pairs.size());
    for (int p = 0; p < pairs.size(); ++p)
        libraryTexts[p] = library.text(pairs[p].second);

    update.first();
    while (!update.eof() && update.recordCount() > 0) {
        if (useLink >= 0 && update.asBoolean(UseLinkField)) {
            bool changed = false;
            for (int p = 0; p < pairs.size(); ++p) {
                // An empty library value never clears an item value.
                const QString &value = libraryTexts[p];
                if (value.isEmpty() || update.text(pairs[p].first) == value)
                    continue;
                update.setValue(pairs[p].first, value);
                changed = true;
            }
            // A row without a change has nothing to store.
            if (changed)
                update.post();
            const QString sid = owner >= 0 ? update.text(owner) : QString();
            // An empty owner is as bad as "0": neither names an operation.
            if (sid.isEmpty() || sid == QLatin1String("0")) {
                run.lines << badOwnerLine(itemDatasetName, counter >= 0 ? update.text(counter) : QString());
            } else {
                auto known = run.operations.constFind(sid);
                if (known == run.operations.constEnd()) {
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
                const QString &key = known->key, &part = known->part, &operation = known->operation;
                Statement insert = plan.prepareCached(QStringLiteral("insert into [changed](p_id) values(?)"));
                insert.bind(1, sid).run();
                if (changed)
                    ++run.changed;
                run.addOperationLine(operationLine(part, operation, key, changed));
            }
        }
        update.next();
        ++run.found;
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
        QStringLiteral("SELECT p.P_ID, p.P_PART_NUMBER, p.P_OPERATION, p.T_MACHINE, i.S_NUMBER, i.T_USE_LINK, i.S_ID "
                       "FROM ")
        + quoteIdent(itemTable)
        + QStringLiteral(" AS i LEFT JOIN programs AS p ON p.P_ID = i.S_ID WHERE i.T_LINK = ? "
                         "ORDER BY p.P_PART_NUMBER, p.P_OPERATION, i.S_NUMBER"));
    read.bind(1, link);
    while (read.next()) {
        LinkedItem item;
        item.operationKey = read.columnText(0).isEmpty() ? read.columnInt(6) : read.columnInt(0);
        item.partNumber = read.columnText(1);
        item.operation = read.columnText(2);
        item.machine = read.columnText(3);
        item.itemNumber = read.columnText(4);
        if (item.itemNumber.endsWith(QLatin1String(".0")))
            item.itemNumber.chop(2);
        item.followed = read.columnInt(5) != 0;
        items.push_back(item);
    }
    return items;
}

} // namespace Propagation
