#pragma once
#include <QFlags>
#include <optional>

// The option set of the old data grids. Kept apart from the grid widget so that the
// rules that choose options need no widget headers.
enum class GridOption {
    Editing = 0x1,      // cells are edited in place
    Titles = 0x2,       // column titles shown
    Indicator = 0x4,    // row indicator column
    ColumnResize = 0x8, // the user can resize columns
    ColLines = 0x10,
    RowLines = 0x20,
    Tabs = 0x40,                // Tab moves between cells
    AlwaysShowSelection = 0x80, // selection stays visible without focus
    ConfirmDelete = 0x100,      // ask before Ctrl+Delete deletes a row
    CancelOnExit = 0x200,       // an inserted row left untouched is dropped
    AlwaysShowEditor = 0x400,   // the cell editor is always open on the current cell
    MultiSelect = 0x800,        // several rows selectable (Ctrl/Shift-click), shown highlighted
};
Q_DECLARE_FLAGS(GridOptions, GridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(GridOptions)

namespace GridOptionRules {

// The operation grid as designed: both configurable options on.
GridOptions designedOperationGrid();
// The item tab grids as designed: no selection shown without focus, but a delete
// confirmation and untouched new rows dropped; the setup grid also has no
// always-open editor.
GridOptions designedTabGrid(bool setupGrid = false);

// What the EditAlways and HighlightLine options make of the grids. Every tab grid
// gets the operation grid's complete set, so the designed differences between
// them disappear. The router grids get that set only with HighlightLine on;
// without it they keep what they have (routerGrids is empty).
struct AppliedOptions {
    GridOptions operationGrid;
    GridOptions tabGrids;
    std::optional<GridOptions> routerGrids;
};
AppliedOptions apply(GridOptions operationGrid, bool editAlways, bool highlightLine);

} // namespace GridOptionRules
