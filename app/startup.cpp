#include "app/startup.h"

#include "app/aboutbox.h"
#include "app/afterform.h"
#include "app/firststart.h"
#include "app/mainform.h"
#include "app/workspaces.h"
#include "shell/configfile.h"
#include "shell/errorhandler.h"
#include "shell/startupform.h"
#include "shell/windowstacking.h"

#include "automation/automationserver.h"
#include "data/datamodule.h"
#include "data/replacejournal.h"
#include "data/verodantypes.h"
#include "grid/memobox.h"
#include "grid/singleimage.h"
#include "library/librarywindow.h"
#include "library/requirements.h"
#include "library/sqledit.h"
#include "library/updatelist.h"
#include "reports/previewreport.h"
#include "reports/printreport.h"
#include "reports/reportform.h"
#include "router/copyprogram.h"
#include "router/router.h"
#include "settings/settingsform.h"

#include <QCoreApplication>
#include <functional>
#include <vector>

using verodan::completePendingReplacement;

namespace {

bool cancelled = false;

// Destroyers of what start-up made, latest first.
std::vector<std::function<void()>> &destroyers()
{
    static std::vector<std::function<void()>> list;
    return list;
}

// The window object is made first and its own start-up runs afterwards, so a
// window whose start-up fails still exists, with whatever it managed to open.
template <class Form>
void createForm(Form *&instance, const char *caption)
{
    ShowStartupStep(QString::fromLatin1(caption));
    guard([&] {
        instance = new Form;
        destroyers().push_back([&instance] {
            delete instance;
            instance = nullptr;
        });
        instance->FormCreate();
    });
}

// "--print NAME" or "--print=NAME": a run that prints without windows or a user.
bool isPrintRun(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("--print") || arguments[i].startsWith(QLatin1String("--print=")))
            return true;
    return false;
}

} // namespace

bool runStartup(const QStringList &arguments)
{
    // A start is always a fresh one (tests start several times in one process).
    Flags::StartupComplete = false;
    Flags::LibraryMissing = false;
    Flags::StoredQueryGate = false;
    LibrarySortField.clear();
    cancelled = false;
    noteStartingConfiguration();

    // The bus name first: while this copy is still starting, a call the bus holds for
    // the name must not start a second copy on the same workspace. A batch print
    // serves no client and leaves the name to the program the user runs.
    bool carryOn = true;
    if (!isPrintRun(arguments))
        guard([&] { carryOn = initialiseAutomation(arguments); });
    if (!carryOn) {
        // A registration run, or a start by the bus that another copy answers, ends
        // here without a window.
        return false;
    }
    StartupForm = new TStartupForm;
    StartupForm->show();
    bool configured = true;
    guard([&] { configured = prepareInstalledCopy(currentConfigLocation()); });
    if (!configured) {
        // No workspace was chosen: an empty window that cannot find its databases,
        // and a configuration written at exit into a folder never made, would help
        // no one.
        delete StartupForm;
        StartupForm = nullptr;
        cancelled = true;
        return false;
    }
    StartupForm->repaint();
    QCoreApplication::processEvents();

    // An import that was replacing the workspace's files when it was killed is
    // finished before the databases open, so they are all old or all new.
    guard([] {
        completePendingReplacement(programFolder());
        const QString databases = tarnelIni().readString(Config::Section, Config::Key::DatabasePath, QString());
        if (!databases.isEmpty())
            completePendingReplacement(databases);
    });

    ShowStartupStep(QCoreApplication::translate("Startup", "Data Module"));
    guard([] {
        DataModule1 = new TDataModule1;
        destroyers().push_back([] {
            delete DataModule1;
            DataModule1 = nullptr;
        });
    });

    createForm(MainForm, "Main Form");
    if (MainForm)
        guard([] {
            addWorkspaceCommands(*MainForm);
            installWindowStacking(MainForm);
        });
    createForm(Settings, "Settings Form");
    createForm(CopyProgram, "Copy Form");
    createForm(ToolLibrary, "Tool Library Form");
    createForm(Requirements, "Requirements Form");
    createForm(SQLEdit, "SQL Edit Form");
    createForm(PrintReport, "Print Report Form");
    createForm(MemoBox, "Memo Form");
    createForm(SingleImage, "Display Image Form");
    createForm(PreviewReport, "Preview Report Form");
    createForm(UpdateList, "Update List Form");
    createForm(FixtureLibrary, "Fixture Library Form");
    createForm(GageLibrary, "Gage Library Form");
    createForm(ReportForm, "Select Report Form");
    createForm(ProcessLibrary, "Process Library Form");
    createForm(AboutBox, "About Form");
    createForm(inspectionLibrary, "Inspection Library Form");
    createForm(Router, "Router Form");
    createForm(ControlLibrary, "Control Library Form");
    createForm(SetupLibrary, "Setup Library Form");
    createForm(AfterForm, "");

    StartupForm->hide();
    delete StartupForm;
    StartupForm = nullptr;
    if (MainForm) {
        guard([] { showWorkspaceInTitle(*MainForm); });
        guard([] { MainForm->itemTabChanged(); });
    }
    guard([] { startServingAutomation(); });
    return MainForm != nullptr;
}

bool startupCancelled()
{
    return cancelled;
}

void destroyApplicationObjects()
{
    guard([] { finishAutomation(); });
    auto &list = destroyers();
    while (!list.empty()) {
        auto destroy = std::move(list.back());
        list.pop_back();
        destroy();
    }
    delete StartupForm;
    StartupForm = nullptr;
}
