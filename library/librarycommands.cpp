#include "library/librarycommands.h"

#include "data/connection.h"
#include "data/dataset.h"

#include <QHash>
#include <algorithm>

namespace LibraryCommands {

namespace {

const QString CounterField = QStringLiteral("S_COUNTER");
const QString NumberField = QStringLiteral("S_NUMBER");
const QString OwnerField = QStringLiteral("S_ID");
const QString LinkField = QStringLiteral("T_LINK");
const QString UseLinkField = QStringLiteral("T_USE_LINK");

bool isLinkColumn(const QString &itemField)
{
    for (const QString &f : {CounterField, OwnerField, NumberField, LinkField, UseLinkField})
        if (itemField.compare(f, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool hasCurrentRow(const Dataset &d)
{
    return d.isOpen() && d.position() >= 0;
}

QVariant currentOperation(const Dataset &operations)
{
    return hasCurrentRow(operations) && operations.hasField(QStringLiteral("P_ID"))
               ? operations.value(QStringLiteral("P_ID"))
               : QVariant();
}

// Values travel as text; an empty library value stays empty.
void copyValues(const Dataset &library, Dataset &items, const QVector<ColumnPair> &columns)
{
    for (const ColumnPair &c : columns) {
        const QVariant v = library.value(c.library);
        items.setValue(c.item, v.isNull() ? QVariant() : QVariant(library.text(c.library)));
    }
}

void setLink(Dataset &items, const QVariant &operation, const QVariant &link)
{
    items.setValue(OwnerField, operation);
    items.setValue(LinkField, link);
    items.setValue(UseLinkField, true);
}

QVariant linkValue(const Dataset &library, const QString &linkField)
{
    const int f = library.fieldIndex(linkField);
    return f >= 0 ? library.value(f) : QVariant();
}

// Numbers the rows 0, 1, 2 ... in the order of keys, writing only the numbers that
// change, one statement by key each (inside the caller's write group).
void numberInOrder(Dataset &items, const QVector<QVariant> &keys, const QHash<qint64, double> &numbers)
{
    const FieldDef &number = items.field(NumberField);
    const FieldDef &key = items.field(CounterField);
    const QString sql = QStringLiteral("UPDATE ") + quoteIdent(number.baseTable) + QStringLiteral(" SET ") +
                        quoteIdent(number.baseColumn) + QStringLiteral("=? WHERE ") + quoteIdent(key.baseColumn) +
                        QStringLiteral("=?");
    SqlConnection *conn = items.connection();
    for (int i = 0; i < keys.size(); ++i) {
        const qint64 k = keys[i].toLongLong();
        if (numbers.contains(k) && numbers.value(k) == double(i))
            continue;
        if (conn->executeNative(sql, {double(i), keys[i]}) == 0)
            throw DatabaseError(QStringLiteral("Row cannot be located for updating. Some values may have been "
                                               "changed since it was last read."));
    }
}

} // namespace

QVector<ColumnPair> copiedColumns(const Dataset &library, const Dataset &items, int first, int last)
{
    QVector<ColumnPair> out;
    const int end = last < 0 ? library.fieldCount() - 1 : std::min(last, library.fieldCount() - 1);
    for (int i = std::max(first, 1); i <= end; ++i) {
        const QString &name = library.fields()[i].name;
        const int target = items.fieldIndex(name);
        if (target >= 0 && !isLinkColumn(items.fields()[target].name))
            out.push_back({i, target});
    }
    return out;
}

double insertedNumber(double base, int k)
{
    return base + 0.001 * double(k * (k + 1) / 2);
}

int insertItems(Dataset &library, const QList<int> &positions, Dataset &items, const Dataset &operations,
                const QString &linkField)
{
    if (positions.isEmpty())
        return 0;
    // What was typed into either list is stored before rows are taken or placed.
    library.checkBrowseMode();
    items.checkBrowseMode();
    const QVariant operation = currentOperation(operations);
    const int keyField = items.fieldIndex(CounterField);
    const int numberField = items.fieldIndex(NumberField);
    if (keyField < 0 || numberField < 0)
        throw DatabaseError(QStringLiteral("%1: an item list needs the fields S_COUNTER and S_NUMBER").arg(items.name()));

    // The list as it is shown, to place the new rows should it be renumbered.
    QVector<QVariant> shown;
    QHash<qint64, double> numbers;
    for (int p = 0; p < items.recordCount(); ++p) {
        shown << items.valueAt(p, keyField);
        const QVariant n = items.valueAt(p, numberField);
        if (!n.isNull())
            numbers.insert(shown.back().toLongLong(), n.toDouble());
    }
    const int after = items.position();
    const QVariant current = after >= 0 ? items.valueAt(after, numberField) : QVariant();
    const double base = current.isNull() ? 0.0 : current.toDouble();

    const QVector<ColumnPair> columns = copiedColumns(library, items);
    QVector<QVariant> inserted;
    WriteGroup group(items.connection());
    for (int k = 1; k <= positions.size(); ++k) {
        library.moveTo(positions[k - 1]);
        items.insert();
        const double number = insertedNumber(base, k);
        items.setValue(numberField, number);
        setLink(items, operation, linkValue(library, linkField));
        copyValues(library, items, columns);
        items.post();
        inserted << items.value(keyField);
        numbers.insert(inserted.back().toLongLong(), number);
    }
    if (inserted.size() > ThousandthsRows) {
        // Past 44 rows the thousandths reach the next row's number: the new rows are
        // put where they belong by numbering the whole list.
        QVector<QVariant> order = shown.mid(0, after + 1);
        order += inserted;
        order += shown.mid(after + 1);
        numberInOrder(items, order, numbers);
    }
    group.commit();
    items.refresh();
    return int(inserted.size());
}

bool replaceItem(Dataset &library, Dataset &items, const Dataset &operations, const QString &linkField)
{
    library.checkBrowseMode();
    if (!hasCurrentRow(library))
        return false;
    const int n = library.fieldCount();
    // The old provider took at most 95 fields in one post.
    constexpr int FirstPassEnd = 94;
    const QVariant operation = currentOperation(operations);
    if (items.state() != DatasetState::Insert && items.position() < 0)
        items.insert();
    else
        items.edit();
    setLink(items, operation, linkValue(library, linkField));
    copyValues(library, items, copiedColumns(library, items, 1, n >= 96 ? FirstPassEnd : -1));
    items.post();
    if (n >= 96) {
        items.edit();
        copyValues(library, items, copiedColumns(library, items, FirstPassEnd + 1));
        items.post();
    }
    return true;
}

bool showLinkedRow(Dataset &library, const QString &table, const QString &linkField, qint64 link)
{
    if (library.isOpen())
        library.checkBrowseMode();
    library.setSql(QStringLiteral("select * from ") + table);
    library.open();
    if (!library.hasField(linkField))
        return false;
    return library.locate(linkField, link);
}

bool copyRow(Dataset &library, QStringList &clipboard)
{
    library.checkBrowseMode();
    if (!hasCurrentRow(library))
        return false;
    const int n = library.fieldCount();
    QStringList copied{QString()};
    QVector<QVariant> values{QVariant()};
    for (int i = 1; i < n; ++i) {
        copied << library.text(i);
        values << library.value(i);
    }
    clipboard = copied;
    library.insert();
    for (int i = 1; i < n; ++i) {
        const FieldDef &f = library.fields()[i];
        if (!f.baseTable.isEmpty() && !f.primaryKey)
            library.setValue(i, values[i]);
    }
    library.post();
    return true;
}

} // namespace LibraryCommands
