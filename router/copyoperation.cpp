#include "router/copyoperation.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "data/verodantypes.h"

#include <sqlite3.h>
#include <memory>
#include <vector>

namespace {

// Inserts a copy of dataset's current row and stores it. Every column of the table
// that keyField belongs to carries over except keyField itself; numberField gets
// number. The new row is the dataset's current row afterwards.
void insertHeadingCopy(Dataset &dataset, const QString &keyField, const QString &numberField, const QString &number)
{
    const int key = dataset.fieldIndex(keyField);
    const int numberIndex = dataset.fieldIndex(numberField);
    if (key < 0 || numberIndex < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found")
                                .arg(dataset.name(), key < 0 ? keyField : numberField));
    const QString table = dataset.fields()[key].baseTable;
    std::vector<std::pair<int, QVariant>> values;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const FieldDef &f = dataset.fields()[i];
        if (i == key || i == numberIndex || f.baseTable.isEmpty() || f.baseTable.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        QVariant v = dataset.value(i);
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
            v = QVariant();
        values.emplace_back(i, std::move(v));
    }
    dataset.insert();
    try {
        for (const auto &[i, v] : values)
            dataset.setValue(i, v);
        dataset.setValue(numberIndex, number);
    } catch (...) {
        dataset.cancel();
        throw;
    }
    dataset.post();
}

// The number the copy of source's current row gets; empty when there is no current
// row or no number, and so nothing to copy. A row still being typed is stored first,
// so that it has its key.
QString numberOfCopy(Dataset &source, const QString &typedNumber, const QString &numberField)
{
    if (!source.isOpen())
        return {};
    source.checkBrowseMode();
    if (source.position() < 0)
        return {};
    return copyNumber(typedNumber, source.text(numberField));
}

struct SqliteValueFree {
    void operator()(sqlite3_value *v) const { sqlite3_value_free(v); }
};
using OwnedValue = std::unique_ptr<sqlite3_value, SqliteValueFree>;

} // namespace

QString copyNumber(const QString &typed, const QString &sourceNumber)
{
    return typed.isEmpty() ? sourceNumber : typed;
}

int CopyItemRows(SqlConnection &connection, const QString &table, qint64 sourceId, qint64 newId)
{
    // The table's columns, from a statement that is only prepared, never run.
    sqlite3_stmt *all = connection.prepareCached(QStringLiteral("SELECT * FROM ") + quoteIdent(table));
    QString key = connection.primaryKey(table);
    if (key.isEmpty())
        key = QStringLiteral("S_COUNTER");
    QStringList copied;
    bool hasOwner = false, hasNumber = false;
    for (int i = 0; i < sqlite3_column_count(all); ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(all, i));
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        if (name.compare(QLatin1String("S_ID"), Qt::CaseInsensitive) == 0) {
            hasOwner = true;
            continue;
        }
        hasNumber = hasNumber || name.compare(QLatin1String("S_NUMBER"), Qt::CaseInsensitive) == 0;
        copied << quoteIdent(name);
    }
    if (!hasOwner)
        throw DatabaseError(QStringLiteral("%1: Field 'S_ID' not found").arg(table));
    if (copied.isEmpty())
        return 0;

    // The source rows are read whole before the first insert, so the inserts never
    // run under an open read of the same table.
    const QString columns = copied.join(QStringLiteral(", "));
    sqlite3_stmt *read = connection.prepareCached(
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + quoteIdent(table) +
        QStringLiteral(" WHERE \"S_ID\"=? ORDER BY ") + (hasNumber ? QStringLiteral("\"S_NUMBER\", ") : QString()) +
        QStringLiteral("rowid"));
    sqlite3_bind_int64(read, 1, sourceId);
    const int width = int(copied.size());
    std::vector<OwnedValue> rows;
    int rc;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
        for (int i = 0; i < width; ++i) {
            sqlite3_value *v = sqlite3_value_dup(sqlite3_column_value(read, i));
            if (!v)
                throw DatabaseError(QStringLiteral("Out of memory"));
            rows.emplace_back(v);
        }
    }
    sqlite3_reset(read);
    if (rc != SQLITE_DONE)
        connection.raise();
    const int count = int(rows.size()) / width;
    if (count == 0)
        return 0;

    QStringList marks;
    for (int i = 0; i <= width; ++i)
        marks << QStringLiteral("?");
    sqlite3_stmt *write = connection.prepareCached(QStringLiteral("INSERT INTO ") + quoteIdent(table) +
                                                   QStringLiteral(" (\"S_ID\", ") + columns +
                                                   QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                                                   QLatin1Char(')'));
    for (int row = 0; row < count; ++row) {
        sqlite3_bind_int64(write, 1, newId);
        for (int i = 0; i < width; ++i) {
            sqlite3_value *v = rows[size_t(row * width + i)].get();
            // An empty text is copied as an empty field.
            if (sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0)
                sqlite3_bind_null(write, i + 2);
            else
                sqlite3_bind_value(write, i + 2, v);
        }
        rc = sqlite3_step(write);
        sqlite3_reset(write);
        if (rc != SQLITE_DONE) {
            connection.noteWrite();
            connection.raise(table);
        }
    }
    sqlite3_clear_bindings(write);
    connection.noteWrite();
    return count;
}

