/*
 * Holds fixed descriptions of the settings window's pages, the order in which layout editors are
 * set up and the datasets committed on close, with lookups over them. Lookups go by caption or by
 * table name, walk Pages in order and return the first match. closingCommitTables maps each
 * dataset member in ClosingCommits to the table of the page that edits it. storePendingEdits
 * stores each dataset's pending row in turn. Two helpers list a SQLite database's tables and views
 * and normalise a chosen folder path.
 */
#include "settings/settingspages.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"

#include <QDir>
#include <algorithm>

namespace {

using K = EditorKind;
using DM = TDataModule1;

// Each entry holds the caption, editor kind, grid name, table, edited dataset, data-field dataset,
// tab number and table-list name. Pages of kind None leave grid and table empty and both dataset
// members null. Array position is the page index that settingsPageIndex returns.
const std::array<SettingsPage, SettingsPageCount> Pages = {{
    {"General", K::None, "", "", nullptr, nullptr, 0, ""},
    {"Paths", K::None, "", "", nullptr, nullptr, 0, ""},
    {"Operation Grid", K::Layout, "ProgramSettingsGrid", "grid1", &DM::SettingsProgramTable, &DM::ProgQuery, 0, ""},
    {"Tools Grid", K::Layout, "ToolsSettingsGrid", "grid2", &DM::SettingsGrid2Table, &DM::ToolTable, 5, "TeComboBox7"},
    {"Pick List", K::Picklist, "TeDBGrid3", "picklist", &DM::SettingsPicklistTable, nullptr, 0, ""},
    {"Tool Library", K::Layout, "TeDBGrid4", "ToolLibraryGrid", &DM::SettingsToolLibraryGridTable, &DM::ToolQuery, 0,
     ""},
    {"Fixture Grid", K::Layout, "TeDBGrid5", "FixtureGrid", &DM::SettingsGrid5Table, &DM::FixtureTable, 6,
     "TeComboBox9"},
    {"Gage Grid", K::Layout, "TeDBGrid6", "GagesGrid", &DM::SettingsGrid6Table, &DM::GageTable, 7, "TeComboBox11"},
    {"Process Grid", K::Layout, "TeDBGrid11", "ProcessGrid", &DM::SettingsGrid11Table, &DM::ProcessTable, 1,
     "Tab1Table"},
    {"Control Grid", K::Layout, "TeDBGrid16", "ControlGrid", &DM::SettingsGrid16Table, &DM::ControlTable, 2,
     "Tab2Table"},
    {"Op Detail Grid", K::Layout, "TeDBGrid12", "InspectionGrid", &DM::SettingsGrid12Table, &DM::InspectionTable, 4,
     "Tab4Table"},
    {"Reports", K::Reports, "TeDBGrid7", "Reports", &DM::ReportsTable, nullptr, 0, ""},
    {"Fixture Library", K::Layout, "TeDBGrid8", "FixtureLibraryGrid", &DM::SettingsFixtureLibraryTable,
     &DM::FixtureQuery, 0, ""},
    {"Gage Library", K::Layout, "TeDBGrid9", "GageLibraryGrid", &DM::SettingsGageLibraryTable, &DM::GageQuery, 0, ""},
    {"Process Library", K::Layout, "TeDBGrid10", "ProcessLibraryGrid", &DM::SettingsProcessLibraryTable,
     &DM::ProcessQuery, 0, "TeComboBox1"},
    {"Control Library", K::Layout, "TeDBGrid13", "ControlLibraryGrid", &DM::SettingsControlLibraryTable,
     &DM::ControlQuery, 0, "TeComboBox2"},
    {"Op Detail Library", K::Layout, "TeDBGrid17", "InspectionLibraryGrid", &DM::SettingsInspectionLibraryTable,
     &DM::InspectionQuery, 0, "TeComboBox3"},
    {"Router Grid", K::Layout, "TeDBGrid14", "RouterGrid", &DM::SettingsGrid14Table, &DM::RouterQuery, 0, ""},
    {"Router Items", K::Layout, "TeDBGrid15", "RouterItemsGrid", &DM::SettingsGrid15Table, &DM::RouterItemsQuery, 0,
     ""},
    {"User Menu", K::None, "", "", nullptr, nullptr, 0, ""},
    {"Setup Grid", K::Layout, "TeDBGrid1", "SetupGrid", &DM::SettingsGrid17Table, &DM::SetupTable, 3, "TeComboBox19"},
    {"Setup Library", K::Layout, "TeDBGrid2", "SetupLibraryGrid", &DM::SettingsSetupLibraryTable, &DM::SetupQuery, 0,
     ""},
    {"Machines", K::Machines, "TeDBGrid18", "Machines", &DM::MachineTable, nullptr, 0, ""},
    {"SQL", K::StoredQueries, "TeDBGrid19", "SQLTable", nullptr, nullptr, 0, ""},
}};

// There is one step for each Layout page, each with its own start-up caption, for example
// "Programs Grid" for the Operation Grid page; the Pick List, Reports, Machines and SQL pages have
// no step here.
const std::array<LayoutEditorStep, 17> LayoutSteps = {{
    {&DM::SettingsProgramTable, "Programs Grid"},
    {&DM::SettingsGrid2Table, "Tools Grid"},
    {&DM::SettingsGrid5Table, "Fixtures Grid"},
    {&DM::SettingsGrid6Table, "Gages Grid"},
    {&DM::SettingsGrid11Table, "Process Grid"},
    {&DM::SettingsGrid16Table, "Control Grid"},
    {&DM::SettingsGrid12Table, "Inspection Grid"},
    {&DM::SettingsGrid17Table, "Setup Grid"},
    {&DM::SettingsGrid14Table, "Router Grid"},
    {&DM::SettingsGrid15Table, "Router Items"},
    {&DM::SettingsToolLibraryGridTable, "Tool Library Grid"},
    {&DM::SettingsFixtureLibraryTable, "Fixture Library Grid"},
    {&DM::SettingsGageLibraryTable, "Gage Library Grid"},
    {&DM::SettingsProcessLibraryTable, "Process Library Grid"},
    {&DM::SettingsControlLibraryTable, "Control Library Grid"},
    {&DM::SettingsInspectionLibraryTable, "Inspection Library Grid"},
    {&DM::SettingsSetupLibraryTable, "Setup Library Grid"},
}};

// Stored whenever the window closes, in this order.
Dataset DM::*const ClosingCommits[] = {
    &DM::SettingsProgramTable,         &DM::SettingsGrid2Table,
    &DM::SettingsGrid5Table,           &DM::SettingsGrid6Table,
    &DM::SettingsGrid11Table,          &DM::SettingsPicklistTable,
    &DM::SettingsToolLibraryGridTable, &DM::ReportsTable,
    &DM::SettingsFixtureLibraryTable,  &DM::SettingsGageLibraryTable,
    &DM::SettingsProcessLibraryTable,
};

} // namespace

