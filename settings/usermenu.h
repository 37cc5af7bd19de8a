#pragma once
#include <QString>
#include <QStringList>

#include "shell/shelllauncher.h"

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

// A command naming an executable file (a path, or a name found on PATH) starts that
// program; anything else is a document, folder or URL for the desktop's default
// application. An empty command does nothing.
ShellRequest shellRequestFor(const QString &commandText);

// Runs a user-menu entry. The outcome is not examined and nothing is reported.
void RunUserMenuCommand(const QString &commandText);
