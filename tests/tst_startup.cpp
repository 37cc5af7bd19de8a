/*
 * Starts the whole program against throw-away workspaces and checks what start-up opens, shows,
 * asks and writes. init gives each test a fresh TestProgram, whose home folder receives the
 * databases and configuration and whose scripted prompts answer and record every question, plus a
 * private user configuration folder through XDG_CONFIG_HOME; cleanup destroys the program and
 * requires the global data module and windows to be gone. start() builds the chosen databases with
 * TestWorkspace, adds the data later checks read, writes an optional configuration and runs
 * runStartup. Workspace switching goes through the real event loop: a shortcut or menu click ends
 * QApplication::exec, and startChosenWorkspace then starts the chosen folder.
 */
#include "app/aboutbox.h"
#include "app/afterform.h"
#include "app/filelistbox.h"
#include "app/firststart.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "app/workspaces.h"
#include "reports/engine/translations.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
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
#include "shell/configfile.h"
#include "shell/errorhandler.h"
#include "shell/prompter.h"
#include "shell/shelllauncher.h"
#include "shell/splitterbar.h"
#include "shell/startupform.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

namespace TW = TestWorkspace;

namespace {

// Builds the message start-up shows for a database file it cannot open; file is used as given, so
// a path with a missing separator shows as in databasePathWithoutSeparator.
QString missingMessage(const QString &file)
{
    return QStringLiteral("Can't find Database ") + file + QStringLiteral("\nEnter Path in Settings or INI file");
}

QString iniValue(const QString &key)
{
    // Reads the key from the configuration section with "<missing>" as default, so a key that is
    // absent is told apart from one stored empty.
    return tarnelIni().readString(Config::Section, key, QStringLiteral("<missing>"));
}

QWidgetList everyWindow()
{
    // The global pointers of all 21 windows start-up creates, so a test can check that none of
    // them stayed null.
    return {MainForm,       Settings,    CopyProgram,       ToolLibrary, Requirements,   SQLEdit,      PrintReport,
            MemoBox,        SingleImage, PreviewReport,     UpdateList,  FixtureLibrary, GageLibrary,  ReportForm,
            ProcessLibrary, AboutBox,    inspectionLibrary, Router,      ControlLibrary, SetupLibrary, AfterForm};
}

QString mainTitle(const QString &workspace)
{
    // cleanPath drops the trailing slash, so fileName gives the folder's own name: for "/w/shop/"
    // the title starts "shop - /w/shop - ".
    const QString path = QDir::cleanPath(workspace);
    return QFileInfo(path).fileName() + QStringLiteral(" - ") + path
           + QStringLiteral(" - Verodan Database by Quorvane Software");
}

// Opens the File menu by a click on the menu bar and clicks the entry with that text,
// in a submenu after clicking the submenu's entry first.
void clickFileMenu(const QStringList &path)
{
    // Clicks the menu's entry in the bar and waits for the popup, as a user would; QTRY_VERIFY is
    // needed since the popup opens through events.
    QMenuBar *bar = MainForm->menuBar();
    QMenu *menu = mainChild<QMenu>("FileMenu");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    for (const QString &text : path) {
        QAction *entry = nullptr;
        // When several entries share a text, the last of them is used.
        for (QAction *a : menu->actions())
            if (a->text() == text)
                entry = a;
        QVERIFY2(entry, qPrintable(text));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        // Only an entry with a submenu changes the menu searched for the next text, after waiting
        // for it to show.
        if (entry->menu()) {
            menu = entry->menu();
            QTRY_VERIFY(menu->isVisible());
        }
    }
}

void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    // The event carries the local position and its global counterpart, LeftButton as the button
    // that changed and buttons as those held; sendEvent delivers it at once, without the window
    // system.
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// One test per start-up behaviour; each begins from init's fresh program, and most call start() to
// run start-up on a new workspace.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fullWorkspace();
    void mainWindowControls();
    void missingDatabase_data();
    void missingDatabase();
    void databasePathWithoutSeparator();
    void databasePathElsewhere();
    void installedFirstStart_data();
    void installedFirstStart();
    void failingCreationContinues();
    void gageControl_data();
    void gageControl();
    void storedGeometry_data();
    void storedGeometry();
    void geometryKeptOnScreen_data();
    void geometryKeptOnScreen();
    void tabSetting_data();
    void tabSetting();
    void sortFieldSelection_data();
    void sortFieldSelection();
    void scrollingShowsItems();
    void layoutInWindow_data();
    void layoutInWindow();
    void splitterDrag();
    void shutdownWrites_data();
    void shutdownWrites();
    void shutdownStoresPendingEdit();
    void aboutBox();
    void translatedCaptions();
    void installedCopyCancelEndsQuietly();
    void openWorkspace_data();
    void openWorkspace();
    void recentWorkspacesMenu();
    void helpWithoutBrowser_data();
    void helpWithoutBrowser();

private:
    void start(int databases, const QString &ini = {});

    // Owns the running program: its home folder, its scripted prompts and the globals start-up
    // creates, all released in cleanup.
    std::unique_ptr<TestProgram> program_;
    // The user's configuration folder (recent workspaces) of each test.
    std::unique_ptr<QTemporaryDir> userConfig_;
};

void StartupTest::init()
{
    // Made anew before each test so no database, window or prompt is carried over from the one
    // before.
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
    userConfig_ = std::make_unique<QTemporaryDir>();
    // Points the user configuration at the per-test folder, so the recent-workspace list the tests
    // read and write never touches the real one.
    qputenv("XDG_CONFIG_HOME", userConfig_->path().toUtf8());
}

void StartupTest::cleanup()
{
    // Destroying the program must also destroy the global data module and windows, which the next
    // line checks before the next test runs.
    program_.reset();
    QVERIFY(!DataModule1 && !MainForm && !AfterForm);
    qunsetenv("XDG_CONFIG_HOME");
    userConfig_.reset();
}

void StartupTest::start(int databases, const QString &ini)
{
    // databases is a mask of TW flags naming which database files to make in the home folder.
    TestWorkspace::create(program_->home(), databases);
    if (databases & TW::Plan) {
        const QString plan = program_->home() + QStringLiteral("Verodan.mdb");
        // The sort list holds every column of programs, and the tests spell it out;
        // scrollingShowsItems reads every tab's rows by T_DESCRIPTION, which Control
        // (described in T_CHARACTERISTIC) gets here.
        TestWorkspace::keepColumns(plan, QStringLiteral("programs"),
                                   {QStringLiteral("P_ID"), QStringLiteral("P_PART_NUMBER"),
                                    QStringLiteral("P_OPERATION"), QStringLiteral("T_MACHINE"),
                                    QStringLiteral("p_report")});
        TestWorkspace::exec(plan, QStringLiteral("ALTER TABLE Control ADD COLUMN T_DESCRIPTION TEXT COLLATE NOCASE"));
        // Adds 3 operations with the item rows fullWorkspace and scrollingShowsItems count; the
        // UPDATE comes after it so the rows it added get a description too.
        TestWorkspace::addOperations(plan, 3, 2);
        TestWorkspace::exec(plan, QStringLiteral("UPDATE Control SET T_DESCRIPTION=T_CHARACTERISTIC"));
    }
    if (databases & TW::Library)
        // gageControl: without a gage-control database the gage library asks the
        // library database for gagemaster, and this one has it.
        TestWorkspace::exec(program_->home() + QStringLiteral("ProcessLibrary.mdb"),
                            QStringLiteral("CREATE TABLE gagemaster(Gage_ID INTEGER PRIMARY KEY, "
                                           "t_machine TEXT COLLATE NOCASE, description TEXT COLLATE NOCASE)"));
    // With an empty ini no configuration is written here, and start-up takes its defaults as
    // fullWorkspace checks.
    if (!ini.isEmpty())
        TestWorkspace::writeIni(program_->home(), ini);
    // Start-up must succeed, leave the main window created and the splash form deleted with its
    // pointer cleared.
    QVERIFY(runStartup());
    QVERIFY(MainForm);
    QVERIFY(!StartupForm);
}

