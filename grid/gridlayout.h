#pragma once
#include <QVector>

#include "grid/gridcolumn.h"

class Dataset;

// The grid layout rules of the settings database: which layout rows become columns,
// and which picklist values each column offers. Plain functions over datasets, shared
// by every window that builds its grids from a layout table.

// Walks the layout table (its current row moves) from its first row through as many
// rows as it has. A row becomes a column when its heading is not empty, show is true
// and its field names a field of data (letter case ignored). The column keeps the
// field as the row spells it; a boolean field offers "True" and "False".
QVector<GridColumn> buildColumnsFromLayout(Dataset &layout, const Dataset &data);

// Empties the value list of every column.
void clearPicklists(QVector<GridColumn> &columns);

// Appends to each column, in the order the picklist table yields its rows (walked
// from the first row for every column), the item of every row whose fieldname is the
// column's field spelled exactly alike (letter case counts).
void applyPicklist(QVector<GridColumn> &columns, Dataset &picklist);
