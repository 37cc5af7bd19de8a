/*
 * Turns the rows of a layout table into grid columns and fills column value lists from a picklist
 * table. Both walk their tables with first() and next(), so each call leaves that table's current
 * row moved. Pick lists are only ever appended to, so clearPicklists must run before applyPicklist
 * when the lists are rebuilt.
 */
#include "grid/gridlayout.h"

#include "data/dataset.h"

QVector<GridColumn> buildColumnsFromLayout(Dataset &layout, const Dataset &data)
{
    QVector<GridColumn> columns;
    // The count is taken once and the loop makes that many next() calls, instead of testing for
    // the end of the table.
    const int rows = layout.recordCount();
    layout.first();
    for (int n = 0; n < rows; ++n) {
        const QString heading = layout.text(QStringLiteral("heading"));
        if (!heading.isEmpty() && layout.asBoolean(QStringLiteral("show"))) {
            const QString field = layout.text(QStringLiteral("field"));
            const int index = data.fieldIndex(field);
            if (index >= 0) {
                GridColumn column;
                column.fieldName = field;
                // The type is read only after fieldIndex found the field, so the index into data's
                // field list is never negative here.
                if (data.fields()[index].type == FieldType::Boolean)
                    column.pickList = QStringList{QStringLiteral("True"), QStringLiteral("False")};
                column.title = heading;
                // The stored width is read as an integer and narrowed to int with no range check.
                column.width = int(layout.asInteger(QStringLiteral("width")));
                column.readOnly = layout.asBoolean(QStringLiteral("read_only"));
                columns << column;
            }
        }
        layout.next();
    }
    return columns;
}

void clearPicklists(QVector<GridColumn> &columns)
{
    for (GridColumn &column : columns)
        column.pickList.clear();
}

void applyPicklist(QVector<GridColumn> &columns, Dataset &picklist)
{
    // Both field positions are looked up once, outside the loops, and rows are read by position.
    const int fieldname = picklist.fieldIndex(QStringLiteral("fieldname"));
    const int item = picklist.fieldIndex(QStringLiteral("item"));
    for (GridColumn &column : columns) {
        // The table is rewound for every column: 5 columns over 20 picklist rows make 100 row
        // reads. Items are appended after what the list already holds, such as the True and False
        // of a boolean column, and running this twice without clearing lists every item twice.
        picklist.first();
        while (!picklist.eof()) {
            if (picklist.text(fieldname) == column.fieldName)
                column.pickList << picklist.text(item);
            picklist.next();
        }
    }
}