void StartupTest::fullWorkspace()
{
    start(TW::All);
    // A complete workspace asks nothing, sets the complete flag and finds the library.
    QCOMPARE(program_->prompts.texts(), QStringList());
    QVERIFY(Flags::StartupComplete);
    QVERIFY(!Flags::LibraryMissing);
    for (QWidget *w : everyWindow())
        QVERIFY(w);

    TDataModule1 &dm = *DataModule1;
    // Every data set listed is open after a full start; the failure message names the one that is
    // not.
    for (Dataset *d : {&dm.ProgQuery,
                       &dm.ToolTable,
                       &dm.FixtureTable,
                       &dm.GageTable,
                       &dm.ProcessTable,
                       &dm.ControlTable,
                       &dm.SetupTable,
                       &dm.InspectionTable,
                       &dm.RouterQuery,
                       &dm.RouterOpLinkTable,
                       &dm.RouterItemsQuery,
                       &dm.ReportMachineTable,
                       &dm.SettingsProgramTable,
                       &dm.SettingsGrid2Table,
                       &dm.SettingsPicklistTable,
                       &dm.SettingsToolLibraryGridTable,
                       &dm.SettingsGrid5Table,
                       &dm.SettingsGrid17Table,
                       &dm.SettingsSetupLibraryTable,
                       &dm.ReportsTable,
                       &dm.ToolQuery,
                       &dm.FixtureQuery,
                       &dm.GageQuery,
                       &dm.ProcessQuery,
                       &dm.InspectionQuery,
                       &dm.ControlQuery,
                       &dm.SetupQuery,
                       &dm.DropdownSQLTable,
                       &MainForm->MainPicklistTable})
        QVERIFY2(d->isOpen(), qPrintable(d->name()));
    QCOMPARE(dm.ADOConnection1.fileName(), program_->home() + QStringLiteral("Verodan.mdb"));
    // The three rows added by addOperations in start().
    QCOMPARE(dm.ProgQuery.recordCount(), 3);

    // Key-only updates where start-up sets them (the settings window's editors set
    // them on the two first layout tables too).
    for (Dataset *d : {&dm.ProgQuery, &dm.ToolTable, &dm.InspectionTable, &dm.RouterQuery, &dm.RouterItemsQuery,
                       &dm.SettingsGrid5Table, &dm.SettingsGrid15Table, &dm.SettingsControlLibraryTable,
                       &dm.ReportsTable, &dm.SettingsProgramTable, &dm.SettingsToolLibraryGridTable})
        QVERIFY2(d->keyOnlyUpdates(), qPrintable(d->name()));

    // No configuration file: a useful size centred on the screen, and the defaults.
    const QRect screen = MainForm->screen()->availableGeometry();
    // Default size: 1200x800 cut to the screen, then raised to four fifths of it; on a 1920x1080
    // screen 1200x800 becomes 1536x864, centred.
    QCOMPARE(MainForm->size(), QSize(1200, 800).boundedTo(screen.size()).expandedTo(screen.size() * 4 / 5));
    QCOMPARE(MainForm->geometry().center(), screen.center());
    // The operation list takes nearly half of the window, not five rows.
    QVERIFY2(MainForm->SplitterPos >= MainForm->height() * 3 / 10
                 && MainForm->SplitterPos <= MainForm->height() * 6 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(MainForm->SplitterPos).arg(MainForm->height())));
    // Without configuration the database path is the home folder, the first tab is shown and these
    // option defaults hold.
    QCOMPARE(MainForm->DatabasePath, program_->home());
    QCOMPARE(mainChild<QTabWidget>("MainPageControl")->currentIndex(), 0);
    QVERIFY(MainForm->PrintComposite && MainForm->HighlightLine && MainForm->EditAlways);
    QVERIFY(!MainForm->UseGageControl);

    // Sort lists: sorted without regard to case, one empty entry; the part number
    // chosen in the operations' list, the empty entry in the items' one.
    QStringList parts;
    const QComboBox *partSort = mainChild<QComboBox>("PartSortCombo");
    for (int i = 0; i < partSort->count(); ++i)
        parts << partSort->itemText(i);
    // Sorted ignoring case, so p_report falls between P_PART_NUMBER and T_MACHINE; index 3 is
    // P_PART_NUMBER, after the empty entry.
    QCOMPARE(parts, QStringList({"", "P_ID", "P_OPERATION", "P_PART_NUMBER", "p_report", "T_MACHINE"}));
    QCOMPARE(partSort->currentIndex(), 3);
    // The tab-change handling ran once at the end: the item search list holds the
    // active (first) tab's columns, without the empty entry.
    const QComboBox *toolSort = mainChild<QComboBox>("ToolSortCombo");
    // Its entries are the first tab's fields, one per field and no empty entry; T_NUMBER, a Tools
    // column, is absent.
    QCOMPARE(toolSort->count(), dm.ProcessTable.fieldCount());
    QCOMPARE(toolSort->currentText(), QString());
    QVERIFY(toolSort->findText(QStringLiteral("T_NUMBER")) < 0);
    // The library button names the active tab, and the operations grid shows the three rows.
    QCOMPARE(mainChild<QToolButton>("LibraryButton")->toolTip(), QStringLiteral("Tab1 Library"));
    QCOMPARE(mainChild<DBGrid>("Grid1")->model()->rowCount(), 3);
}

void StartupTest::mainWindowControls()
{
    start(TW::All);
    // The title is built as mainTitle describes; the minimum size here is what stored geometry is
    // later raised to.
    QCOMPARE(MainForm->windowTitle(), mainTitle(program_->home()));
    QCOMPARE(MainForm->minimumSize(), QSize(400, 380));

    const QStringList names = {"CustomItem1",
                               "CustomItem3",
                               "CustomItem4",
                               "CustomItem6",
                               "CustomItem7",
                               "CustomItem8",
                               "CustomItem9",
                               "CustomItem10",
                               "CustomItem12",
                               "CustomItem13",
                               "CustomItem14",
                               "CustomItem15",
                               "CustomItem17",
                               "CustomItem18",
                               "CustomItem19",
                               "CustomItem21",
                               "CustomItem25",
                               "UserMenu",
                               "TeThemeSpeedButton14",
                               "TeThemeSpeedButton7",
                               "TeThemeSpeedButton8",
                               "TeThemeSpeedButton4",
                               "TeThemeSpeedButton5",
                               "TeThemeSpeedButton6",
                               "TeSpeedButton3",
                               "TeGroupBox2",
                               "PartSortCombo",
                               "PartFilterEdit",
                               "TeSpeedButton2",
                               "TeThemePanel2",
                               "SQLComboBox",
                               "ToolSortCombo",
                               "ToolFilterEdit",
                               "TeSpeedButton1",
                               "Grid1",
                               "Splitter1",
                               "MainPageControl",
                               "TabGrid1",
                               "TabGrid2",
                               "TabGrid3",
                               "TabGrid4",
                               "TabGrid5",
                               "TabGrid6",
                               "TabGrid7",
                               "TeThemeGroupBox1",
                               "TeThemeButton2",
                               "TeThemeButton1",
                               "TeThemeSpeedButton3",
                               "TeThemeSpeedButton1",
                               "TeThemeSpeedButton2",
                               "RefreshTabButton",
                               "LibraryButton",
                               "TeThemeSpeedButton12",
                               "TeThemeButton3",
                               "TeThemeGroupBox3",
                               "ListBox1",
                               "FileListBox1"};
    // Each object name must exist under the main window; QVERIFY2 reports the one not found.
    for (const QString &name : names)
        QVERIFY2(MainForm->findChild<QObject *>(name), qPrintable(name));

    // Reads the text of the named action under the main window.
    auto action = [](const char *name) { return MainForm->findChild<QAction *>(QLatin1String(name))->text(); };
    QCOMPARE(action("CustomItem6"), QStringLiteral("&Settings"));
    QCOMPARE(action("CustomItem8"), QStringLiteral("E&xit"));
    QCOMPARE(action("CustomItem21"), QStringLiteral("About..."));
    QCOMPARE(action("CustomItem25"), QStringLiteral("Refresh Tab Grid"));
    // The user menu's entry is hidden in the menu bar.
    QVERIFY(!mainChild<QMenu>("UserMenu")->menuAction()->isVisible());
    QCOMPARE(mainChild<QToolButton>("TeThemeSpeedButton6")->toolTip(), QStringLiteral("Delete Operation"));
    QCOMPARE(mainChild<QToolButton>("TeSpeedButton2")->toolTip(), QStringLiteral("Filter Operations"));
    QCOMPARE(mainChild<QToolButton>("TeSpeedButton1")->toolTip(), QStringLiteral("Search Items"));
    QCOMPARE(mainChild<QPushButton>("TeThemeButton3")->text(), QStringLiteral("&Close"));
    QCOMPARE(mainChild<QPushButton>("TeThemeButton3")->toolTip(), QStringLiteral("Exit Program"));
    QCOMPARE(mainChild<QGroupBox>("TeGroupBox2")->title(), QStringLiteral("Oper"));
    QCOMPARE(mainChild<QGroupBox>("FindGroupBox")->title(), QStringLiteral("Find"));

    QStringList tabs;
    const QTabWidget *pages = mainChild<QTabWidget>("MainPageControl");
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i);
    // Without TabName keys the settings window captions them Tab1 .. Tab7.
    QCOMPARE(tabs, QStringList({"Tab1", "Tab2", "Tab3", "Tab4", "Tab5", "Tab6", "Tab7"}));

    TDataModule1 &dm = *DataModule1;
    // Grid 0 shows the operations and grids 1 to 7 the item tabs, in the same tab order
    // scrollingShowsItems uses.
    const std::array<Dataset *, 8> bound = {&dm.ProgQuery,       &dm.ProcessTable, &dm.ControlTable, &dm.SetupTable,
                                            &dm.InspectionTable, &dm.ToolTable,    &dm.FixtureTable, &dm.GageTable};
    for (size_t i = 0; i < 8; ++i)
        QCOMPARE(MainForm->grids()[i]->dataset(), bound[i]);

    // Both helper lists exist but stay hidden; the file list's mask limits it to report files.
    QVERIFY(mainChild<QListWidget>("ListBox1")->isHidden());
    QVERIFY(mainChild<FileListBox>("FileListBox1")->isHidden());
    QCOMPARE(mainChild<FileListBox>("FileListBox1")->mask(), QStringLiteral("*.qr2"));
    QCOMPARE(MainForm->MainPicklistTable.tableName(), QStringLiteral("picklist"));
}