const std::array<SettingsPage, SettingsPageCount> &settingsPages()
{
    return Pages;
}

int settingsPageIndex(const QString &caption)
{
    // The match is exact and case-sensitive, unlike editorDataset's; "paths" returns -1 while
    // "Paths" returns 1.
    for (int i = 0; i < SettingsPageCount; ++i)
        if (caption == QLatin1String(Pages[size_t(i)].caption))
            return i;
    return -1;
}

const std::array<LayoutEditorStep, 17> &layoutEditorSteps()
{
    return LayoutSteps;
}

QStringList closingCommitTables()
{
    QStringList tables;
    // The outer loop keeps the order of ClosingCommits. Each of its 11 members is edited by
    // exactly one page, so the result is 11 table names starting "grid1", "grid2", "FixtureGrid".
    for (Dataset DM::*edited : ClosingCommits)
        for (const SettingsPage &page : Pages)
            if (page.edited == edited)
                tables << QString::fromLatin1(page.table);
    return tables;
}

Dataset *editorDataset(TDataModule1 &dm, const QString &table)
{
    for (const SettingsPage &page : Pages)
        if (page.edited && table.compare(QLatin1String(page.table), Qt::CaseInsensitive) == 0)
            return &(dm.*page.edited);
    return nullptr;
}

void storePendingEdit(Dataset &dataset)
{
    // A closed dataset is never touched, since checkBrowseMode is called only on an open one.
    if (dataset.isOpen())
        dataset.checkBrowseMode();
}

void storePendingEdits(const QList<Dataset *> &datasets) noexcept
{
    // The catch swallows any exception, so the first failing dataset ends the loop and the
    // datasets after it keep their pending rows; null entries are skipped.
    try {
        for (Dataset *d : datasets)
            if (d)
                storePendingEdit(*d);
    } catch (...) {
        // Silent by design: what was stored before the failure stays stored.
    }
}

QStringList tableAndViewNames(SqlConnection &connection)
{
    Dataset names(QStringLiteral("TableNames"), &connection);
    // Names whose first seven characters are "sqlite_" are SQLite's internal tables and are
    // excluded.
    names.setSql(QStringLiteral("select name from sqlite_master where type in ('table', 'view') "
                                "and substr(name, 1, 7) <> 'sqlite_'"));
    names.open();
    QStringList out;
    for (names.first(); !names.eof(); names.next())
        out << names.text(0);
    // The comparison ignores case, so "alpha", "Beta", "gamma" stay in that order instead of the
    // uppercase name sorting first.
    std::sort(out.begin(), out.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

QString withTrailingSeparator(const QString &folder)
{
    // An empty folder stays empty, and one already ending in "/" or the native separator is
    // returned unchanged; otherwise "/" is added, so "C:/Data" becomes "C:/Data/".
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QLatin1Char('/');
}
