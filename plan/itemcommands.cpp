#include "plan/itemcommands.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "shell/prompter.h"

#include <QCoreApplication>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace ItemCommands {

namespace {

const QString NumberField = QStringLiteral("S_NUMBER");
const QString CounterField = QStringLiteral("S_COUNTER");

bool hasCurrentRow(const Dataset &d)
{
    return d.isOpen() && d.position() >= 0 && d.recordCount() > 0;
}

bool isWhole(double v)
{
    return std::isfinite(v) && v == std::floor(v);
}

double numberAt(const Dataset &d, int position)
{
    const QVariant v = d.valueAt(position, d.fieldIndex(NumberField));
    return v.isNull() ? std::nan("") : v.toDouble();
}

// Edits the current row (as the old code did for every row it visited) and stores it
// only when the value really changes.
void storeValue(Dataset &d, const QString &field, const QVariant &value)
{
    d.edit();
    const QVariant old = d.value(field);
    const bool same = old.isNull() || value.isNull() ? old.isNull() == value.isNull() : old == value;
    if (!same)
        d.setValue(field, value);
    d.checkBrowseMode();
}

// The current row's number, renumbering the list first when it is not one of
// 0 .. n - 1.
double wholeNumber(Dataset &d)
{
    const double c = numberAt(d, d.position());
    if (c >= 0 && c <= d.recordCount() - 1 && isWhole(c))
        return c;
    RenumberItems(d);
    return numberAt(d, d.position());
}

} // namespace

QString deleteOperationQuestion(const QString &partNumber)
{
    return QCoreApplication::translate("ItemCommands", "Delete ") + partNumber
           + QCoreApplication::translate("ItemCommands", " and all its Processes?");
}

QString cutQuestion(const QString &tabCaption)
{
    return QCoreApplication::translate("ItemCommands", "Delete ") + tabCaption
           + QCoreApplication::translate("ItemCommands", " item?");
}

bool DeleteOperation(TDataModule1 &dm, Prompter &prompter, CommandOriginator originator)
{
    // The automation interface asks the user exactly as the menu does.
    Q_UNUSED(originator);
    Dataset &operations = dm.ProgQuery;
    QString part;
    if (hasCurrentRow(operations) && operations.hasField(QStringLiteral("p_part_number")))
        part = operations.text(QStringLiteral("p_part_number"));
    const auto currentKey = [&operations] {
        return hasCurrentRow(operations) && operations.hasField(QStringLiteral("P_ID"))
                   ? operations.value(QStringLiteral("P_ID"))
                   : QVariant();
    };
    const QVariant named = currentKey();
    // No is the default: Enter, or a run that cannot show the question, deletes nothing.
    if (prompter.yesNo(deleteOperationQuestion(part), {}, Prompter::Button::No) != Prompter::Button::Yes)
        return false;
    // Only the operation the question named is deleted: should the current row have
    // moved while the question was open, nothing is.
    if (currentKey() != named) {
        prompter.message(
            QCoreApplication::translate("ItemCommands", "%1 is no longer the current operation: nothing was deleted.")
                .arg(part));
        return false;
    }

    WriteGroup group(&dm.ADOConnection1);
    const std::initializer_list<Dataset *> lists = {&dm.ToolTable,    &dm.ProcessTable,    &dm.SetupTable,
                                                    &dm.ControlTable, &dm.InspectionTable, &dm.FixtureTable,
                                                    &dm.GageTable};
    // A row still being typed is stored (or an untouched new one dropped) first, so
    // that what is deleted is what exists.
    for (Dataset *items : lists)
        if (items->isOpen())
            items->checkBrowseMode();
    {
        // The grids show the outcome once: the next operation's items, or what an
        // error left.
        const ControlsDisabled quiet({&operations, &dm.ToolTable, &dm.ProcessTable, &dm.SetupTable, &dm.ControlTable,
                                      &dm.InspectionTable, &dm.FixtureTable, &dm.GageTable});
        for (Dataset *items : lists)
            items->removeAll();
        operations.remove();
    }
    group.commit();
    return true;
}