void StartupTest::missingDatabase_data()
{
    QTest::addColumn<int>("present");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("planOpen");
    QTest::addColumn<bool>("settingsOpen");
    QTest::addColumn<bool>("libraryOpen");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("libraryMissing");

    // Each row leaves out one database file; the flags give which connections open and the two
    // start-up flags expected. A missing plan also leaves settings and library closed although
    // their files exist.
    QTest::newRow("plan") << int(TW::Settings | TW::Library) << "Verodan.mdb" << false << false << false << false
                          << false;
    QTest::newRow("settings") << int(TW::Plan | TW::Library) << "settings.mdb" << true << false << true << true
                              << false;
    QTest::newRow("library") << int(TW::Plan | TW::Settings) << "ProcessLibrary.mdb" << true << true << false << false
                             << true;
}

void StartupTest::missingDatabase()
{
    QFETCH(int, present);
    QFETCH(QString, missing);
    QFETCH(bool, planOpen);
    QFETCH(bool, settingsOpen);
    QFETCH(bool, libraryOpen);
    QFETCH(bool, complete);
    QFETCH(bool, libraryMissing);

    // The stored geometry, splitter and sort field show afterwards which later start-up steps ran.
    start(present,
          QStringLiteral("[Tarnel]\nLeft=10\nTop=20\nHeight=420\nWidth=780\nRedBar=180\nSortField=P_OPERATION\n"));
    QStringList expected{missingMessage(program_->home() + missing)};
    // Without the settings database the settings window's grid building meets the
    // closed layout tables, and says so.
    if (missing == QLatin1String("settings.mdb"))
        expected << QStringLiteral("SettingsProgramTable: Cannot perform this operation on a closed dataset");
    // One message for the missing file, of kind Message; with settings missing, a second one from
    // the settings window follows.
    QCOMPARE(program_->prompts.texts(), expected);
    QCOMPARE(program_->prompts.prompts().front().kind, Prompter::Kind::Message);
    QCOMPARE(Flags::StartupComplete, complete);
    QCOMPARE(Flags::LibraryMissing, libraryMissing);
    for (QWidget *w : everyWindow())
        QVERIFY(w); // start-up went on with every window

    TDataModule1 &dm = *DataModule1;
    QCOMPARE(dm.ADOConnection1.isOpen(), planOpen);
    QCOMPARE(dm.ProgQuery.isOpen(), planOpen);
    QCOMPARE(dm.GageTable.isOpen(), planOpen);
    QCOMPARE(dm.ReportMachineTable.isOpen(), planOpen);
    QCOMPARE(dm.Settings.isOpen(), settingsOpen);
    QCOMPARE(dm.SettingsProgramTable.isOpen(), settingsOpen);
    QCOMPARE(dm.ReportsTable.isOpen(), settingsOpen);
    QCOMPARE(MainForm->MainPicklistTable.isOpen(), settingsOpen);
    QCOMPARE(dm.LibraryConnection.isOpen(), libraryOpen);
    QCOMPARE(dm.ToolQuery.isOpen(), libraryOpen);
    QCOMPARE(dm.SetupQuery.isOpen(), libraryOpen);
    // The dropdown table may only be open when the settings database is.
    QVERIFY(!dm.DropdownSQLTable.isOpen() || settingsOpen);

    // Steps 10 to 12 run only when plan and library were found.
    QCOMPARE(MainForm->height(), 420); // applied at step 1 in every case
    // When the late steps are skipped, the width stays at 650 and the position at 0,0, the
    // defaults also seen in storedGeometry.
    QCOMPARE(MainForm->width(), complete ? 780 : 650);
    QCOMPARE(MainForm->pos(), complete ? QPoint(10, 20) : QPoint(0, 0));
    // The sort list is filled only on a complete start: six entries, with the stored field chosen.
    QCOMPARE(mainChild<QComboBox>("PartSortCombo")->count(), complete ? 6 : 0);
    QCOMPARE(mainChild<QComboBox>("PartSortCombo")->currentText(),
             complete ? QStringLiteral("P_OPERATION") : QString());

    // The program still runs: tab changes are harmless and closing saves the window.
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    // Switching to tab 4 while data sets are closed must not raise an error; the texts are
    // compared again at the end to prove it.
    mainChild<QTabWidget>("MainPageControl")->setCurrentIndex(4);
    // The settings window names the tabs only once plan and library are open.
    QCOMPARE(mainChild<QToolButton>("LibraryButton")->toolTip(),
             complete ? QStringLiteral("Tab5 Library") : QStringLiteral("Process Library"));
    // 157 is the position used when the stored RedBar is not applied, as RedBar 0 also gives in
    // layoutInWindow.
    QCOMPARE(MainForm->SplitterPos, complete ? 180 : 157);
    // Closing writes what the window actually has, so an incomplete start overwrites the stored
    // width 780 with 650 and the sort field with an empty value.
    MainForm->close();
    QCOMPARE(iniValue(Config::Key::Height), QStringLiteral("420"));
    QCOMPARE(iniValue(Config::Key::Width), complete ? QStringLiteral("780") : QStringLiteral("650"));
    QCOMPARE(iniValue(Config::Key::RedBar), QString::number(complete ? 180 : 157));
    QCOMPARE(iniValue(Config::Key::SortField), complete ? QStringLiteral("P_OPERATION") : QString());
    // Neither the tab change nor closing added a message.
    QCOMPARE(program_->prompts.texts(), expected);
}

void StartupTest::databasePathWithoutSeparator()
{
    QVERIFY(QDir(program_->home()).mkdir(QStringLiteral("db")));
    TestWorkspace::create(program_->home() + QStringLiteral("db/"));
    // The path lacks a trailing separator and is joined as it stands, so the plan file's name is
    // appended straight after "db" and start-up looks for a file that does not exist.
    TestWorkspace::writeIni(program_->home(), QStringLiteral("[Tarnel]\nDatabasePath=%1db\n").arg(program_->home()));
    QVERIFY(runStartup());
    QCOMPARE(program_->prompts.texts(),
             QStringList{missingMessage(program_->home() + QStringLiteral("dbVerodan.mdb"))});
    QVERIFY(!DataModule1->ADOConnection1.isOpen());
}

