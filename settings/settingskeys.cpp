/*
 * Turns the settings window's saved state into an ordered list of key and value pairs, and reads
 * the user menu and tab tables back from a ConfigFile. Booleans are written as "1" or "0" and
 * theme numbers as their decimal text. The optional options and tabs parts add keys only when
 * present. Reading and writing both skip user-menu rows whose caption is empty, so such rows
 * neither produce nor consume command keys.
 */
#include "settings/settingskeys.h"

#include "shell/configfile.h"

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

KeyValues savedSettingsKeys(const SavedSettings &s)
{
    namespace K = Config::Key;
    KeyValues keys;
    keys.append({K::DatabasePath, s.databasePath});
    keys.append({K::ReportPath, s.reportPath});
    keys.append({K::DefaultRouterReport, s.defaultRouterReport});
    keys.append({K::GageControlDatabase, s.gageControlDatabase});
    // Without options the five option keys are left out entirely, so the file keeps whatever
    // values it held before.
    if (s.options) {
        keys.append({K::PrintComposite, flag(s.options->printComposite)});
        keys.append({K::EditAlways, flag(s.options->editAlways)});
        keys.append({K::HighlightLine, flag(s.options->highlightLine)});
        keys.append({K::UseGageControl, flag(s.options->useGageControl)});
        keys.append({K::MarkLibraryChanges, flag(s.options->markLibraryChanges)});
    }
    keys.append({K::Theme, QString::number(s.theme.theme)});
    keys.append({K::Color, QString::number(s.theme.color)});
    keys.append({K::Brightness, QString::number(s.theme.brightness)});
    // Row n is stored at array index n - 1 but its keys use n; for example, userMenu[0] writes the
    // keys built from 1.
    for (int n = 1; n <= UserMenuRowCount; ++n) {
        const UserMenuRow &row = s.userMenu[size_t(n - 1)];
        if (row.item.isEmpty())
            continue;
        keys.append({K::UserMenuItem(n), row.item});
        keys.append({K::UserMenuCommand(n), row.command});
        keys.append({K::UserMenuParam(n), row.parameter});
    }
    if (s.tabs) {
        for (int n = 1; n <= 6; ++n)
            keys.append({K::TabTable(n), s.tabs->tables[size_t(n - 1)]});
        for (int n = 1; n <= 7; ++n)
            keys.append({K::TabName(n), s.tabs->names[size_t(n - 1)]});
        keys.append({K::TabSort1, s.tabs->sort1});
    }
    return keys;
}

UserMenuRows readUserMenu(const ConfigFile &ini)
{
    namespace K = Config::Key;
    const QString &S = Config::Section;
    UserMenuRows rows;
    for (int n = 1; n <= UserMenuRowCount; ++n) {
        UserMenuRow &row = rows[size_t(n - 1)];
        row.item = ini.readString(S, K::UserMenuItem(n), Config::Default::UserMenuEntry);
        // An empty caption leaves the command and parameter empty without reading their keys at
        // all.
        if (row.item.isEmpty())
            continue;
        row.command = ini.readString(S, K::UserMenuCommand(n), Config::Default::UserMenuEntry);
        row.parameter = ini.readString(S, K::UserMenuParam(n), Config::Default::UserMenuEntry);
    }
    return rows;
}

QString readTabTable(const ConfigFile &ini, int n)
{
    const QString value = ini.readString(Config::Section, Config::Key::TabTable(n), QString());
    // An empty stored value counts the same as an absent one, so both fall back to
    // Config::Default::TabTable(n).
    return value.isEmpty() ? Config::Default::TabTable(n) : value;
}