void AddOperation(TDataModule1 &dm)
{
    dm.ProgQuery.insert();
    // The new row has no key yet: the item lists read the rows of "no operation".
    for (Dataset *items : dm.itemTables())
        if (items->isOpen())
            items->refresh();
}

void InsertItem(TDataModule1 &dm)
{
    Dataset &tools = dm.ToolTable;
    // A row still being typed is stored first: it may move, and the new row goes
    // below wherever it ends up.
    tools.checkBrowseMode();
    const int current = tools.position();
    if (current < 0 || current + 1 >= tools.recordCount()) {
        // At the end of the list (or into an empty one) the new row is appended,
        // numbered from the last row by the list's own insert event.
        tools.append();
        return;
    }
    // The list's insert goes before the current row; the new row belongs below it, so
    // it is inserted before the next row, still numbered from the row that was
    // current. Its number sorts it there, so storing it leaves it in place.
    const double base = tools.isNull(NumberField) ? 0.0 : tools.asFloat(NumberField);
    struct NumberedFrom {
        Dataset &tools;
        std::function<void(Dataset &)> event = tools.beforeInsert;
        ~NumberedFrom() { tools.beforeInsert = std::move(event); }
    } restore{tools};
    tools.beforeInsert = [&dm, base](Dataset &) { dm.ItemInsertBase = base; };
    tools.moveTo(current + 1);
    tools.insert();
}

void CopyItem(const Dataset &items, CopiedRow &clipboard)
{
    if (!hasCurrentRow(items))
        return;
    const int n = items.fieldCount();
    CopiedRow copied;
    copied.reserve(n + 1);
    for (int p = 0; p <= n; ++p)
        copied << QString();
    for (int p = 1; p < n; ++p)
        copied[p] = items.text(p);
    copied.table = items.sourceTable();
    copied.columns = items.fieldNames();
    clipboard = copied;
}

void DeleteItem(Dataset &items, CopiedRow &clipboard)
{
    if (!hasCurrentRow(items))
        return;
    CopyItem(items, clipboard);
    items.remove();
}

bool CutItem(Dataset &items, CopiedRow &clipboard, const QString &tabCaption, Prompter &prompter)
{
    if (!hasCurrentRow(items))
        return false;
    CopyItem(items, clipboard);
    if (!prompter.okCancel(cutQuestion(tabCaption), {}, Prompter::Button::Cancel))
        return false;
    items.remove();
    return true;
}

void PasteItem(Dataset &items, const CopiedRow &clipboard, const Dataset &operations)
{
    if (clipboard.isEmpty())
        return;
    const int n = items.fieldCount();
    // Positions mean the same columns only within one table: from another one (a
    // library row, another tab's list) a position would put values into whatever
    // column happens to stand there.
    const bool byName =
        !clipboard.table.isEmpty() && clipboard.table.compare(items.sourceTable(), Qt::CaseInsensitive) != 0;
    items.insert();
    for (int p = 1; p < clipboard.size(); ++p) {
        int target = p;
        if (byName) {
            target = items.fieldIndex(clipboard.columns.value(p));
            if (target <= 0 || p >= clipboard.columns.size())
                continue;
        }
        if (target >= n)
            break;
        // A copied empty value (a null one reads as empty too) stays empty.
        const QString &text = clipboard[p];
        items.setValue(target, text.isEmpty() ? QVariant() : QVariant(text));
    }
    if (hasCurrentRow(operations) && items.hasField(QStringLiteral("S_ID"))
        && operations.hasField(QStringLiteral("P_ID")))
        items.setValue(QStringLiteral("S_ID"), operations.value(QStringLiteral("P_ID")));
    items.post();
}