qint64 DuplicateOperation(TDataModule1 &dm, const QString &typedNumber, CopyScope scope)
{
    ItemClipboard.clear();
    Dataset &programs = dm.ProgQuery;
    const QString number = numberOfCopy(programs, typedNumber, QStringLiteral("P_PART_NUMBER"));
    if (number.isEmpty())
        return 0;
    const qint64 sourceId = programs.asInteger(QStringLiteral("P_ID"));

    SqlConnection &c = *programs.connection();
    Dataset *const items[] = {&dm.ToolTable,      &dm.ProcessTable,    &dm.ControlTable, &dm.SetupTable,
                              &dm.InspectionTable, &dm.FixtureTable, &dm.GageTable};
    // The item tabs show what was written, also when an error cut the copy short.
    auto showItems = [&] {
        for (Dataset *d : items)
            if (d->isOpen())
                d->refresh();
    };
    qint64 newId = 0;
    try {
        WriteGroup group(&c);
        insertHeadingCopy(programs, QStringLiteral("P_ID"), QStringLiteral("P_PART_NUMBER"), number);
        newId = programs.asInteger(QStringLiteral("P_ID"));
        if (scope == CopyScope::HeadingAndItems) {
            for (Dataset *d : items)
                CopyItemRows(c, d->tableName(), sourceId, newId);
        }
        group.commit();
    } catch (...) {
        if (newId != 0) {
            try { showItems(); } catch (...) {}
        }
        throw;
    }
    if (scope == CopyScope::HeadingAndItems)
        showItems();
    return newId;
}

qint64 DuplicateRouter(TDataModule1 &dm, const QString &typedNumber)
{
    Dataset &routers = dm.RouterQuery;
    const QString number = numberOfCopy(routers, typedNumber, QStringLiteral("routernumber"));
    if (number.isEmpty())
        return 0;
    const qint64 sourceId = routers.asInteger(QStringLiteral("router_id"));

    SqlConnection &c = *routers.connection();
    Dataset &links = dm.RouterOpLinkTable;
    qint64 newId = 0;
    {
        WriteGroup group(&c);
        insertHeadingCopy(routers, QStringLiteral("router_id"), QStringLiteral("routernumber"), number);
        newId = c.scalar(QStringLiteral("select @@IDENTITY as [ID]")).toLongLong();

        if (!links.isOpen())
            links.open();
        links.setFilter(QStringLiteral("router_id=") + QString::number(sourceId));
        links.setFiltered(true);
        // The filter goes off again however the walk ends.
        struct FilterOff {
            Dataset &d;
            ~FilterOff()
            {
                try { d.setFiltered(false); } catch (...) {}
            }
        } filterOff{links};
        links.first();
        // The new links are written through a statement of their own, so the
        // filtered rows being walked stay as they are.
        const QString table = links.tableName().isEmpty() ? QStringLiteral("RouterOpLink") : links.tableName();
        const QString insert = QStringLiteral("INSERT INTO ") + quoteIdent(table) + QStringLiteral(" (\"router_id\", \"p_id\") VALUES (?, ?)");
        while (!links.eof() && links.position() >= 0) {
            c.executeNative(insert, {newId, links.value(QStringLiteral("P_ID"))});
            links.next();
        }
        group.commit();
    }
    // The link list holds the new links too from now on.
    links.refresh();
    const int before = routers.position();
    routers.locate(QStringLiteral("router_id"), newId);
    // Already standing on the copy: its operation list is shown all the same.
    if (routers.position() == before && dm.RefreshRouterItems)
        dm.RefreshRouterItems();
    return newId;
}
