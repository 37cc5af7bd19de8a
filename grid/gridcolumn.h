#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

// One column of a data grid: which field it shows and how. Kept apart from the grid
// widget so that the layout builder and its tests need no widget headers.
struct GridColumn {
    QString fieldName; // bound field, as the layout row spells it
    QString title;     // "" shows the field name
    int width = 64;    // pixels
    bool readOnly = false;
    bool visible = true;
    QStringList pickList; // non-empty: the cell editor is a drop-down of these values
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;

    bool operator==(const GridColumn &) const = default;
};
