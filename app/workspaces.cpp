#include "app/workspaces.h"

#include "app/mainform.h"
#include "app/startup.h"
#include "shell/configfile.h"
#include "shell/errorhandler.h"
#include "shell/icons.h"
#include "shell/prompter.h"
#include "shell/userconfig.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <optional>
#include <utility>

namespace {

constexpr int RecentCount = 8;
const QString RecentSection = QStringLiteral("Recent");

QString recentKey(int n)
{
    return QStringLiteral("Workspace%1").arg(n);
}

ConfigFile recentFile()
{
    return ConfigFile(userConfigFolder() + QStringLiteral("workspaces.ini"));
}

// A folder as the lists and the title hold it: absolute, clean, with a separator.
QString workspaceFolder(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
}

QString shown(const QString &folder)
{
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

bool isWorkspace(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("Verodan.mdb")).isFile();
}

QString currentWorkspace()
{
    const QString databases = MainForm ? MainForm->DatabasePath : QString();
    return workspaceFolder(databases.isEmpty() ? programFolder() : databases);
}

// The folder chosen for the next start; empty when the program is to end.
QString &chosenWorkspace()
{
    static QString folder;
    return folder;
}

// VERODAN_HOME as the program was started, before any switch: unset (nullopt) for an
// installed copy or a build folder's.
std::optional<QByteArray> startingHome;
bool switching = false;

void setHome(const std::optional<QByteArray> &home)
{
    if (home)
        qputenv("VERODAN_HOME", *home);
    else
        qunsetenv("VERODAN_HOME");
}

// The workspace the start's own configuration names goes back to that configuration
// (an installed copy's options in the user's folder, where Settings saves them); any
// other folder is started on with its own "tarnel.ini".
void startOn(const QString &workspace)
{
    setHome(startingHome);
    const QString own = programFolder();
    const QString databases = ConfigFile(own + QStringLiteral("tarnel.ini"))
                                  .readString(Config::Section, Config::Key::DatabasePath, QString());
    if (workspaceFolder(databases.isEmpty() ? own : databases) != workspace)
        qputenv("VERODAN_HOME", QFile::encodeName(workspace));
}

// opened first, then left, then the others as they were.
void rememberWorkspaces(const QString &opened, const QString &left)
{
    QStringList list{opened, left};
    for (const QString &folder : recentWorkspaces())
        if (!list.contains(folder))
            list << folder;
    QList<std::pair<QString, QString>> values;
    for (int n = 1; n <= RecentCount; ++n)
        values.append({recentKey(n), list.value(n - 1)});
    recentFile().writeStrings(RecentSection, values);
}

void fillRecentMenu(QMenu *menu)
{
    menu->clear();
    const QString current = currentWorkspace();
    for (const QString &folder : recentWorkspaces()) {
        if (folder == current)
            continue;
        QAction *entry = menu->addAction(shown(folder));
        // A folder that went away (an unplugged drive) may come back: shown, not dropped.
        entry->setEnabled(isWorkspace(folder));
        QObject::connect(entry, &QAction::triggered, menu, guarded([folder] { requestWorkspace(folder); }));
    }
    if (menu->isEmpty())
        menu->addAction(QCoreApplication::translate("Workspaces", "(none)"))->setEnabled(false);
}

} // namespace

QStringList recentWorkspaces()
{
    const ConfigFile file = recentFile();
    QStringList list;
    for (int n = 1; n <= RecentCount; ++n) {
        const QString folder = file.readString(RecentSection, recentKey(n), QString());
        if (!folder.isEmpty() && !list.contains(workspaceFolder(folder)))
            list << workspaceFolder(folder);
    }
    return list;
}

void noteStartingConfiguration()
{
    if (!switching)
        startingHome =
            qEnvironmentVariableIsSet("VERODAN_HOME") ? std::optional(qgetenv("VERODAN_HOME")) : std::nullopt;
}

void addWorkspaceCommands(TMainForm &window)
{
    QMenu *file = window.findChild<QMenu *>(QStringLiteral("FileMenu"));
    if (!file)
        return;
    QAction *first = file->actions().value(0);

    auto *open = new QAction(commandIcon(QStringLiteral("system-file-manager")),
                             QCoreApplication::translate("Workspaces", "&Open Workspace..."), file);
    open->setObjectName(QStringLiteral("OpenWorkspaceItem"));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    open->setShortcutVisibleInContextMenu(true);
    QObject::connect(open, &QAction::triggered, &window, guarded([] { chooseWorkspace(); }));
    file->insertAction(first, open);

    auto *recent = new QMenu(QCoreApplication::translate("Workspaces", "Recent &Workspaces"), file);
    recent->setIcon(commandIcon(QStringLiteral("view-list")));
    recent->setObjectName(QStringLiteral("RecentWorkspacesMenu"));
    // Read when shown: another copy of the program may have added to the list.
    QObject::connect(recent, &QMenu::aboutToShow, recent, guarded([recent] { fillRecentMenu(recent); }));
    file->insertMenu(first, recent);
    file->insertSeparator(first);
}

void showWorkspaceInTitle(TMainForm &window)
{
    const QString folder = currentWorkspace();
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    window.setWindowTitle((name.isEmpty() ? shown(folder) : name + QStringLiteral(" - ") + shown(folder))
                          + QCoreApplication::translate("Workspaces", " - Verodan Database by Quorvane Software"));
}

void chooseWorkspace()
{
    const QString folder =
        prompter().folderName(QCoreApplication::translate("Workspaces", "Open Workspace"), currentWorkspace());
    if (!folder.isEmpty())
        requestWorkspace(folder);
}

bool requestWorkspace(const QString &folder)
{
    const QString workspace = workspaceFolder(folder);
    const QString current = currentWorkspace();
    if (!isWorkspace(workspace)) {
        prompter().error(QCoreApplication::translate("Workspaces",
                                                     "%1 is not a Verodan workspace: it holds no Verodan.mdb.\n"
                                                     "The workspace %2 stays open.")
                             .arg(shown(workspace), shown(current)));
        return false;
    }
    if (!MainForm)
        return false;
    chosenWorkspace() = workspace;
    // The main window's closing stores pending edits and saves its state for the
    // workspace it leaves; a client of the automation interface may keep it open.
    if (!MainForm->close()) {
        chosenWorkspace().clear();
        return false;
    }
    // Closing asked the loop to end, which another window may still have refused.
    QCoreApplication::exit(0);
    try {
        rememberWorkspaces(workspace, current);
    } catch (const VerodanError &e) {
        // The switch goes on: only the list is not kept.
        prompter().warning(e.message());
    }
    return true;
}

bool startChosenWorkspace(const QStringList &arguments)
{
    const QString folder = std::exchange(chosenWorkspace(), QString());
    if (folder.isEmpty())
        return false;
    destroyApplicationObjects();
    startOn(folder);
    switching = true;
    const bool started = runStartup(arguments);
    switching = false;
    return started;
}
