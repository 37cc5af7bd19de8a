#include "library/librarycommands.h"
#include "library/itemcolumns.h"

#include "data/connection.h"
#include "data/dataset.h"

#include <algorithm>

namespace LibraryCommands {

namespace {

bool isLinkColumn(const QString &itemField)
{
    for (const QString &f :
         {ItemColumns::Counter, ItemColumns::Owner, ItemColumns::Number, ItemColumns::Link, ItemColumns::UseLink})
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
    items.setValue(ItemColumns::Owner, operation);
    items.setValue(ItemColumns::Link, link);
    items.setValue(ItemColumns::UseLink, true);
}

QVariant linkValue(const Dataset &library, const QString &linkField)
{
    const int f = library.fieldIndex(linkField);
    return f >= 0 ? library.value(f) : QVariant();
}

// A row of the item list as the renumbering finds it: by its key, or by its rowid
// when it was just written.
struct ListedRow {
    QVariant id;
    bool byRowid = false;
    QVariant number;
};

// Numbers the rows 0, 1, 2 ... in the given order, writing only the numbers that
// change, one statement each (inside the caller's write group).
void numberInOrder(const Dataset &items, const QVector<ListedRow> &rows)
{
    const FieldDef &number = items.field(ItemColumns::Number);
    const FieldDef &key = items.field(ItemColumns::Counter);
    const QString set = QStringLiteral("UPDATE ") + quoteIdent(number.baseTable) + QStringLiteral(" SET ")
                        + quoteIdent(number.baseColumn) + QStringLiteral("=? WHERE ");
    const QString byKey = set + quoteIdent(key.baseColumn) + QStringLiteral("=?");
    const QString byRowid = set + QStringLiteral("rowid=?");
    SqlConnection *conn = items.connection();
    for (int i = 0; i < rows.size(); ++i) {
        const ListedRow &row = rows[i];
        if (!row.number.isNull() && row.number.toDouble() == double(i))
            continue;
        if (conn->executeNative(row.byRowid ? byRowid : byKey, {double(i), row.id}) == 0)
            throw DatabaseError(QStringLiteral("Row cannot be located for updating. Some values may have been "
                                               "changed since it was last read."));
    }
}

// What a field stores for a value, as the database takes it.
QVariant bindable(const QVariant &value, const FieldDef &field)
{
    const QVariant v = convertForField(value, field);
    return field.type == FieldType::DateTime ? QVariant(canonicalText(v, FieldType::DateTime)) : v;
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
    const int keyField = items.fieldIndex(ItemColumns::Counter);
    const int numberField = items.fieldIndex(ItemColumns::Number);
    if (keyField < 0 || numberField < 0 || items.fields()[numberField].baseTable.isEmpty())
        throw DatabaseError(
            QStringLiteral("%1: an item list needs the fields S_COUNTER and S_NUMBER").arg(items.name()));
    const QString table = items.fields()[numberField].baseTable;

    // The list as it is shown, to place the new rows should it be renumbered.
    QVector<ListedRow> shown;
    for (int p = 0; p < items.recordCount(); ++p)
        shown.push_back({items.valueAt(p, keyField), false, items.valueAt(p, numberField)});
    const int after = items.position();
    const QVariant current = after >= 0 ? items.valueAt(after, numberField) : QVariant();
    const double base = current.isNull() ? 0.0 : current.toDouble();

    // One statement for every new row: its number and link, then the copied columns.
    const QVector<ColumnPair> columns = copiedColumns(library, items);
    QVector<int> targets{numberField, items.fieldIndex(ItemColumns::Owner), items.fieldIndex(ItemColumns::Link),
                         items.fieldIndex(ItemColumns::UseLink)};
    for (const ColumnPair &c : columns)
        targets << c.item;
    QStringList names, marks;
    for (int f : targets) {
        if (f < 0)
            throw DatabaseError(
                QStringLiteral("%1: an item list needs the fields S_ID, T_LINK and T_USE_LINK").arg(items.name()));
        const FieldDef &def = items.fields()[f];
        if (def.baseTable.compare(table, Qt::CaseInsensitive) != 0)
            throw DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(def.name));
        names << quoteIdent(def.baseColumn);
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("INSERT INTO ") + quoteIdent(table) + QStringLiteral(" (")
                           + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                           + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    const int link = library.fieldIndex(linkField);
    SqlConnection *conn = items.connection();

    QVector<ListedRow> inserted;
    try {
        WriteGroup group(conn);
        for (int k = 1; k <= positions.size(); ++k) {
            const int source = positions[k - 1];
            const double number = insertedNumber(base, k);
            QVariantList values{
                bindable(number, items.fields()[numberField]), bindable(operation, items.fields()[targets[1]]),
                bindable(link >= 0 ? library.valueAt(source, link) : QVariant(), items.fields()[targets[2]]),
                bindable(true, items.fields()[targets[3]])};
            // Values travel as text; an empty library value stays empty. Between
            // fields of one type the text would give back the value itself.
            for (const ColumnPair &c : columns) {
                const QVariant v = library.valueAt(source, c.library);
                const FieldDef &target = items.fields()[c.item];
                if (v.isNull() || library.fields()[c.library].type == target.type)
                    values << bindable(v, target);
                else
                    values << bindable(library.textAt(source, c.library), target);
            }
            conn->executeNative(insert, values);
            inserted.push_back({conn->lastInsertId(), true, number});
        }
        if (inserted.size() > ThousandthsRows) {
            // Past 44 rows the thousandths reach the next row's number: the new rows
            // are put where they belong by numbering the whole list.
            QVector<ListedRow> order = shown.mid(0, after + 1);
            order += inserted;
            order += shown.mid(after + 1);
            numberInOrder(items, order);
        }
        group.commit();
    } catch (...) {
        // Show what was written before the error; the error itself goes on.
        try {
            items.refresh();
        } catch (...) {
        }
        throw;
    }
    // The source ends on the last row taken, the list on the last row written.
    library.moveTo(positions.back());
    items.refresh();
    // The statement goes through the dialect, where names are bracketed.
    const QVariant last = conn->scalar(
        QStringLiteral("SELECT [%1] FROM [%2] WHERE rowid=?").arg(items.fields()[keyField].baseColumn, table),
        {inserted.back().id});
    items.locate(items.fields()[keyField].name, last);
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

bool copyRow(Dataset &library, CopiedRow &clipboard)
{
    library.checkBrowseMode();
    if (!hasCurrentRow(library))
        return false;
    const int n = library.fieldCount();
    CopiedRow copied{QStringList{QString()}};
    copied.table = library.sourceTable();
    copied.columns = library.fieldNames();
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
