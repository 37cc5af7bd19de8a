#pragma once
#include <QString>
#include <QStringList>

// The automation server: other programs reach the running program on the session bus
// under "Verodan.tarnelx". The class object at classObjectPath() makes a new object of
// the interface "Verodan.Itarnelx" for each Create call and returns its path; Release
// (or the client leaving the bus) drops it again.

// The switches of the command line that concern the server ("/REGSERVER", "-embedding"
// ...: "/" or "-" followed by the word, letter case ignored).
enum class AutomationStart { Ordinary, Activation, Register, Unregister };
AutomationStart automationStart(const QStringList &arguments);

// The service activation file the session bus starts the program from, in the user's
// data folder ($XDG_DATA_HOME/dbus-1/services).
QString serviceFilePath();
// Writes it for programFile (started with "/AUTOMATION"), or removes it. On failure
// error receives the reason.
bool writeServiceFile(const QString &programFile, QString *error = nullptr);
bool removeServiceFile(QString *error = nullptr);

// The server's part of initialising the application, the first step of start-up.
// "/REGSERVER" writes the activation file, "/UNREGSERVER" removes it; no other start
// touches it. A start that goes on offers the class object on the session bus, when
// it can take the service name. False when the run ends here: "/REGSERVER",
// "/UNREGSERVER" (the program then exits with automationExitCode()), or a start by the
// bus that finds the name taken by another copy, which serves the calls instead.
bool initialiseAutomation(const QStringList &arguments);
// The exit code of a run that ended in initialiseAutomation: 0 for a registration run
// that worked and for a start by the bus another copy answers.
int automationExitCode();
// Start-up has made every window: calls held since the class object was offered run,
// each as soon as the user is between actions. A copy the bus started ends when its
// last object is released or when it loses the bus.
void startServingAutomation();

// Closing the main window while clients hold objects asks whether to close anyway.
// True when closing may go ahead.
bool automationAllowsClose();

// Objects held by clients now.
int automationObjectCount();
// Calls received and waiting for their turn (the user is in a command or a dialog).
int automationWaitingCalls();

// Leaves the bus and drops every object; the next initialiseAutomation starts afresh.
void finishAutomation();

// The bus names and paths.
QString automationServiceName();    // "Verodan.tarnelx"
QString automationInterfaceName();  // "Verodan.Itarnelx"
QString classObjectInterfaceName(); // "Verodan.tarnelx"
QString classObjectPath();          // "/Verodan/tarnelx"
