#include "plan/maingrids.h"

#include "grid/gridlayout.h"

#include "data/datamodule.h"

#include <array>

namespace {

const std::array<MainGridInfo, 8> Grids = {{
    {1, -1, "grid1", "ProgQuery", "Set Program Grid", "Operations Grid Picklists"},
    {2, 4, "grid2", "ToolTable", "Set Tool Grid", "Tools Grid Picklists"},
    {3, 5, "FixtureGrid", "FixtureTable", "Set Fixture Grid", "Fixture Grid Picklists"},
    {4, 6, "GagesGrid", "GageTable", "Set Gages Grid", "Gages Grid Picklists"},
    {5, 0, "ProcessGrid", "ProcessTable", "Set Process Grid", "Process Grid Picklists"},
    {6, 1, "ControlGrid", "ControlTable", "Set Control Grid", "Control Grid Picklists"},
    {7, 3, "InspectionGrid", "InspectionTable", "Set Inspection Grid", "Inspection Grid Picklists"},
    {8, 2, "SetupGrid", "SetupTable", "Set Setup Grid", "Setup Grid Picklists"},
}};

} // namespace

const MainGridInfo *mainGridInfo(int number)
{
    if (number < 1 || number > int(Grids.size()))
        return nullptr;
    return &Grids[size_t(number - 1)];
}

QVector<GridColumn> buildMainGridColumns(TDataModule1 &dm, int number)
{
    const MainGridInfo *info = mainGridInfo(number);
    if (!info)
        return {};
    Dataset *layout = dm.layoutTable(QString::fromLatin1(info->layoutTable));
    Dataset *data = dm.dataset(QString::fromLatin1(info->dataset));
    if (!layout || !data)
        return {};
    return buildColumnsFromLayout(*layout, *data);
}

QVector<GridColumn> withPicklists(QVector<GridColumn> columns, Dataset &picklist)
{
    clearPicklists(columns);
    applyPicklist(columns, picklist);
    return columns;
}
