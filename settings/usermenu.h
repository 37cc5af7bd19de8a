#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// The user menu: entries configured in the settings window that open a program or a
// document with a parameter, the way the desktop shell does.

// Command text of a menu entry: the command, then ";" and the parameter when there
// is one. The entry keeps this one text and splits it again when clicked.
QString userMenuCommandText(const QString &command, const QString &parameter);

struct UserMenuCommand {
    QString program;
    QString parameter; // enclosed in double quotes unless it already starts with one
    bool operator==(const UserMenuCommand &) const = default;
};

// Splits a command text at its first ";". The parameter is quoted so that a file
// name with blanks reaches the program as one argument; an empty parameter stays
// empty (the program then gets no argument).
UserMenuCommand splitUserMenuCommand(const QString &commandText);

// What the desktop is asked to do for a command text.
struct ShellRequest {
    enum class Kind { Nothing, StartProgram, OpenDocument };
    Kind kind = Kind::Nothing;
    QString program;       // StartProgram: the executable file found
    QStringList arguments; // StartProgram: the parameter split as a shell would
    QUrl url;              // OpenDocument: the document, folder or address
};

// A command naming an executable file (a path, or a name found on PATH) starts that
// program; anything else is a document, folder or URL for the desktop's default
// application. An empty command does nothing.
ShellRequest shellRequestFor(const QString &commandText);

// Carries a request out. The real launcher starts programs detached (never through a
// shell) and opens documents with QDesktopServices; tests install their own.
using ShellLauncher = std::function<void(const ShellRequest &)>;
// Installs launcher; an empty one goes back to the real launcher. Returns the one
// installed before.
ShellLauncher setShellLauncher(ShellLauncher launcher);

// Runs a user-menu entry. The outcome is not examined and nothing is reported.
void RunUserMenuCommand(const QString &commandText);