void StartupTest::databasePathElsewhere()
{
    QVERIFY(QDir(program_->home()).mkdir(QStringLiteral("db")));
    TestWorkspace::create(program_->home() + QStringLiteral("db/"));
    // With the trailing separator all three databases are found inside db/ and nothing is asked.
    TestWorkspace::writeIni(program_->home(), QStringLiteral("[Tarnel]\nDatabasePath=%1db/\n").arg(program_->home()));
    QVERIFY(runStartup());
    QCOMPARE(program_->prompts.texts(), QStringList());
    QCOMPARE(DataModule1->ADOConnection1.fileName(), program_->home() + QStringLiteral("db/Verodan.mdb"));
    QCOMPARE(DataModule1->LibraryConnection.fileName(), program_->home() + QStringLiteral("db/ProcessLibrary.mdb"));
    QCOMPARE(DataModule1->Settings.fileName(), program_->home() + QStringLiteral("db/settings.mdb"));
    QVERIFY(Flags::StartupComplete);
}

void StartupTest::installedFirstStart_data()
{
    QTest::addColumn<QString>("folder");    // what the chosen folder holds
    QTest::addColumn<bool>("cancel");       // the question is cancelled
    QTest::addColumn<bool>("configured");   // a tarnel.ini was written
    QTest::addColumn<int>("operations");    // rows of the operation list once started
    QTest::addColumn<QStringList>("asked"); // after the folder question
    // Expected within the message shown when the chosen folder already holds a settings database
    // but no plan.
    const QString cannot = QStringLiteral("settings.mdb already exists");
    QTest::newRow("empty folder: a new workspace") << "empty" << false << true << 0 << QStringList();
    QTest::newRow("a workspace: used as it is, with its options") << "workspace" << false << true << 2 << QStringList();
    QTest::newRow("cancelled: nothing written") << "empty" << true << false << -1 << QStringList();
    // The empty entry in asked stands for the folder question asked a second time; the script has
    // only one reply, so the second asking gets none and nothing is configured.
    QTest::newRow("part of a workspace: said, asked again")
        << "settings only" << false << false << -1 << QStringList{cannot, QString()};
}

// The options of an installed copy live in the user's configuration folder, not made
// yet at the first start, which asks where the databases go. The start afterwards
// reads that folder through VERODAN_HOME.
void StartupTest::installedFirstStart()
{
    QFETCH(QString, folder);
    QFETCH(bool, cancel);
    QFETCH(bool, configured);
    QFETCH(int, operations);
    QFETCH(QStringList, asked);
    QTemporaryDir chosen;
    QVERIFY(chosen.isValid());
    // With a trailing slash, as the configuration stores folders.
    const QString workspace = chosen.path() + QLatin1Char('/');
    if (folder == QLatin1String("workspace")) {
        TW::create(workspace);
        TW::addOperations(workspace + QStringLiteral("Verodan.mdb"), 2, 1);
        // Its own options, with folders relative to it.
        TW::writeIni(workspace, QStringLiteral("[Tarnel]\nTabName1=Ops\nDatabasePath=\nReportPath=reports/\n"));
    } else if (folder == QLatin1String("settings only")) {
        TW::createSettings(workspace + QStringLiteral("settings.mdb"));
    }
    const QString question = QStringLiteral("Choose the folder for the Verodan databases");
    // The single scripted reply: Cancel, or the folder's path without its trailing slash.
    if (cancel)
        program_->prompts.push(Prompter::Button::Cancel);
    else
        program_->prompts.pushText(chosen.path());

    // The first start makes the databases' folder the current one.
    const QString current = QDir::currentPath();
    // Puts the working folder back when the test ends, whichever way it leaves.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(current); });
    const QString config = program_->home() + QStringLiteral("config/verodan/");
    // Returns whether a configuration was written, and the configuration folder exists exactly in
    // that case.
    QCOMPARE(prepareInstalledCopy({ConfigPlace::UserConfig, config}), configured);
    QCOMPARE(QFileInfo::exists(config), configured);
    // The later reads and the second start take the configuration from this folder.
    qputenv("VERODAN_HOME", config.toUtf8());
    const QStringList texts = program_->prompts.texts();
    QCOMPARE(texts.value(0), question);
    QCOMPARE(texts.size(), 1 + asked.size());
    // Each later prompt must contain its expected text, an empty entry meaning the folder question
    // again.
    for (int i = 0; i < asked.size(); ++i)
        QVERIFY2(texts.at(i + 1).contains(asked.at(i).isEmpty() ? question : asked.at(i)), qPrintable(texts.at(i + 1)));
    QCOMPARE(QFileInfo::exists(config + QStringLiteral("tarnel.ini")), configured);
    // Nothing configured: no databases were made in the chosen folder either.
    if (!configured) {
        QCOMPARE(QFileInfo::exists(workspace + QStringLiteral("Verodan.mdb")), false);
        return;
    }
    const bool own = folder == QLatin1String("workspace");
    // DatabasePath is stored as the absolute folder even where the workspace's own file had it
    // empty, and its relative ReportPath is resolved against the workspace.
    QCOMPARE(iniValue(Config::Key::DatabasePath), workspace);
    QCOMPARE(iniValue(Config::Key::ReportPath), own ? workspace + QStringLiteral("reports/") : workspace);
    // A new workspace gets the default first tab name Process; an existing one keeps its own.
    QCOMPARE(iniValue(Config::Key::TabName(1)), own ? QStringLiteral("Ops") : QStringLiteral("Process"));

    // Cleared so only the second start's prompts are checked: it must ask nothing.
    program_->prompts.clear();
    QVERIFY(runStartup());
    QCOMPARE(program_->prompts.texts(), QStringList());
    QCOMPARE(DataModule1->ADOConnection1.fileName(), workspace + QStringLiteral("Verodan.mdb"));
    QCOMPARE(DataModule1->Settings.fileName(), workspace + QStringLiteral("settings.mdb"));
    QCOMPARE(DataModule1->LibraryConnection.fileName(), workspace + QStringLiteral("ProcessLibrary.mdb"));
    QVERIFY(Flags::StartupComplete);
    // 0 for a new workspace, 2 from the operations added to the existing one.
    QCOMPARE(DataModule1->ProgQuery.recordCount(), operations);
}

void StartupTest::failingCreationContinues()
{
    TestWorkspace::create(program_->home(), TW::All);
    // Dropping a table the main window opens makes its creation fail part way.
    TestWorkspace::exec(program_->home() + QStringLiteral("Verodan.mdb"), QStringLiteral("DROP TABLE Fixtures"));
    QVERIFY(runStartup());
    // The provider's error is shown; the main window's creation ends there and every
    // later window is still created.
    QCOMPARE(program_->prompts.prompts().size(), size_t(1));
    QVERIFY(program_->prompts.texts().front().contains(QStringLiteral("Fixtures"), Qt::CaseInsensitive));
    QVERIFY(!Flags::StartupComplete);
    for (QWidget *w : everyWindow())
        QVERIFY(w);
    // The tool table was opened before the failure; the gage table and settings stay closed.
    QVERIFY(DataModule1->ToolTable.isOpen());
    QVERIFY(!DataModule1->GageTable.isOpen());
    QVERIFY(!DataModule1->Settings.isOpen());
}

void StartupTest::gageControl_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("makeGageFile");
    QTest::addColumn<QString>("message"); // "" none, "*" any error text
    QTest::addColumn<bool>("gageOpen");
    QTest::addColumn<bool>("fromGageControl");
    QTest::addColumn<bool>("complete");

    // The gage library then asks the library database for gagemaster.
    QTest::newRow("no database named") << "UseGageControl=1\n"
                                       << false << "Is set for using Gage Control but no database set" << true << false
                                       << true;
    QTest::newRow("gage database") << "UseGageControl=1\nGageControlDatabase=%1gages.mdb\n"
                                   << true << "" << true << true << true;
    // The gage query stays on the library database, where the gage library asks for gagemaster.
    QTest::newRow("gage database missing") << "UseGageControl=1\nGageControlDatabase=%1gages.mdb\n"
                                           << false << "*" << true << false << false;
    // "yes" is not read as enabled, so the gage query stays on the library database and no message
    // is shown.
    QTest::newRow("yes is not an integer") << "UseGageControl=yes\nGageControlDatabase=%1gages.mdb\n"
                                           << true << "" << true << false << true;
}

