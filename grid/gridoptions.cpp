/*
 * Computes grid option sets from one shared base: the designed sets for the operation grid and the
 * tab grids, and what the EditAlways and HighlightLine settings make of them.
 */
#include "grid/gridoptions.h"

namespace GridOptionRules {

namespace {

// The first flag is wrapped in GridOptions so that the chained | operators build a flag set in a
// constant expression.
constexpr GridOptions Common = GridOptions(GridOption::Editing) | GridOption::Titles | GridOption::Indicator
                               | GridOption::ColumnResize | GridOption::ColLines | GridOption::RowLines
                               | GridOption::Tabs;

// Works on a copy: the set passed in is left unchanged and the copy comes back with the one flag
// forced on or off.
GridOptions with(GridOptions set, GridOption option, bool on)
{
    set.setFlag(option, on);
    return set;
}

} // namespace

GridOptions designedOperationGrid()
{
    return Common | GridOption::AlwaysShowSelection | GridOption::AlwaysShowEditor | GridOption::MultiSelect;
}

GridOptions designedTabGrid(bool setupGrid)
{
    // AlwaysShowEditor is added to every tab grid and then forced off again when setupGrid is
    // true.
    return with(Common | GridOption::ConfirmDelete | GridOption::CancelOnExit | GridOption::AlwaysShowEditor
                    | GridOption::MultiSelect,
                GridOption::AlwaysShowEditor, !setupGrid);
}

AppliedOptions apply(GridOptions operationGrid, bool editAlways, bool highlightLine)
{
    AppliedOptions out;
    // Only these two flags are overwritten; every other flag is taken from operationGrid exactly
    // as it was passed in.
    out.operationGrid = with(operationGrid, GridOption::AlwaysShowEditor, editAlways);
    out.operationGrid = with(out.operationGrid, GridOption::MultiSelect, highlightLine);
    out.tabGrids = out.operationGrid;
    if (highlightLine)
        out.routerGrids = out.operationGrid;
    return out;
}

} // namespace GridOptionRules
