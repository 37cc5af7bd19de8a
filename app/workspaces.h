#pragma once
#include <QString>
#include <QStringList>

class TMainForm;

// Working on another workspace folder without restarting the program: File > Open
// Workspace... and File > Recent Workspaces. The current run ends the way closing the
// main window ends it (pending edits stored, the window's state saved, clients of
// the automation interface asked), and start-up runs again with VERODAN_HOME naming
// the chosen folder, so its own "tarnel.ini" and databases are used as a start on it
// would use them.

// Start-up notes the configuration a start that is no switch uses: the workspace
// that configuration names goes back to it (an installed copy's options in the
// user's folder, where Settings saves them); any other folder is started on with its
// own "tarnel.ini".
void noteStartingConfiguration();

// Adds both entries at the top of the window's File menu.
void addWorkspaceCommands(TMainForm &window);
// The title names the workspace: its folder's name and full path, then the caption.
void showWorkspaceInTitle(TMainForm &window);

// Asks for a folder (through the prompter) and goes on with requestWorkspace.
void chooseWorkspace();
// A folder without "Verodan.mdb" is refused with a message and the current workspace
// stays open; so it does when the main window refuses to close. Otherwise the main
// window closes, the folder becomes the chosen one and the recent list names it.
// Returns whether it was chosen.
bool requestWorkspace(const QString &folder);
// Once the event loop has ended: when a workspace was chosen, every window and the
// data module go and start-up runs again on that folder (arguments as for
// runStartup). Returns whether a main window is there to show; false when nothing
// was chosen (the program ends).
bool startChosenWorkspace(const QStringList &arguments = {});

// The recent workspaces kept in the user's configuration folder, newest first, each
// with a trailing separator.
QStringList recentWorkspaces();
