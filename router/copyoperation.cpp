#include "router/copyoperation.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "data/verodantypes.h"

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
        throw DatabaseError(
            QStringLiteral("%1: Field '%2' not found").arg(dataset.name(), key < 0 ? keyField : numberField));
    const QString table = dataset.fields()[key].baseTable;
    std::vector<std::pair<int, QVariant>> values;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const FieldDef &f = dataset.fields()[i];
        if (i == key || i == numberIndex || f.baseTable.isEmpty()
            || f.baseTable.compare(table, Qt::CaseInsensitive) != 0)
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

} // namespace

QString copyNumber(const QString &typed, const QString &sourceNumber)
{
    return typed.isEmpty() ? sourceNumber : typed;
}

int CopyItemRows(SqlConnection &connection, const QString &table, qint64 sourceId, qint64 newId)
{
    // The table's columns, from a statement that is only prepared, never run.
    const Statement all = connection.prepareCached(QStringLiteral("SELECT * FROM ") + quoteIdent(table));
    QString key = connection.primaryKey(table);
    if (key.isEmpty())
        key = QStringLiteral("S_COUNTER");
    QStringList copied;
    bool hasOwner = false, hasNumber = false;
    for (int i = 0; i < all.columnCount(); ++i) {
        const QString name = all.columnName(i);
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
    StoredRows rows;
    {
        Statement read = connection.prepareCached(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ")
                                                  + quoteIdent(table) + QStringLiteral(" WHERE \"S_ID\"=? ORDER BY ")
                                                  + (hasNumber ? QStringLiteral("\"S_NUMBER\", ") : QString())
                                                  + QStringLiteral("rowid"));
        read.bind(1, sourceId);
        rows = read.readRows();
    }
    const int count = rows.rowCount();
    if (count == 0)
        return 0;

    QStringList marks;
    for (int i = 0; i <= int(copied.size()); ++i)
        marks << QStringLiteral("?");
    Statement write = connection.prepareCached(QStringLiteral("INSERT INTO ") + quoteIdent(table)
                                               + QStringLiteral(" (\"S_ID\", ") + columns + QStringLiteral(") VALUES (")
                                               + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
    for (int row = 0; row < count; ++row) {
        // An empty text is copied as an empty field.
        write.bind(1, newId).bindRow(2, rows, row, EmptyText::AsNull);
        if (!write.tryRun()) {
            connection.noteWrite();
            connection.raise(table);
        }
    }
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
    Dataset *const items[] = {&dm.ToolTable,       &dm.ProcessTable, &dm.ControlTable, &dm.SetupTable,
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
            try {
                showItems();
            } catch (...) {
            }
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
                try {
                    d.setFiltered(false);
                } catch (...) {
                }
            }
        } filterOff{links};
        links.first();
        // The new links are written through a statement of their own, so the
        // filtered rows being walked stay as they are.
        const QString table = links.tableName().isEmpty() ? QStringLiteral("RouterOpLink") : links.tableName();
        const QString insert = QStringLiteral("INSERT INTO ") + quoteIdent(table)
                               + QStringLiteral(" (\"router_id\", \"p_id\") VALUES (?, ?)");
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
