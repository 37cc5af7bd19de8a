#include "settings/settingspages.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"

#include <QDir>
#include <algorithm>

namespace {

using K = EditorKind;

const std::array<SettingsPage, SettingsPageCount> Pages = {{
    {"General", K::None, "", "", "", 0, ""},
    {"Paths", K::None, "", "", "", 0, ""},
    {"Operation Grid", K::Layout, "ProgramSettingsGrid", "grid1", "ProgQuery", 0, ""},
    {"Tools Grid", K::Layout, "ToolsSettingsGrid", "grid2", "ToolTable", 5, "TeComboBox7"},
    {"Pick List", K::Picklist, "TeDBGrid3", "picklist", "", 0, ""},
    {"Tool Library", K::Layout, "TeDBGrid4", "ToolLibraryGrid", "ToolQuery", 0, ""},
    {"Fixture Grid", K::Layout, "TeDBGrid5", "FixtureGrid", "FixtureTable", 6, "TeComboBox9"},
    {"Gage Grid", K::Layout, "TeDBGrid6", "GagesGrid", "GageTable", 7, "TeComboBox11"},
    {"Process Grid", K::Layout, "TeDBGrid11", "ProcessGrid", "ProcessTable", 1, "Tab1Table"},
    {"Control Grid", K::Layout, "TeDBGrid16", "ControlGrid", "ControlTable", 2, "Tab2Table"},
    {"Op Detail Grid", K::Layout, "TeDBGrid12", "InspectionGrid", "InspectionTable", 4, "Tab4Table"},
    {"Reports", K::Reports, "TeDBGrid7", "Reports", "", 0, ""},
    {"Fixture Library", K::Layout, "TeDBGrid8", "FixtureLibraryGrid", "FixtureQuery", 0, ""},
    {"Gage Library", K::Layout, "TeDBGrid9", "GageLibraryGrid", "GageQuery", 0, ""},
    {"Process Library", K::Layout, "TeDBGrid10", "ProcessLibraryGrid", "ProcessQuery", 0, "TeComboBox1"},
    {"Control Library", K::Layout, "TeDBGrid13", "ControlLibraryGrid", "ControlQuery", 0, "TeComboBox2"},
    {"Op Detail Library", K::Layout, "TeDBGrid17", "InspectionLibraryGrid", "InspectionQuery", 0,
     "TeComboBox3"},
    {"Router Grid", K::Layout, "TeDBGrid14", "RouterGrid", "RouterQuery", 0, ""},
    {"Router Items", K::Layout, "TeDBGrid15", "RouterItemsGrid", "RouterItemsQuery", 0, ""},
    {"User Menu", K::None, "", "", "", 0, ""},
    {"Setup Grid", K::Layout, "TeDBGrid1", "SetupGrid", "SetupTable", 3, "TeComboBox19"},
    {"Setup Library", K::Layout, "TeDBGrid2", "SetupLibraryGrid", "SetupQuery", 0, ""},
    {"Machines", K::Machines, "TeDBGrid18", "Machines", "", 0, ""},
    {"SQL", K::StoredQueries, "TeDBGrid19", "SQLTable", "", 0, ""},
}};

const std::array<LayoutEditorStep, 17> LayoutSteps = {{
    {"grid1", "Programs Grid"},
    {"grid2", "Tools Grid"},
    {"FixtureGrid", "Fixtures Grid"},
    {"GagesGrid", "Gages Grid"},
    {"ProcessGrid", "Process Grid"},
    {"ControlGrid", "Control Grid"},
    {"InspectionGrid", "Inspection Grid"},
    {"SetupGrid", "Setup Grid"},
    {"RouterGrid", "Router Grid"},
    {"RouterItemsGrid", "Router Items"},
    {"ToolLibraryGrid", "Tool Library Grid"},
    {"FixtureLibraryGrid", "Fixture Library Grid"},
    {"GageLibraryGrid", "Gage Library Grid"},
    {"ProcessLibraryGrid", "Process Library Grid"},
    {"ControlLibraryGrid", "Control Library Grid"},
    {"InspectionLibraryGrid", "Inspection Library Grid"},
    {"SetupLibraryGrid", "Setup Library Grid"},
}};

bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

const std::array<SettingsPage, SettingsPageCount> &settingsPages()
{
    return Pages;
}

int settingsPageIndex(const QString &caption)
{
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
    return {QStringLiteral("grid1"),           QStringLiteral("grid2"),
            QStringLiteral("FixtureGrid"),     QStringLiteral("GagesGrid"),
            QStringLiteral("ProcessGrid"),     QStringLiteral("picklist"),
            QStringLiteral("ToolLibraryGrid"), QStringLiteral("Reports"),
            QStringLiteral("FixtureLibraryGrid"), QStringLiteral("GageLibraryGrid"),
            QStringLiteral("ProcessLibraryGrid")};
}

Dataset *editorDataset(TDataModule1 &dm, const QString &table)
{
    if (Dataset *layout = dm.layoutTable(table))
        return layout;
    if (sameName(table, "picklist"))
        return &dm.SettingsPicklistTable;
    if (sameName(table, "Reports"))
        return &dm.ReportsTable;
    if (sameName(table, "Machines"))
        return &dm.MachineTable;
    return nullptr;
}

void storePendingEdit(Dataset &dataset)
{
    if (dataset.isOpen())
        dataset.checkBrowseMode();
}

void storePendingEdits(const QList<Dataset *> &datasets) noexcept
{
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
    names.setSql(QStringLiteral("select name from sqlite_master where type in ('table', 'view') "
                                "and substr(name, 1, 7) <> 'sqlite_'"));
    names.open();
    QStringList out;
    for (names.first(); !names.eof(); names.next())
        out << names.text(0);
    std::sort(out.begin(), out.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

QString withTrailingSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QLatin1Char('/');
}
