/*
 * Maps the main window's active item-tab caption to a tab number 1 .. Count by comparing it with
 * the settings window's current tab names. It then turns that number into the tab's grid, item
 * dataset, table name or library query. Every Active function reads the caption and the names
 * again on each call, so nothing is kept between calls. When the main window host or the settings
 * window is absent, the tab number is 0 and the look-ups give nullptr, an empty string or false.
 */
#include "plan/itemtabs.h"

#include "grid/dbgrid.h"

#include "data/datamodule.h"
#include "settings/settingsform.h"
#include "shell/mainwindowhost.h"

namespace ItemTabs {

int matchingTab(const QString &caption, const Names &names)
{
    int found = 0;
    // The loop keeps overwriting found instead of stopping. With names {"A", "B", "A", ...} and
    // caption "A", the result is 3, not 1.
    for (int n = 1; n <= Count; ++n)
        if (names[size_t(n - 1)] == caption)
            found = n;
    return found;
}

bool sortsByNumber(const QString &caption, const Names &names, const Names &sorts)
{
    // Unlike matchingTab, this stops at the first index where both the name and the S_NUMBER sort
    // hold. Any one of several same-named tabs sorting by number therefore makes it true.
    for (size_t i = 0; i < size_t(Count); ++i)
        if (names[i] == caption && sorts[i].toUpper() == QLatin1String("S_NUMBER"))
            return true;
    return false;
}

Dataset *itemDataset(TDataModule1 &dm, int tab)
{
    if (tab < 1 || tab > Count)
        return nullptr;
    // Tab n is index n - 1 of the data module's item tables.
    return dm.itemTables()[size_t(tab - 1)];
}

Dataset *libraryQuery(TDataModule1 &dm, int tab)
{
    // The array follows the tab numbering, so tab 5 (Tools) gives ToolQuery and tab 4 gives
    // InspectionQuery.
    Dataset *const queries[Count] = {&dm.ProcessQuery, &dm.ControlQuery, &dm.SetupQuery, &dm.InspectionQuery,
                                     &dm.ToolQuery,    &dm.FixtureQuery, &dm.GageQuery};
    return tab >= 1 && tab <= Count ? queries[tab - 1] : nullptr;
}

Names currentNames()
{
    Names names;
    // Without the settings window every entry stays a default-constructed QString.
    if (Settings)
        for (int n = 1; n <= Count; ++n)
            names[size_t(n - 1)] = Settings->tabName(n);
    return names;
}

Names currentSorts()
{
    Names sorts;
    if (Settings)
        for (int n = 1; n <= Count; ++n)
            sorts[size_t(n - 1)] = Settings->tabSort(n);
    return sorts;
}

} // namespace ItemTabs

namespace {

int activeTab()
{
    if (!mainWindowHost() || !Settings)
        return 0;
    return ItemTabs::matchingTab(ActiveTabCaption(), ItemTabs::currentNames());
}

} // namespace

QString ActiveTabCaption()
{
    if (!mainWindowHost())
        return {};
    return mainWindowHost()->currentItemTabCaption();
}

DBGrid *ActiveItemGrid()
{
    const int tab = activeTab();
    // activeTab returns a nonzero tab only after it has seen a host, so the host is only asked for
    // a grid in that case.
    return tab > 0 ? mainWindowHost()->itemGrid(tab) : nullptr;
}

Dataset *ActiveItemDataset()
{
    DBGrid *grid = ActiveItemGrid();
    return grid ? grid->dataset() : nullptr;
}

QString ActiveItemTableName()
{
    const int tab = activeTab();
    if (tab == 0 || !DataModule1)
        return {};
    // Here tab is already within 1 .. Count, so itemDataset's out-of-range nullptr cannot come
    // back from it.
    return ItemTabs::itemDataset(*DataModule1, tab)->tableName();
}

Dataset *ActiveLibraryQuery()
{
    const int tab = activeTab();
    return tab > 0 && DataModule1 ? ItemTabs::libraryQuery(*DataModule1, tab) : nullptr;
}

bool ActiveTabSortsByNumber()
{
    if (!mainWindowHost() || !Settings)
        return false;
    // This matches the caption against the names directly rather than through activeTab. The
    // first-match rule of sortsByNumber therefore applies, not the last-match rule of matchingTab.
    return ItemTabs::sortsByNumber(ActiveTabCaption(), ItemTabs::currentNames(), ItemTabs::currentSorts());
}
