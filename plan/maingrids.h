#pragma once
#include <QString>
#include <QVector>

#include "grid/gridcolumn.h"

class Dataset;
class TDataModule1;

// The main window's eight grids as the layout builder numbers them, with their
// layout tables, datasets and start-up captions.
struct MainGridInfo {
    int number;                     // 1 .. 8, the builder's number
    int tabIndex;                   // index among TabGrid1 .. TabGrid7; -1 for Grid1
    Dataset TDataModule1::*layout;  // dataset on the settings table with the grid's layout
    Dataset TDataModule1::*dataset; // dataset whose fields a layout row may name
    const char *stepCaption;        // start-up caption of the column build
    const char *picklistCaption;    // start-up caption of the drop-down list pass
};

// Nullptr outside 1 .. 8.
const MainGridInfo *mainGridInfo(int number);

// The columns of grid number from its layout table (whose current row moves). A closed
// layout table (no settings database) raises the data layer's error.
QVector<GridColumn> buildMainGridColumns(TDataModule1 &dm, int number);

// The drop-down lists the columns get from the picklist table (walked once per
// column): the lists built with the columns are dropped first, including the
// "True"/"False" of boolean columns.
QVector<GridColumn> withPicklists(QVector<GridColumn> columns, Dataset &picklist);
