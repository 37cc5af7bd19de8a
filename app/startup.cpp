#include "startup.h"

#include "aboutbox.h"
#include "afterform.h"
#include "errorhandler.h"
#include "mainform.h"
#include "startupform.h"

#include <automationserver.h>
#include <copyprogram.h>
#include <datamodule.h>
#include <librarywindow.h>
#include <memobox.h>
#include <previewreport.h>
#include <printreport.h>
#include <reportform.h>
#include <requirements.h>
#include <router.h>
#include <settingsform.h>
#include <singleimage.h>
#include <sqledit.h>
#include <updatelist.h>
#include <verodantypes.h>

#include <QCoreApplication>
#include <functional>
#include <vector>

namespace {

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

} // namespace

bool runStartup(const QStringList &arguments)
{
    // A start is always a fresh one (tests start several times in one process).
    Flags::StartupComplete = false;
    Flags::LibraryMissing = false;
    Flags::StoredQueryGate = false;

    StartupForm = new TStartupForm;
    StartupForm->show();
    guard([&] { initialiseAutomation(arguments); });
    StartupForm->repaint();
    QCoreApplication::processEvents();

    ShowStartupStep(QStringLiteral("Data Module"));
    guard([] {
        DataModule1 = new TDataModule1;
        destroyers().push_back([] {
            delete DataModule1;
            DataModule1 = nullptr;
        });
    });

    createForm(MainForm, "Main Form");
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
    if (MainForm)
        guard([] { MainForm->MainPageControlChange(); });
    return MainForm != nullptr;
}

void destroyApplicationObjects()
{
    // Windows go before the data module: their grids observe its datasets.
    auto &list = destroyers();
    while (!list.empty()) {
        auto destroy = std::move(list.back());
        list.pop_back();
        destroy();
    }
    delete StartupForm;
    StartupForm = nullptr;
}