void StartupTest::gageControl()
{
    QFETCH(QString, ini);
    QFETCH(bool, makeGageFile);
    QFETCH(QString, message);
    QFETCH(bool, gageOpen);
    QFETCH(bool, fromGageControl);
    QFETCH(bool, complete);

    if (makeGageFile)
        TestWorkspace::createGageControl(program_->home() + QStringLiteral("gages.mdb"));
    // %1 becomes the home folder; QString(ini) takes a copy first since replace changes the string
    // it is called on.
    start(TW::All, QStringLiteral("[Tarnel]\n") + QString(ini).replace(QStringLiteral("%1"), program_->home()));
    // "" requires no prompt at all, "*" exactly one of any text, anything else exactly that one
    // text.
    if (message.isEmpty())
        QCOMPARE(program_->prompts.texts(), QStringList());
    else if (message == QLatin1String("*"))
        QCOMPARE(program_->prompts.prompts().size(), size_t(1));
    else
        QCOMPARE(program_->prompts.texts(), QStringList{message});

    Dataset &gages = DataModule1->GageQuery;
    QCOMPARE(gages.isOpen(), gageOpen);
    QCOMPARE(Flags::StartupComplete, complete);
    if (fromGageControl) {
        QCOMPARE(gages.connection(), &DataModule1->GageConnection);
        // As the gage library's first query leaves it: machine "ALL", no sort.
        QCOMPARE(gages.sql(), QStringLiteral("select * from gagemaster\n"));
        // The gage database made by createGageControl holds one gage, read back by its
        // description.
        QCOMPARE(gages.recordCount(), 1);
        QCOMPARE(gages.text(QStringLiteral("description")), QStringLiteral("Bore gage"));
    } else if (gageOpen) {
        // Otherwise an open gage query uses the library database, which start() gave a gagemaster
        // table.
        QCOMPARE(gages.connection(), &DataModule1->LibraryConnection);
    }
}

void StartupTest::storedGeometry_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("all applied") << "Left=15\nTop=25\nHeight=450\nWidth=700\n" << QSize(700, 450) << QPoint(15, 25);
    // A width of 100 or less drops the stored width and position: the default 650 wide at 0,0,
    // while the height 450 is still applied.
    QTest::newRow("width 100: only the height") << "Left=15\nTop=25\nHeight=450\nWidth=100\n"
                                                << QSize(650, 450) << QPoint(0, 0);
    // 101 is enough for width and position to apply; the width is then raised to the 400 minimum.
    QTest::newRow("width 101") << "Left=15\nTop=25\nHeight=450\nWidth=101\n" << QSize(400, 450) << QPoint(15, 25);
    // Height 90 is below the minimum of 380 and is raised to it.
    QTest::newRow("height raised to the minimum") << "Height=90\nWidth=700\n" << QSize(700, 380) << QPoint(0, 0);
    // Values that are not numbers leave the default 650x500.
    QTest::newRow("not numbers") << "Height=tall\nWidth=wide\n" << QSize(650, 500) << QPoint(0, 0);
}

void StartupTest::storedGeometry()
{
    QFETCH(QString, ini);
    QFETCH(QSize, size);
    QFETCH(QPoint, pos);
    start(TW::All, QStringLiteral("[Tarnel]\n") + ini);
    // Width 101 is applied but the window cannot be narrower than its minimum.
    QCOMPARE(MainForm->size(), size);
    // The position is applied only together with an accepted width, and nothing is asked in any
    // row.
    QCOMPARE(MainForm->pos(), pos);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void StartupTest::geometryKeptOnScreen_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("sizeKept");
    // The extremes of int: an oversized window is cut to the whole available area, and a far-off
    // position is moved back inside.
    QTest::newRow("largest numbers") << "Left=2147483647\nTop=2147483647\nHeight=2147483647\nWidth=2147483647\n"
                                     << false;
    QTest::newRow("smallest position") << "Left=-2147483648\nTop=-2147483648\nHeight=450\nWidth=700\n" << true;
    QTest::newRow("beyond the right edge") << "Left=5000\nTop=25\nHeight=450\nWidth=700\n" << true;
}

