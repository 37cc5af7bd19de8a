/*
 * Holds a fixed table describing the main window's eight grids and builds one grid's columns from
 * its layout table and field dataset. The grid is chosen by the builder's number 1 .. 8, and the
 * datasets are reached through member pointers into the data module. Columns come from
 * buildMainGridColumns and are then passed by value through withPicklists, which replaces their
 * drop-down lists.
 */
#include "plan/maingrids.h"

#include "grid/gridlayout.h"

#include "data/datamodule.h"

#include <array>

namespace {

using DM = TDataModule1;

// Entries are in builder-number order, so entry n sits at index n - 1, which mainGridInfo relies
// on. The tabIndex column is not in that order: grid 5 is tab 0. The captions are only marked for
// translation here.
const std::array<MainGridInfo, 8> Grids = {{
    {1, -1, &DM::SettingsProgramTable, &DM::ProgQuery, QT_TRANSLATE_NOOP("TMainForm", "Set Program Grid"),
     QT_TRANSLATE_NOOP("TMainForm", "Operations Grid Picklists")},
    {2, 4, &DM::SettingsGrid2Table, &DM::ToolTable, QT_TRANSLATE_NOOP("TMainForm", "Set Tool Grid"),
     QT_TRANSLATE_NOOP("TMainForm", "Tools Grid Picklists")},
    {3, 5, &DM::SettingsGrid5Table, &DM::FixtureTable, QT_TRANSLATE_NOOP("TMainForm", "Set Fixture Grid"),
     QT_TRANSLATE_NOOP("TMainForm", "Fixture Grid Picklists")},
    {4, 6, &DM::SettingsGrid6Table, &DM::GageTable, QT_TRANSLATE_NOOP("TMainForm", "Set Gages Grid"),
     QT_TRANSLATE_NOOP("TMainForm", "Gages Grid Picklists")},
    {5, 0, &DM::SettingsGrid11Table, &DM::ProcessTable, QT_TRANSLATE_NOOP("TMainForm", "Set Process Grid"),
     QT_TRANSLATE_NOOP("TMainForm", "Process Grid Picklists")},
    {6, 1, &DM::SettingsGrid16Table, &DM::ControlTable, QT_TRANSLATE_NOOP("TMainForm", "Set Control Grid"),
     QT_TRANSLATE_NOOP("TMainForm", "Control Grid Picklists")},
    {7, 3, &DM::SettingsGrid12Table, &DM::InspectionTable, QT_TRANSLATE_NOOP("TMainForm", "Set Inspection Grid"),
     QT_TRANSLATE_NOOP("TMainForm", "Inspection Grid Picklists")},
    {8, 2, &DM::SettingsGrid17Table, &DM::SetupTable, QT_TRANSLATE_NOOP("TMainForm", "Set Setup Grid"),
     QT_TRANSLATE_NOOP("TMainForm", "Setup Grid Picklists")},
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
    // The member pointers select the layout and field datasets of the dm instance passed in.
    return buildColumnsFromLayout(dm.*info->layout, dm.*info->dataset);
}

QVector<GridColumn> withPicklists(QVector<GridColumn> columns, Dataset &picklist)
{
    clearPicklists(columns);
    applyPicklist(columns, picklist);
    return columns;
}
