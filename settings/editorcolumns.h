#pragma once
#include <QStringList>
#include <QVector>

#include "grid/gridcolumn.h"

// Columns of the settings window's table editors.

// A layout table shown in its physical column order and labelled by position: the
// key hidden, then Show, Order, Width, Heading, Data Field and Read Only. dataFields
// are the names the "Data Field" drop-down offers. Columns past the seventh keep
// their field names as titles.
QVector<GridColumn> layoutEditorColumns(const QStringList &layoutFields, const QStringList &dataFields);

QVector<GridColumn> picklistEditorColumns();
QVector<GridColumn> reportPackageEditorColumns();
QVector<GridColumn> storedQueryEditorColumns();