void StartupTest::geometryKeptOnScreen()
{
    QFETCH(QString, ini);
    QFETCH(bool, sizeKept);
    start(TW::All, QStringLiteral("[Tarnel]\n") + ini);
    const QRect screen = MainForm->screen()->availableVirtualGeometry();
    const QRect window(MainForm->pos(), MainForm->size());
    // The rectangle made of position and size must lie within the available area of all screens.
    QVERIFY2(
        screen.contains(window),
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
    if (sizeKept)
        QCOMPARE(MainForm->size(), QSize(700, 450));
    else
        QCOMPARE(MainForm->size(), screen.size());
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void StartupTest::tabSetting_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("expected");
    // Tab is a zero-based index of the seven tabs; 7 or a negative value leaves the last tab, 6,
    // selected.
    QTest::newRow("none") << "" << 0;
    QTest::newRow("third") << "[Tarnel]\nTab=2\n" << 2;
    QTest::newRow("last") << "[Tarnel]\nTab=6\n" << 6;
    QTest::newRow("too large: last stays") << "[Tarnel]\nTab=7\n" << 6;
    QTest::newRow("negative: last stays") << "[Tarnel]\nTab=-1\n" << 6;
}

void StartupTest::tabSetting()
{
    QFETCH(QString, ini);
    QFETCH(int, expected);
    start(TW::All, ini);
    QCOMPARE(mainChild<QTabWidget>("MainPageControl")->currentIndex(), expected);
}

void StartupTest::sortFieldSelection_data()
{
    QTest::addColumn<QString>("sortField");
    QTest::addColumn<QString>("text");
    // Without a field to remember, the part number: a filter value typed at once applies.
    QTest::newRow("empty") << "" << "P_PART_NUMBER";
    QTest::newRow("field") << "P_OPERATION" << "P_OPERATION";
    // Matching ignores case and selects the list's own spelling.
    QTest::newRow("other case") << "p_operation" << "P_OPERATION";
    // A field not in the list falls back to the part number.
    QTest::newRow("field gone") << "P_GONE" << "P_PART_NUMBER";
}

void StartupTest::sortFieldSelection()
{
    QFETCH(QString, sortField);
    QFETCH(QString, text);
    start(TW::All, QStringLiteral("[Tarnel]\nSortField=%1\n").arg(sortField));
    const QComboBox *sort = mainChild<QComboBox>("PartSortCombo");
    QCOMPARE(sort->currentText(), text);
    QCOMPARE(sort->currentIndex(), sort->findText(text));
    // The list is only preselected: the operation list keeps its part-number order.
    QCOMPARE(DataModule1->ProgQuery.sql(), QStringLiteral("select * from programs\norder by P_PART_NUMBER"));
}

void StartupTest::scrollingShowsItems()
{
    start(TW::All);
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    const char *const tables[7] = {"Process", "Control", "Setup", "Inspection", "Tools", "Fixtures", "Gages"};
    DBGrid *operations = mainChild<DBGrid>("Grid1");
    // For each of the three operations, every item grid must follow the selected row.
    for (int op = 0; op < 3; ++op) {
        // Selecting a row in the grid moves the operations data set to it.
        operations->setCurrentIndex(operations->model()->index(op, 1));
        QCOMPARE(DataModule1->ProgQuery.position(), op);
        for (int t = 0; t < 7; ++t) {
            DBGrid *grid = MainForm->itemGrid(t + 1);
            // The column is looked up by name in each tab's own data set.
            const int column = grid->datasetModel()->dataset()->fieldIndex(QStringLiteral("T_DESCRIPTION"));
            QCOMPARE(grid->model()->rowCount(), 2);
            // The second row of each tab reads "<table> <operation>.2": for the first operation on
            // Process, "Process 1.2".
            QCOMPARE(grid->model()->index(1, column).data().toString(),
                     QStringLiteral("%1 %2.2").arg(QLatin1String(tables[t])).arg(op + 1));
        }
    }
}

void StartupTest::layoutInWindow_data()
{
    QTest::addColumn<int>("redBar");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("expected");
    // Header panel bottom 77; bottom group 47 high.
    QTest::newRow("stored position") << 200 << 500 << 200;
    QTest::newRow("RedBar 0") << 0 << 500 << 157;
    QTest::newRow("too low") << 400 << 500 << 303;
    QTest::newRow("lowered for the height") << 280 << 400 << 203;
}

void StartupTest::layoutInWindow()
{
    QFETCH(int, redBar);
    QFETCH(int, height);
    QFETCH(int, expected);
    start(TW::All, QStringLiteral("[Tarnel]\nRedBar=%1\nHeight=%2\n").arg(redBar).arg(height));
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QCOMPARE(MainForm->height(), height);

    // Checks the vertical layout for a splitter at splitterTop: grid from 77 down to the splitter,
    // splitter 10 high, tab pages from below it down to the bottom group, which ends at the
    // central widget's bottom.
    auto checkGeometry = [](int splitterTop) {
        TMainForm *f = MainForm;
        const auto *splitter = mainChild<SplitterBar>("Splitter1");
        const auto *pages = mainChild<QTabWidget>("MainPageControl");
        const auto *bottomGroup = mainChild<QFrame>("TeThemeGroupBox1");
        QCOMPARE(f->SplitterPos, splitterTop);
        QCOMPARE(splitter->geometry(), QRect(0, splitterTop, f->centralWidget()->width(), 10));
        QCOMPARE(mainChild<DBGrid>("Grid1")->geometry(), QRect(0, 77, f->centralWidget()->width(), splitterTop - 77));
        QCOMPARE(pages->y(), splitterTop + 10);
        QCOMPARE(pages->geometry().bottom() + 1, bottomGroup->y());
        QCOMPARE(bottomGroup->geometry().bottom() + 1, f->centralWidget()->height());
        // From after its label ("SQL:" shown whole) to the left edge of the "Oper" group.
        const auto *sql = mainChild<QComboBox>("SQLComboBox");
        const auto *sqlLabel = mainChild<QLabel>("SQLLabel");
        // The SQL box runs from after its label, shown whole, to the Oper group's left edge.
        QCOMPARE(sql->x() + sql->width(), mainChild<QGroupBox>("TeGroupBox2")->x());
        QVERIFY(sql->x() >= 30);
        QVERIFY(sqlLabel->width() >= sqlLabel->sizeHint().width());
        QVERIFY(sqlLabel->geometry().right() < sql->x());
        // LastHeight follows the window's height after each resize.
        QCOMPARE(f->LastHeight, f->height());
    };
    checkGeometry(expected);

    // Getting lower pulls the splitter up before the window takes its new height.
    MainForm->resize(MainForm->width(), 380);
    QTRY_COMPARE(MainForm->height(), 380);
    // At height 380 the limit is 380-47-150=183, so a stored 200 becomes 183 while 157 stays.
    checkGeometry(qMin(expected, 380 - 47 - 150));

    // Growing again leaves the splitter where it is.
    const int before = MainForm->SplitterPos;
    MainForm->resize(MainForm->width() + 100, 700);
    QTRY_COMPARE(MainForm->height(), 700);
    // Growing to 700 keeps the splitter where the shrink left it.
    checkGeometry(before);
}

void StartupTest::splitterDrag()
{
    start(TW::All, QStringLiteral("[Tarnel]\nRedBar=200\n"));
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    SplitterBar *bar = mainChild<SplitterBar>("Splitter1");
    QCOMPARE(bar->y(), 200);

    // Pressed at y 5 and moved to y 65 within the bar: 60 down, so 200 becomes 260; the release
    // position does not move it back.
    sendMouse(bar, QEvent::MouseButtonPress, QPoint(20, 5), Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, QPoint(20, 65), Qt::LeftButton);
    sendMouse(bar, QEvent::MouseButtonRelease, QPoint(20, 5), Qt::NoButton);
    QCOMPARE(MainForm->SplitterPos, 260);
    // The grid below the 77-high header ends at the splitter, and the tab pages start 10 lower, at
    // 270.
    QCOMPARE(mainChild<DBGrid>("Grid1")->height(), 260 - 77);
    QCOMPARE(mainChild<QTabWidget>("MainPageControl")->y(), 270);

    // Dragging far up stops 40 pixels below the grid's top.
    sendMouse(bar, QEvent::MouseButtonPress, QPoint(20, 5), Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, QPoint(20, -500), Qt::LeftButton);
    sendMouse(bar, QEvent::MouseButtonRelease, QPoint(20, 5), Qt::NoButton);
    // The grid's top 77 plus 40 gives 117.
    QCOMPARE(bar->y(), 117);
    QCOMPARE(MainForm->SplitterPos, 117);

    MainForm->close();
    // Closing stores the dragged position in the configuration.
    QCOMPARE(iniValue(Config::Key::RedBar), QStringLiteral("117"));
}

void StartupTest::shutdownWrites_data()
{
    QTest::addColumn<QString>("how");
    // Three ways of closing the main window, each expected to write the same file.
    QTest::newRow("menu Exit") << "CustomItem8";
    QTest::newRow("Close button") << "TeThemeButton3";
    QTest::newRow("window frame") << "frame";
}

void StartupTest::shutdownWrites()
{
    QFETCH(QString, how);
    // A comment line, an unrelated key and another section, which writing must keep byte for byte.
    const QByteArray before = "; shop floor PC\n[Tarnel]\nTabName1=Steps\nRedBar=190\n\n[Printers]\nA=1\n";
    TestWorkspace::writeIni(program_->home(), QString::fromLatin1(before));
    start(TW::All);
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    MainForm->resize(720, 530);
    QTRY_COMPARE(MainForm->size(), QSize(720, 530));
    QComboBox *partSort = mainChild<QComboBox>("PartSortCombo");
    partSort->setCurrentIndex(partSort->findText(QStringLiteral("P_ID")));
    // Set by hand to check that closing clears it.
    DataModule1->DataChanged = true;
    const QPoint pos = MainForm->pos();
    const int splitterTop = mainChild<SplitterBar>("Splitter1")->y();
    // RedBar 190 from the file was applied.
    QCOMPARE(splitterTop, 190);

    if (how == QLatin1String("CustomItem8"))
        mainChild<QAction>("CustomItem8")->trigger();
    else if (how == QLatin1String("TeThemeButton3"))
        QTest::mouseClick(mainChild<QPushButton>("TeThemeButton3"), Qt::LeftButton);
    else
        MainForm->close();

    QVERIFY(!MainForm->isVisible());
    QVERIFY(!DataModule1->DataChanged);
    QFile file(program_->home() + QStringLiteral("tarnel.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Existing keys keep their place with new values, the others follow within the section in this
    // order, and the blank line and the [Printers] section stay as written.
    const QByteArray expected = "; shop floor PC\n[Tarnel]\nTabName1=Steps\nRedBar=" + QByteArray::number(splitterTop)
                                + "\nLeft=" + QByteArray::number(pos.x()) + "\nTop=" + QByteArray::number(pos.y())
                                + "\nHeight=530\nWidth=720\n"
                                  "SortField=P_ID\n\n[Printers]\nA=1\n";
    QCOMPARE(file.readAll(), expected);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void StartupTest::shutdownStoresPendingEdit()
{
    start(TW::All);
    Dataset &ops = DataModule1->ProgQuery;
    // An edit to the second operation and a new tool row, neither of them posted, must be written
    // when the window closes.
    ops.moveTo(1);
    ops.setValue(QStringLiteral("P_OPERATION"), QStringLiteral("20"));
    Dataset &tools = DataModule1->ToolTable;
    tools.insert();
    tools.setValue(QStringLiteral("T_NUMBER"), QStringLiteral("T99"));
    MainForm->close();
    QCOMPARE(program_->prompts.texts(), QStringList());

    // A separate connection reads the file afterwards to see what reached it.
    SqlConnection check;
    check.open(program_->home() + QStringLiteral("Verodan.mdb"));
    QCOMPARE(check.scalar(QStringLiteral("select P_OPERATION from programs where P_PART_NUMBER='PN-0002'")).toString(),
             QStringLiteral("20"));
    QCOMPARE(check.scalar(QStringLiteral("select S_ID from Tools where T_NUMBER='T99'")).toInt(), 2);
}

// A catalogue for the user's language, in the folder $VERODAN_TRANSLATIONS names,
// translates what it holds; every other text stays in English.
void StartupTest::translatedCaptions()
{
    const QString lrelease = QStringLiteral(LRELEASE_EXECUTABLE);
    // Without lrelease no catalogue can be compiled from the .ts file, so the test is skipped
    // instead of failed.
    if (lrelease.isEmpty())
        QSKIP("lrelease is not installed (package qt6-l10n-tools): no catalogue can be made");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess compile;
    // Compiles the fixture's translations into the temporary folder, named for the Esperanto
    // locale set below.
    compile.start(lrelease, {QStringLiteral(TRANSLATION_FIXTURES "/verodan_eo.ts"), QStringLiteral("-qm"),
                             folder.filePath(QStringLiteral("verodan_eo.qm"))});
    QVERIFY(compile.waitForFinished(-1));
    QCOMPARE(compile.exitCode(), 0);

    qputenv("VERODAN_TRANSLATIONS", folder.path().toUtf8());
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Esperanto));
    // Deletes the translators installed on the application and restores the locale and the
    // variable, so later tests see English again.
    const auto restore = qScopeGuard([before] {
        qDeleteAll(qApp->findChildren<QTranslator *>());
        QLocale::setDefault(before);
        qunsetenv("VERODAN_TRANSLATIONS");
    });
    // Installed before start-up so the windows are created with translated captions.
    QVERIFY(installTranslations());
    start(TW::All);

    auto *filter = mainChild<QToolButton>("TeSpeedButton2");
    QCOMPARE(filter->text(), QStringLiteral("F&iltri"));
    QCOMPARE(filter->toolTip(), QStringLiteral("Filtri operaciojn"));
    QCOMPARE(mainChild<QMenu>("EditMenu")->title(), QStringLiteral("&Redakti"));
    // Not in the catalogue: the source texts.
    auto *search = mainChild<QToolButton>("TeSpeedButton1");
    QCOMPARE(search->text(), QStringLiteral("&Search"));
    QCOMPARE(search->toolTip(), QStringLiteral("Search Items"));
    QCOMPARE(mainChild<QMenu>("FileMenu")->title(), QStringLiteral("&File"));
    QCOMPARE(mainChild<QToolButton>("TeThemeSpeedButton4")->text(), QStringLiteral("&Add"));
}

void StartupTest::aboutBox()
{
    start(TW::All);
    QString title;
    QString version;
    // Queued for the event loop the modal box runs, so it fires while the box is open; it reads
    // the labels and accepts to end that loop. With no modal widget it does nothing and the
    // comparisons below fail.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<TAboutBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->ProductName->text();
        version = box->Version->text();
        box->accept();
    });
    // trigger returns only after the box has been closed.
    mainChild<QAction>("CustomItem21")->trigger();
    QCOMPARE(title, QStringLiteral("Verodan Database"));
    QCOMPARE(version, QStringLiteral("Version ") + QStringLiteral(VERODAN_VERSION));
}

