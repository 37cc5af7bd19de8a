/*
 * Builds the column lists for the settings window's table editors. Two helpers do the work: column
 * sets a field name, title and width, and centredTitle centres a column's header. The layout
 * editor chooses each column's look from its position in the table's field list. The pick-list,
 * report-package and stored-query editors have fixed lists of field names.
 */
#include "settings/editorcolumns.h"

namespace {

constexpr Qt::Alignment Centred = Qt::AlignHCenter | Qt::AlignVCenter;

// Every other GridColumn member keeps its default value, so each caller sets only what differs
// from it.
GridColumn column(const QString &field, const QString &title, int width)
{
    GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.width = width;
    return c;
}

// Takes the column by value and returns the changed copy, so it can wrap a column() call in a
// single expression.
GridColumn centredTitle(GridColumn c)
{
    c.titleAlignment = Centred;
    return c;
}

} // namespace

// Gives one column per layout field, in the same order. A list of fewer than seven fields stops
// before the later cases, and an empty list gives no columns.
QVector<GridColumn> layoutEditorColumns(const QStringList &layoutFields, const QStringList &dataFields)
{
    QVector<GridColumn> columns;
    for (qsizetype i = 0; i < layoutFields.size(); ++i) {
        // This default, width 64 with an empty title, is kept only for positions past 6.
        GridColumn c = column(layoutFields.at(i), QString(), 64);
        switch (i) {
        case 0: c.visible = false; break;
        case 1:
            // Each case rebuilds the column from column(), so only the field name of the default
            // survives; the width 64 is replaced by the case's own width.
            c = centredTitle(column(c.fieldName, QStringLiteral("Show"), 40));
            c.alignment = Centred;
            // The Show drop-down lists True first, while Read Only (case 6) lists False first.
            c.pickList = {QStringLiteral("True"), QStringLiteral("False")};
            break;
        case 2:
            c = centredTitle(column(c.fieldName, QStringLiteral("Order"), 40));
            c.alignment = Centred;
            break;
        case 3: c = centredTitle(column(c.fieldName, QStringLiteral("Width"), 30)); break;
        case 4: c = centredTitle(column(c.fieldName, QStringLiteral("Heading"), 100)); break;
        case 5:
            c = centredTitle(column(c.fieldName, QStringLiteral("Data Field"), 110));
            // The Data Field drop-down offers exactly the names the caller passed in.
            c.pickList = dataFields;
            break;
        case 6:
            c = centredTitle(column(c.fieldName, QStringLiteral("Read Only"), 55));
            c.pickList = {QStringLiteral("False"), QStringLiteral("True")};
            break;
        default: break;
        }
        columns.append(c);
    }
    return columns;
}

QVector<GridColumn> picklistEditorColumns()
{
    return {centredTitle(column(QStringLiteral("fieldname"), QStringLiteral("Field Name"), 150)),
            centredTitle(column(QStringLiteral("item"), QStringLiteral("Item"), 250))};
}

QVector<GridColumn> reportPackageEditorColumns()
{
    // The list is edited in the memo window that a click on the cell opens: a cell
    // editor would flatten its lines and, still open, write its old text back.
    GridColumn list = centredTitle(column(QStringLiteral("REPORTS_MEMO"), QStringLiteral("List"), 300));
    list.readOnly = true;
    return {centredTitle(column(QStringLiteral("PACKAGE"), QStringLiteral("Package"), 150)), list};
}

QVector<GridColumn> storedQueryEditorColumns()
{
    // Only the ID column is read-only here, and none of these four titles is centred.
    GridColumn id = column(QStringLiteral("SQL_ID"), QStringLiteral("ID"), 40);
    id.readOnly = true;
    return {id, column(QStringLiteral("Group"), QStringLiteral("Group #"), 45),
            column(QStringLiteral("Title"), QStringLiteral("Title"), 200),
            column(QStringLiteral("SQLStatement"), QStringLiteral("SQLStatement"), 400)};
}