void RenumberItems(Dataset &items)
{
    items.checkBrowseMode();
    const int n = items.recordCount();
    if (n == 0)
        return;
    const QVariant current = items.value(CounterField);
    const FieldDef &number = items.field(NumberField);
    const FieldDef &key = items.field(CounterField);
    const int numberIndex = items.fieldIndex(NumberField);
    const int keyIndex = items.fieldIndex(CounterField);
    SqlConnection *conn = items.connection();
    if (!number.baseTable.isEmpty() && key.primaryKey
        && key.baseTable.compare(number.baseTable, Qt::CaseInsensitive) == 0) {
        // Row by row through one statement by key, then one re-read of the list:
        // going through the edit buffer costs three times the writes themselves.
        const QString sql = QStringLiteral("UPDATE \"%1\" SET \"%2\"=? WHERE \"%3\"=?")
                                .arg(number.baseTable, number.baseColumn, key.baseColumn);
        // The numbers follow the display order as it was read.
        std::vector<std::pair<QVariant, int>> rows;
        rows.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const QVariant v = items.valueAt(i, numberIndex);
            if (v.isNull() || v.toDouble() != double(i))
                rows.emplace_back(items.valueAt(i, keyIndex), i);
        }
        if (rows.empty())
            return;
        try {
            WriteGroup group(conn);
            Statement stmt = conn->prepareCached(sql);
            for (const auto &[rowKey, i] : rows) {
                stmt.bind(1, double(i)).bindVariant(2, rowKey);
                const bool written = stmt.tryRun();
                conn->noteWrite();
                if (!written)
                    conn->raise();
                if (conn->changes() == 0)
                    throw DatabaseError(QStringLiteral("Row cannot be located for updating. Some values may have "
                                                       "been changed since it was last read."));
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
        items.refresh(); // keeps the current row by its key
        return;
    }
    // A stored number moves its row to its place in the list at once: the rows are
    // found by key, in the order they had when the command began.
    std::vector<QVariant> keys;
    keys.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        keys.push_back(items.valueAt(i, keyIndex));
    WriteGroup group(conn);
    for (int i = 0; i < n; ++i) {
        items.locate(CounterField, keys[size_t(i)]);
        storeValue(items, NumberField, double(i));
    }
    group.commit();
    items.locate(CounterField, current);
}

void MoveItemDown(Dataset &items)
{
    items.checkBrowseMode();
    const int n = items.recordCount();
    if (n == 0)
        return;
    WriteGroup group(items.connection());
    double c = wholeNumber(items);
    const int p = items.position();
    if (p >= n - 1) {
        group.commit();
        return;
    }
    const double m = numberAt(items, p + 1);
    if (!(isWhole(m) && m == c + 1)) {
        RenumberItems(items);
        c = numberAt(items, p);
    }
    // Three stores, each leaving the rows in a sensible order should the next fail:
    // the row first moves just past its neighbour (the list follows it there), then
    // both take whole numbers.
    storeValue(items, NumberField, (c + 1) + 0.1);
    const int moved = items.position();
    items.moveTo(moved - 1);
    storeValue(items, NumberField, c);
    items.moveTo(moved);
    storeValue(items, NumberField, c + 1);
    group.commit();
}

void MoveItemUp(Dataset &items)
{
    items.checkBrowseMode();
    const int n = items.recordCount();
    const int p = items.position();
    if (n == 0 || p <= 0)
        return;
    WriteGroup group(items.connection());
    double c = wholeNumber(items);
    const double m = numberAt(items, p - 1);
    if (!(isWhole(m) && m == c - 1)) {
        RenumberItems(items);
        c = numberAt(items, p);
    }
    storeValue(items, NumberField, (c - 2) + 0.1);
    const int moved = items.position();
    items.moveTo(moved + 1);
    storeValue(items, NumberField, c);
    items.moveTo(moved);
    storeValue(items, NumberField, c - 1);
    group.commit();
}

bool RenumberTools(Dataset &items)
{
    const QString field = QStringLiteral("t_number");
    if (!items.isOpen() || !items.hasField(field))
        return false;
    items.checkBrowseMode();
    const int n = items.recordCount();
    WriteGroup group(items.connection());
    int counter = 1;
    for (int i = 0; i < n; ++i) {
        items.moveTo(i);
        const QString text = items.text(field);
        const bool star = text == QLatin1String("*");
        if (!text.isEmpty() && !star)
            storeValue(items, field,
                       items.field(field).isNumeric() ? QVariant(counter) : QVariant(QString::number(counter)));
        if (!star)
            ++counter;
    }
    group.commit();
    return true;
}

} // namespace ItemCommands
