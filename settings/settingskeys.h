#pragma once
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

class ConfigFile;

// The configuration keys the settings window reads when it is created and writes
// when it saves, apart from the window itself.

inline constexpr int UserMenuRowCount = 20;

struct UserMenuRow {
    QString item; // caption of the menu entry; an empty caption means no entry
    QString command;
    QString parameter;
    bool operator==(const UserMenuRow &) const = default;
};
using UserMenuRows = std::array<UserMenuRow, UserMenuRowCount>;

struct SettingsOptions {
    bool printComposite = true;
    bool editAlways = true;
    bool highlightLine = true;
    bool useGageControl = false;
    bool markLibraryChanges = true;
};

struct ThemeSetting {
    int theme = -1;
    int color = 0;
    int brightness = 0;
};

struct TabSettings {
    std::array<QString, 6> tables; // Tab1Table .. Tab6Table
    std::array<QString, 7> names;  // TabName1 .. TabName7
    QString sort1;                 // TabSort1
};

// Everything Save writes. A part that is absent is not written at all: without the
// library database the window never filled its options and tab fields, and writing
// them as they stand would replace the configured values with false and empty ones.
struct SavedSettings {
    QString databasePath;
    QString reportPath;
    QString defaultRouterReport;
    QString gageControlDatabase;
    std::optional<SettingsOptions> options;
    ThemeSetting theme;
    UserMenuRows userMenu;
    std::optional<TabSettings> tabs;
};

using KeyValues = QList<std::pair<QString, QString>>;

// The keys and values of a Save, in the order of the file's key table: paths,
// options, theme, user menu, tab tables, tab names, TabSort1. A user-menu row is
// written only when its caption is not empty; other rows keep their keys.
KeyValues savedSettingsKeys(const SavedSettings &settings);

// Rows 1 .. 20 of the user menu; a row whose caption is empty stays empty even when
// its command keys hold something.
UserMenuRows readUserMenu(const ConfigFile &ini);

// TabnTable (n = 1 .. 6); an absent or empty value reads as the default.
QString readTabTable(const ConfigFile &ini, int n);
