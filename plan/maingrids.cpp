#include "plan/maingrids.h"

#include "grid/gridlayout.h"

#include "data/datamodule.h"

#include <array>

namespace {

using DM = TDataModule1;

const std::array<MainGridInfo, 8> Grids = {{
    {1, -1, &DM::SettingsProgramTable, &DM::ProgQuery, "Set Program Grid", "Operations Grid Picklists"},
    {2, 4, &DM::SettingsGrid2Table, &DM::ToolTable, "Set Tool Grid", "Tools Grid Picklists"},
    {3, 5, &DM::SettingsGrid5Table, &DM::FixtureTable, "Set Fixture Grid", "Fixture Grid Picklists"},
    {4, 6, &DM::SettingsGrid6Table, &DM::GageTable, "Set Gages Grid", "Gages Grid Picklists"},
    {5, 0, &DM::SettingsGrid11Table, &DM::ProcessTable, "Set Process Grid", "Process Grid Picklists"},
    {6, 1, &DM::SettingsGrid16Table, &DM::ControlTable, "Set Control Grid", "Control Grid Picklists"},
    {7, 3, &DM::SettingsGrid12Table, &DM::InspectionTable, "Set Inspection Grid", "Inspection Grid Picklists"},
    {8, 2, &DM::SettingsGrid17Table, &DM::SetupTable, "Set Setup Grid", "Setup Grid Picklists"},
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
    return buildColumnsFromLayout(dm.*info->layout, dm.*info->dataset);
}

QVector<GridColumn> withPicklists(QVector<GridColumn> columns, Dataset &picklist)
{
    clearPicklists(columns);
    applyPicklist(columns, picklist);
    return columns;
}
