/*
 * Builds the library list's SQL text and maps item tab numbers to library tables and link columns.
 * The settings window and the main window host's gage-control option are read on each call, so a
 * changed setting applies to the next query.
 */
#include "library/libraryqueries.h"

#include "plan/itemtabs.h"
#include "settings/settingsform.h"
#include "shell/mainwindowhost.h"

#include <array>

namespace LibraryQueries {

namespace {

constexpr int GagesTab = 7;

bool gageControl()
{
    return mainWindowHost() && mainWindowHost()->UseGageControl;
}

} // namespace

QString quoted(const QString &text)
{
    QString doubled = text;
    // Example: it's becomes 'it''s'.
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString requeryStatement(const QString &table, const QString &machine, const QString &sort1, const QString &sort2,
                         bool machineColumn)
{
    // Example: table librarytools, machine M1, sorts T_DIA and None give "select * from
    // librarytools where t_machine='M1'" and "order by T_DIA", each followed by a line break.
    QString sql = QStringLiteral("select * from ") + table;
    if (machineColumn && machine != AllMachines)
        sql += QStringLiteral(" where t_machine=") + quoted(machine);
    sql += QLatin1Char('\n');
    if (!sort1.isEmpty() && sort1 != NoSort) {
        sql += QStringLiteral("order by ") + sort1;
        if (!sort2.isEmpty() && sort2 != NoSort)
            sql += QStringLiteral(", ") + sort2;
        sql += QLatin1Char('\n');
    }
    return sql;
}

QString libraryTableName(int tab)
{
    // The three configurable tables as the settings window read them; their defaults
    // before it exists.
    const std::array<QString, 7> fixed = {
        Settings ? Settings->ProcessLibraryTableName : QStringLiteral("libraryprocess"),
        Settings ? Settings->ControlLibraryTableName : QStringLiteral("librarycontrol"),
        QStringLiteral("LibrarySetup"),
        Settings ? Settings->InspectionLibraryTableName : QStringLiteral("libraryinspection"),
        QStringLiteral("LibraryTools"),
        QStringLiteral("LibraryFixtures"),
        gageControl() ? QStringLiteral("GageMaster") : QStringLiteral("LibraryGages")};
    // Tab 1 takes fixed[0] and tab 7 fixed[6]; 0, 8 or a negative tab give an empty name.
    return tab >= 1 && tab <= int(fixed.size()) ? fixed[size_t(tab - 1)] : QString();
}

QString ActiveLibraryTableName()
{
    return libraryTableName(ItemTabs::matchingTab(ActiveTabCaption(), ItemTabs::currentNames()));
}

QString linkField(int tab)
{
    // Both conditions must hold: with gage control on, every other tab still links by s_counter.
    return tab == GagesTab && gageControl() ? QStringLiteral("Gage_ID") : QStringLiteral("s_counter");
}

} // namespace LibraryQueries
