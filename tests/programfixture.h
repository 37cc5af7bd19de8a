#pragma once
#include "shell/prompter.h"
#include "shell/shelllauncher.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

// One test's run of the program: VERODAN_HOME names a fresh temporary folder, prompts
// go to a scripted prompter and shell launches are recorded instead of run. The
// destructor destroys whatever start-up created before the folder goes, and puts the
// process-wide hooks back.
class TestProgram {
public:
    TestProgram();
    ~TestProgram();
    TestProgram(const TestProgram &) = delete;
    TestProgram &operator=(const TestProgram &) = delete;

    bool isValid() const { return dir_.isValid(); }
    // The folder, ending with a separator.
    const QString &home() const { return home_; }

    ScriptedPrompter prompts;
    QList<ShellRequest> launched;

private:
    QTemporaryDir dir_;
    QString home_;
};

// Notes at each question whether the wait cursor shows, then waits a moment for the
// answer as a dialog does, and notes it again.
class CursorWatch : public ScriptedPrompter {
public:
    QList<bool> busy;

protected:
    Reply answer(const Prompt &prompt) override;
};

// Clicks the main window's tool button with that objectName.
void click(const char *toolButton);

// The main window's control with that objectName, found the way users' scripts find
// it; a missing one ends the test run.
QObject *mainWindowObject();
template <class T>
T *mainChild(const char *objectName)
{
    T *control = mainWindowObject() ? mainWindowObject()->findChild<T *>(QLatin1String(objectName)) : nullptr;
    if (!control)
        qFatal("The main window has no %s of that kind", objectName);
    return control;
}

// Runs fn with the active modal window once it is a Window (a dialog run by exec())
// and has been activated, so that its focus is where the user finds it. On a busy
// machine activation comes late; a window never activated is handed over after a long
// wait (the test's own checks then fail) rather than left open for ever.
template <class Window>
void whenModalShows(std::function<void(Window *)> fn, int waitedMs = 0)
{
    constexpr int Step = 10;
    QTimer::singleShot(Step, [fn, waitedMs] {
        auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (w && (w->isActiveWindow() || waitedMs >= 60000))
            fn(w);
        else
            whenModalShows<Window>(fn, waitedMs + Step);
    });
}
