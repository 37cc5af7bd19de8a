#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// Opening a document or starting a program with parameters, the way the desktop
// shell does. Used by the user menu and by hyperlink cells.

// What the desktop is asked to do.
struct ShellRequest {
    enum class Kind { Nothing, StartProgram, OpenDocument };
    Kind kind = Kind::Nothing;
    QString program;       // StartProgram: the executable file found
    QStringList arguments; // StartProgram: the parameters split as a shell would
    QUrl url;              // OpenDocument: the document, folder or address
};

// A file naming an executable (a path, or a name found on PATH) starts that program
// with the parameters as separate arguments; anything else is a document, folder or
// URL for the desktop's default application (the parameters are then not used). A
// file name enclosed in double quotes stands for the name without them; an empty
// file does nothing.
ShellRequest shellRequest(const QString &file, const QString &parameters);

// Carries a request out, and says whether the desktop took it. The real launcher
// starts programs detached (never through a shell) and opens documents with
// QDesktopServices, which fails when no application is set up for them; tests install
// their own.
using ShellLauncher = std::function<bool(const ShellRequest &)>;
// Installs launcher; an empty one goes back to the real launcher. Returns the one
// installed before.
ShellLauncher setShellLauncher(ShellLauncher launcher);

// Hands a request to the installed launcher: false when the program could not be
// started or no application opens the document. Hyperlinks and the user menu do not
// examine it.
bool launchShellRequest(const ShellRequest &request);

// A page of the HTML help shipped with the program: in "help" beside the program file
// (a build), or in share/verodan/help of an installed copy. The first when neither
// holds it.
QString helpFile(const QString &name);
// Opens that page in the desktop's browser; says so, naming the file, when it was not
// found or no browser is set up.
void openHelpFile(const QString &name, const QString &title);