// A whole installed copy (its program folder beside share/verodan) started for the
// first time: the folder question (cancelled, as a run without a display answers it)
// ends the program at once, with nothing written and no folder made.
void StartupTest::installedCopyCancelEndsQuietly()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QString root = prefix.path() + QLatin1Char('/');
    // home serves as the child's home and working folder, so anything written there shows in the
    // final check.
    QVERIFY(QDir(root).mkpath(QStringLiteral("bin")) && QDir(root).mkpath(QStringLiteral("share/verodan"))
            && QDir(root).mkpath(QStringLiteral("home")));
    QVERIFY(QFile::copy(QStringLiteral(VERODAN_EXECUTABLE), root + QStringLiteral("bin/verodan")));
    QVERIFY(QFile::setPermissions(root + QStringLiteral("bin/verodan"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child must not inherit a workspace from the test's environment; HOME and XDG_CONFIG_HOME
    // point into the temporary folder, the offscreen platform gives it no display, and without a
    // session bus address it cannot reach the desktop's bus.
    environment.remove(QStringLiteral("VERODAN_HOME"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    copy.setProcessEnvironment(environment);
    copy.setWorkingDirectory(root + QStringLiteral("home"));
    copy.start(root + QStringLiteral("bin/verodan"), {});
    QVERIFY(copy.waitForFinished(-1));
    const QString said = QString::fromLocal8Bit(copy.readAllStandardError());
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 0);
    // The folder question was logged to stderr, with no missing-database or write-failure message
    // after it.
    QVERIFY2(said.contains(QStringLiteral("Choose the folder for the Verodan databases")), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("Can't find Database")) && !said.contains(QStringLiteral("Unable")),
             qPrintable(said));
    // Cancelling made no configuration folder and wrote nothing into home.
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("config")));
    QCOMPARE(QDir(root + QStringLiteral("home")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void StartupTest::openWorkspace_data()
{
    QTest::addColumn<QString>("chosen"); // what the chosen folder holds
    QTest::addColumn<bool>("switched");
    QTest::newRow("a workspace: opened in its place") << "workspace" << true;
    QTest::newRow("no Verodan.mdb: refused, the current one stays") << "settings only" << false;
    QTest::newRow("cancelled") << "" << false;
}

// File > Open Workspace... (Ctrl+O) as the program runs it: the event loop ends as on
// closing, and start-up runs again on the chosen folder.
void StartupTest::openWorkspace()
{
    QFETCH(QString, chosen);
    QFETCH(bool, switched);
    QTemporaryDir other;
    QVERIFY(other.isValid());
    // With a trailing slash, the form in which the tests compare the home variable and the recent
    // list.
    const QString folder = other.path() + QLatin1Char('/');
    if (chosen == QLatin1String("workspace")) {
        TW::create(folder);
        // Five operations and its own tab name tell it apart from the home workspace.
        TW::addOperations(folder + QStringLiteral("Verodan.mdb"), 5, 1);
        TW::writeIni(folder, QStringLiteral("[Tarnel]\nTabName1=Elsewhere\n"));
    } else if (chosen == QLatin1String("settings only")) {
        TW::createSettings(folder + QStringLiteral("settings.mdb"));
    }
    start(TW::All);
    QVERIFY(UiDriver::showActive(MainForm));
    // An edit not yet stored goes with the workspace that is left.
    DataModule1->ProgQuery.moveTo(1);
    DataModule1->ProgQuery.setValue(QStringLiteral("P_OPERATION"), QStringLiteral("77"));
    // One scripted reply for the folder question: Cancel, or the other folder's path.
    if (chosen.isEmpty())
        program_->prompts.push(Prompter::Button::Cancel);
    else
        program_->prompts.pushText(other.path());
    // Kept to show that a refused switch leaves the same data module in place.
    const TDataModule1 *before = DataModule1;

    // Runs inside exec: Ctrl+O on the grid asks for a folder; a switch closes the main window and
    // ends the loop, otherwise the loop is ended here.
    QTimer::singleShot(0, [] {
        QTest::keyClick(mainChild<DBGrid>("Grid1"), Qt::Key_O, Qt::ControlModifier);
        // The loop of a refused switch is ended here (quit() would close the windows).
        if (MainForm->isVisible())
            QCoreApplication::exit(0);
    });
    QApplication::exec();
    QCOMPARE(program_->prompts.prompts().front().kind, Prompter::Kind::Folder);
    // The folder question starts at the current workspace, cleaned and with one trailing slash.
    QCOMPARE(program_->prompts.prompts().front().value, QDir::cleanPath(program_->home()) + QLatin1Char('/'));
    // True only when a switch was chosen, in which case the new workspace has been started.
    QCOMPARE(startChosenWorkspace(), switched);

    SqlConnection left;
    left.open(program_->home() + QStringLiteral("Verodan.mdb"));
    if (!switched) {
        QVERIFY(MainForm->isVisible());
        QCOMPARE(DataModule1, before);
        QCOMPARE(DataModule1->ADOConnection1.fileName(), program_->home() + QStringLiteral("Verodan.mdb"));
        QCOMPARE(MainForm->windowTitle(), mainTitle(program_->home()));
        // Prompts after the folder question: none on cancel, the refusal message otherwise.
        const QStringList said = program_->prompts.texts().mid(1);
        if (chosen.isEmpty())
            QCOMPARE(said, QStringList());
        else
            QCOMPARE(said, QStringList{QStringLiteral("%1 is not a Verodan workspace: it holds no Verodan.mdb.\n"
                                                      "The workspace %2 stays open.")
                                           .arg(other.path(), QDir::cleanPath(program_->home()))});
        // A refused or cancelled switch records no recent workspace, and the pending edit was not
        // written to the file.
        QCOMPARE(recentWorkspaces(), QStringList());
        QCOMPARE(left.scalar(QStringLiteral("select count(*) from programs where P_OPERATION='77'")).toInt(), 0);
        return;
    }
    QCOMPARE(program_->prompts.texts().size(), 1);
    // Switching wrote the pending edit into the workspace that was left.
    QCOMPARE(left.scalar(QStringLiteral("select count(*) from programs where P_OPERATION='77'")).toInt(), 1);
    QVERIFY(MainForm && DataModule1);
    QCOMPARE(qEnvironmentVariable("VERODAN_HOME"), folder);
    QCOMPARE(DataModule1->ADOConnection1.fileName(), folder + QStringLiteral("Verodan.mdb"));
    QCOMPARE(DataModule1->Settings.fileName(), folder + QStringLiteral("settings.mdb"));
    QCOMPARE(DataModule1->LibraryConnection.fileName(), folder + QStringLiteral("ProcessLibrary.mdb"));
    QVERIFY(Flags::StartupComplete);
    QCOMPARE(mainChild<DBGrid>("Grid1")->model()->rowCount(), 5);
    QCOMPARE(mainChild<QTabWidget>("MainPageControl")->tabText(0), QStringLiteral("Elsewhere"));
    QCOMPARE(MainForm->windowTitle(), mainTitle(folder));
    // Newest first: the opened folder, then the one left.
    QCOMPARE(recentWorkspaces(), (QStringList{folder, program_->home()}));
    // The loop runs again on the new workspace, and ends as ever.
    QTimer::singleShot(0, [] { mainChild<QAction>("CustomItem8")->trigger(); });
    MainForm->show();
    QApplication::exec();
    // Exit ends the loop without a chosen workspace, so nothing more is started.
    QVERIFY(!startChosenWorkspace());
    // Closing kept the other workspace's own tab name in its configuration.
    QCOMPARE(ConfigFile(folder + QStringLiteral("tarnel.ini")).readString(Config::Section, Config::Key::TabName(1), {}),
             QStringLiteral("Elsewhere"));
    QCOMPARE(program_->prompts.texts().size(), 1);
}

// The recent workspaces, in the user's configuration: a folder that went away shows
// disabled, another one opens with a click.
void StartupTest::recentWorkspacesMenu()
{
    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString folder = other.path() + QLatin1Char('/');
    TW::create(folder);
    TW::addOperations(folder + QStringLiteral("Verodan.mdb"), 4, 1);
    const QString gone = folder + QStringLiteral("gone/");
    // Writes the recent list into the per-test user configuration before start-up: a folder that
    // does not exist, the current workspace, and the other one without its trailing slash.
    QVERIFY(QDir().mkpath(userConfig_->path() + QStringLiteral("/verodan")));
    QFile list(userConfig_->path() + QStringLiteral("/verodan/workspaces.ini"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QStringLiteral("[Recent]\nWorkspace1=%1\nWorkspace2=%2\nWorkspace3=%3\n")
                   .arg(gone, program_->home(), other.path())
                   .toUtf8());
    list.close();
    // Kept to check that returning home restores it.
    const QByteArray startedWith = qgetenv("VERODAN_HOME");
    start(TW::All);
    QVERIFY(UiDriver::showActive(MainForm));

    clickFileMenu({QStringLiteral("Recent &Workspaces")});
    QMenu *recent = mainChild<QMenu>("RecentWorkspacesMenu");
    QStringList entries;
    for (const QAction *a : recent->actions())
        entries << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    // The current workspace is not offered.
    QCOMPARE(entries, (QStringList{QDir::cleanPath(gone) + QStringLiteral(" (disabled)"), other.path()}));
    // Clicking the second entry, the existing folder, hides the main window for the switch, which
    // startChosenWorkspace then starts.
    QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(recent->actions().at(1)).center());
    QVERIFY(!MainForm->isVisible());
    QVERIFY(startChosenWorkspace());
    QCOMPARE(DataModule1->ADOConnection1.fileName(), folder + QStringLiteral("Verodan.mdb"));
    QCOMPARE(mainChild<DBGrid>("Grid1")->model()->rowCount(), 4);
    // The opened folder goes first, the one left second, the rest keep their order.
    QCOMPARE(recentWorkspaces(), (QStringList{folder, program_->home(), gone}));
    QCOMPARE(qEnvironmentVariable("VERODAN_HOME"), folder);

    // Back to the first workspace: with the configuration the program started with.
    QVERIFY(UiDriver::showActive(MainForm));
    // Ctrl+O outside exec: the folder question takes the home path, and startChosenWorkspace
    // starts it.
    program_->prompts.pushText(program_->home());
    QTest::keyClick(mainChild<DBGrid>("Grid1"), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(startChosenWorkspace());
    // Back home, the home variable is as it was when the test started the program.
    QCOMPARE(qgetenv("VERODAN_HOME"), startedWith);
    QCOMPARE(DataModule1->ADOConnection1.fileName(), program_->home() + QStringLiteral("Verodan.mdb"));
    QCOMPARE(recentWorkspaces(), (QStringList{program_->home(), folder, gone}));
    // The only question was the folder prompt of Ctrl+O; the menu click asked nothing.
    QCOMPARE(program_->prompts.texts(), QStringList{QStringLiteral("Open Workspace")});
}

void StartupTest::helpWithoutBrowser_data()
{
    QTest::addColumn<bool>("shift"); // F1 or Shift+F1
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("browser");
    QTest::newRow("Help, a browser") << false << "user-guide.html" << "The user guide" << true;
    QTest::newRow("Help, no browser") << false << "user-guide.html" << "The user guide" << false;
    QTest::newRow("Report Help, no browser") << true << "reportdesigner.html" << "The report designer's help"
                                             << false;
}

// Without a browser the desktop refuses the page: the user learns why and where the
// file is, instead of seeing nothing happen.
void StartupTest::helpWithoutBrowser()
{
    QFETCH(bool, shift);
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(bool, browser);
    start(TW::All);
    QVERIFY(UiDriver::showActive(MainForm));
    QList<ShellRequest> launched;
    // Replaces the real launcher: records each request and reports success only when the row says
    // a browser exists.
    setShellLauncher([&](const ShellRequest &r) {
        launched << r;
        return browser;
    });
    // The help page must exist as a file, since the message names its path.
    const QString file = helpFile(page);
    QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
    // F1 asks for the user guide and Shift+F1 for the report designer's help, from the grid.
    QTest::keyClick(mainChild<DBGrid>("Grid1"), Qt::Key_F1, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(launched.size(), 1);
    QCOMPARE(launched.front().url, QUrl::fromLocalFile(file));
    // A refused launch shows the page's title and the reason, with the file's path on its own
    // line.
    QCOMPARE(program_->prompts.texts(),
             browser ? QStringList()
                     : QStringList{title + QStringLiteral(" cannot be shown: no web browser is set up. The help file is\n")
                                   + file});
}

int main(int argc, char **argv)
{
    // Start-up runs within this application object and its event loop, as in the program.
    VerodanApplication app(argc, argv);
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
