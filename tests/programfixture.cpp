/*
 * Sets up one test's run of the program and lets tests reach the main window's controls. The
 * constructor points VERODAN_HOME at the temporary folder, sends prompts to the fixture's scripted
 * prompter and records shell launches, and the destructor removes each hook again.
 */
#include "tests/programfixture.h"

#include "app/mainform.h"
#include "app/startup.h"
#include "data/verodantypes.h"
#include "shell/busycursor.h"

#include <QToolButton>
#include <QtTest>

TestProgram::TestProgram() : home_(dir_.path() + QLatin1Char('/'))
{
    qputenv("VERODAN_HOME", dir_.path().toUtf8());
    setPrompter(&prompts);
    Flags::StoredQueryGate = false; // process-wide, and only start-up opens it
    setShellLauncher([this](const ShellRequest &r) {
        launched << r;
        return true;
    });
}

TestProgram::~TestProgram()
{
    // Runs in the destructor body, before the dir_ member is destroyed, so the application objects
    // still find their folder while they shut down.
    destroyApplicationObjects();
    setPrompter(nullptr);
    setShellLauncher({});
    qunsetenv("VERODAN_HOME");
}

void click(const char *toolButton)
{
    auto *b = MainForm->findChild<QToolButton *>(QLatin1String(toolButton));
    QVERIFY(b);
    b->click();
}

QObject *mainWindowObject()
{
    return MainForm;
}

// Samples the wait cursor twice per prompt, before and after a 20 ms local event loop, so busy
// gains two entries for each question.
ScriptedPrompter::Reply CursorWatch::answer(const Prompt &prompt)
{
    busy << BusyCursor::showing();
    QEventLoop wait;
    QTimer::singleShot(20, &wait, &QEventLoop::quit);
    wait.exec();
    busy << BusyCursor::showing();
    return ScriptedPrompter::answer(prompt);
}
