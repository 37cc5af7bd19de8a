#pragma once
#include "data/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The installation's options file: "tarnel.ini" in the program folder, one section
// "Tarnel". Every read looks at the file anew, so another window (or another instance
// of the program) always sees the latest values; a file whose modification time and
// size are unchanged is not read and parsed again. The file is edited line by line: a
// write replaces or adds one line and leaves every other byte as it was, so comments,
// unknown keys and other sections survive. A write replaces the whole file only once
// the new content is safely on the disk.
class ConfigFile {
public:
    explicit ConfigFile(QString fileName) : fileName_(std::move(fileName)) {}

    const QString &fileName() const { return fileName_; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // A missing key, or one whose value is not a decimal integer, reads as def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Stored as "1" / "0"; read as an integer where any non-zero value is true.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Why the file cannot be read, when it exists but cannot be (permissions, not a
    // regular file); nothing when it is readable or absent. Reads of such a file give
    // the defaults, and writes refuse to replace it.
    std::optional<QString> readProblem() const;

    // Creates the file, the section or the key as needed. Throws ConfigWriteError
    // when the file cannot be written, or exists but cannot be read (what it holds
    // would be lost); the file is then left as it was.
    void writeString(const QString &section, const QString &key, const QString &value) const;
    void writeInteger(const QString &section, const QString &key, int value) const;
    void writeBool(const QString &section, const QString &key, bool value) const;
    // Sets several keys of one section in a single write of the file: either all of
    // them are stored or, when the write fails (ConfigWriteError), none.
    void writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values) const;

    // The value of key in section of an in-memory file; nothing when absent.
    static std::optional<QString> lookup(const QByteArray &content, const QString &section, const QString &key);
    // content with key set to value (see class comment for what is preserved).
    static QByteArray updated(const QByteArray &content, const QString &section, const QString &key,
                              const QString &value);

private:
    std::optional<QString> value(const QString &section, const QString &key) const;

    QString fileName_;
};

// The configuration file could not be written.
class ConfigWriteError : public VerodanError {
public:
    using VerodanError::VerodanError;
};

// Where this installation's "tarnel.ini" lives (and so, by default, its databases).
enum class ConfigPlace {
    Home,          // the folder named by VERODAN_HOME (demo workspaces, tests)
    ProgramFolder, // beside the program file, as always
    UserConfig,    // an installed copy: the user's own configuration folder
};
struct ConfigLocation {
    ConfigPlace place = ConfigPlace::ProgramFolder;
    QString folder; // with a trailing separator
};
// The rules, from the facts given: VERODAN_HOME (home) when set; otherwise the program
// folder when it holds a "tarnel.ini" already, or when it can hold one and is not an
// installed copy (a bin folder beside share/verodan); otherwise "verodan" in the
// user's configuration folder (userConfigDir, $XDG_CONFIG_HOME or ~/.config). An
// installed program folder is shared by every user and rarely writable, and root
// writing its options into /usr/bin would be worse than a refusal.
ConfigLocation configLocation(const QString &home, const QString &programDir, const QString &userConfigDir);
// configLocation() for this process.
ConfigLocation currentConfigLocation();

// The folder of "tarnel.ini" with a trailing separator: currentConfigLocation().folder.
QString programFolder();
// programFolder() + "tarnel.ini".
QString configFileName();
// The configuration file of this installation.
ConfigFile tarnelIni();

// Key names, the one section, and every key's default, so that all windows read the
// same values.
namespace Config {
inline const QString Section = QStringLiteral("Tarnel");

namespace Key {
inline const QString Left = QStringLiteral("Left");
inline const QString Top = QStringLiteral("Top");
inline const QString Height = QStringLiteral("Height");
inline const QString Width = QStringLiteral("Width");
// The four above always hold the normal (not maximised) window.
inline const QString Maximized = QStringLiteral("Maximized");
inline const QString RedBar = QStringLiteral("RedBar");
inline const QString SortField = QStringLiteral("SortField");
inline const QString Tab = QStringLiteral("Tab");
inline const QString DatabasePath = QStringLiteral("DatabasePath");
inline const QString ReportPath = QStringLiteral("ReportPath");
inline const QString DefaultRouterReport = QStringLiteral("DefaultRouterReport");
inline const QString GageControlDatabase = QStringLiteral("GageControlDatabase");
inline const QString UseGageControl = QStringLiteral("UseGageControl");
inline const QString PrintComposite = QStringLiteral("PrintComposite");
inline const QString MarkLibraryChanges = QStringLiteral("MarkLibraryChanges");
inline const QString HighlightLine = QStringLiteral("HighlightLine");
inline const QString EditAlways = QStringLiteral("EditAlways");
inline const QString Theme = QStringLiteral("Theme");
inline const QString Color = QStringLiteral("Color");
inline const QString Brightness = QStringLiteral("Brightness");
inline const QString TabSort1 = QStringLiteral("TabSort1");
inline QString TabName(int n)
{
    return QStringLiteral("TabName%1").arg(n);
} // 1 .. 7
inline QString TabTable(int n)
{
    return QStringLiteral("Tab%1Table").arg(n);
} // 1 .. 6
inline QString UserMenuItem(int n)
{
    return QStringLiteral("UserMenuItem%1").arg(n);
}
inline QString UserMenuCommand(int n)
{
    return QStringLiteral("UserMenuCommand%1").arg(n);
}
inline QString UserMenuParam(int n)
{
    return QStringLiteral("UserMenuParam%1").arg(n);
}
inline QString Sql(int tag)
{
    return QStringLiteral("SQL%1").arg(tag);
}
inline QString SqlTitle(int tag)
{
    return QStringLiteral("SQLTitle%1").arg(tag);
}
} // namespace Key

namespace Default {
inline constexpr int Left = 0;
inline constexpr int Top = 0;
inline constexpr int Height = 500;
inline constexpr int Width = 650;
inline constexpr int RedBar = 200;
inline constexpr int Tab = 0;
inline constexpr int Theme = -1;
inline constexpr int Color = 0;
inline constexpr int Brightness = 0;
inline constexpr bool UseGageControl = false;
inline constexpr bool PrintComposite = true;
inline constexpr bool MarkLibraryChanges = true;
inline constexpr bool HighlightLine = true;
inline constexpr bool EditAlways = true;
inline const QString SortField;
inline const QString DatabasePath; // empty: the program folder
inline const QString ReportPath;
inline const QString DefaultRouterReport;
inline const QString GageControlDatabase;
inline const QString TabSort1 = QStringLiteral("S_NUMBER");
inline QString TabName(int n)
{
    return QStringLiteral("Tab%1").arg(n);
}
// Tab1Table .. Tab3Table name library tables, Tab4Table .. Tab6Table plan tables.
QString TabTable(int n);
inline const QString UserMenuEntry; // caption, command and parameter alike
inline const QString Sql;
inline const QString SqlTitle;
} // namespace Default
} // namespace Config
