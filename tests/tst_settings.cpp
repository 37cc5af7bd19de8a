/*
 * Drives the settings dialog through Qt Test against a fresh workspace for each test function and
 * data row, and checks what reaches the configuration file, the settings database and the main
 * window. init creates a TestProgram. start() builds the requested databases, seeds rows and an
 * optional tarnel.ini, then runs startup so the global forms exist. Tests act on the dialog, and
 * windows opened modally are handled by callbacks registered with whenModalShows before the click
 * that opens them. The results are read back through iniContent, rowCount, storedValue and
 * isEdited, and program_->prompts records every message the program would show.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "grid/memobox.h"
#include "settings/editorcolumns.h"
#include "settings/settingsform.h"
#include "settings/settingspages.h"
#include "settings/themechooser.h"
#include "settings/usermenu.h"
#include "shell/configfile.h"
#include "shell/errorhandler.h"
#include "shell/prompter.h"
#include "shell/theme.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace TW = TestWorkspace;

namespace {

// Every table an editor page edits, with one text column to change and the file it
// lives in.
struct EditedTable {
    // Table name. It is pasted unquoted into the seeding INSERT and in square brackets into the
    // query helpers, so it must be a valid table name as written.
    const char *table;
    // Text column that start() seeds with "<table> 1" and "<table> 2", and that closingCommits
    // sets to "edited" so isEdited can find the row later.
    const char *textField;
};
// start() seeds two rows into each of these tables. closingCommits and deleteCurrentRecord walk
// the same list to decide which tables to edit and which row counts to compare.
const EditedTable SettingsTables[] = {
    {"grid1", "heading"},
    {"grid2", "heading"},
    {"FixtureGrid", "heading"},
    {"GagesGrid", "heading"},
    {"ProcessGrid", "heading"},
    {"ControlGrid", "heading"},
    {"InspectionGrid", "heading"},
    {"SetupGrid", "heading"},
    {"RouterGrid", "heading"},
    {"RouterItemsGrid", "heading"},
    {"ToolLibraryGrid", "heading"},
    {"FixtureLibraryGrid", "heading"},
    {"GageLibraryGrid", "heading"},
    {"ProcessLibraryGrid", "heading"},
    {"ControlLibraryGrid", "heading"},
    {"InspectionLibraryGrid", "heading"},
    {"SetupLibraryGrid", "heading"},
    {"picklist", "item"},
    {"Reports", "PACKAGE"},
    {"SQLTable", "Title"},
};

// A click on a cell reaches whatever is shown there: the cell, or its open editor.
void clickCell(DBGrid *grid, int row, int column)
{
    // The rect is invalid when the cell is not laid out on screen. QVERIFY then fails the test and
    // returns from this helper before any click is sent.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QVERIFY(cell.isValid());
    // An open cell editor covers the cell, so childAt returns it and the click goes to the editor
    // rather than to the viewport underneath.
    QWidget *target = grid->viewport()->childAt(cell.center());
    if (!target)
        target = grid->viewport();
    // The cell centre is in viewport coordinates, so it is mapped into the target's coordinates.
    // For the viewport itself the mapping leaves the point unchanged.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(grid->viewport(), cell.center()));
}

} // namespace

// QTest runs each private slot in declaration order. It calls init before each slot and cleanup
// after it, and once more for every row that the matching _data slot adds.
class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Gives every test function and every data row its own TestProgram with its own home folder,
    // so no files carry over from one run to the next.
    void init();
    // Destroys the program of the finished test before the next init creates a new one.
    void cleanup();

    void openedFromMainWindow_data();
    void openedFromMainWindow();
    void userMenuSplitting_data();
    void userMenuSplitting();
    void pagesAndEditors();
    void userMenuEntries();
    void tabTables_data();
    void tabTables();
    void saveAndCancel_data();
    void saveAndCancel();
    void libraryMissingSave();
    void failedSaveKeepsWindow_data();
    void failedSaveKeepsWindow();
    void closingCommits_data();
    void closingCommits();
    void deleteCurrentRecord_data();
    void deleteCurrentRecord();
    void deleteOnEmptyTable();
    void reportsMemoStoredAtOnce();
    void pathChoosers_data();
    void pathChoosers();
    void themeChooser();
    void themeChooserCancel_data();
    void themeChooserCancel();
    void newStoredQueryKeepsTyping_data();
    void newStoredQueryKeepsTyping();

private:
    // databases is a bitmask of TW flags, so TW::Plan | TW::Settings builds only those two
    // databases. The ini file is written only when ini is non-empty.
    void start(int databases = TW::All, const QString &ini = {});
    // home() is joined with no separator, so it must end in one. The expected error text in
    // tabTables relies on the same thing with "%1tarnel.ini".
    QString settingsFile() const { return program_->home() + QStringLiteral("settings.mdb"); }
    // Returns "<missing>" when the file cannot be opened. A comparison with expected content then
    // fails with a readable value instead of an empty array.
    QByteArray iniContent() const;
    // Machines lives in the plan database behind ADOConnection1. Every other table in
    // SettingsTables is counted through the Settings connection.
    int rowCount(const QString &table) const;
    // Reads the first row in rowid order, which for a seeded table is the "<table> 1" row unless a
    // test has deleted it.
    QVariant storedValue(const QString &table, const QString &field) const;
    // Some row of table holds "edited" in field.
    bool isEdited(const QString &table, const QString &field) const;
    // Shows the dialog without running it modally, so the test keeps control and clicks its
    // buttons itself.
    void showSettings();

    // Owned here so that cleanup can destroy it explicitly with reset().
    std::unique_ptr<TestProgram> program_;
};

void SettingsTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
}

void SettingsTest::cleanup()
{
    program_.reset();
}

void SettingsTest::start(int databases, const QString &ini)
{
    // Creates the empty databases selected by the bitmask in the program's home folder.
    TW::create(program_->home(), databases);
    if (databases & TW::Plan) {
        // The plan database gets operations, the two machines LATHE and MILL, and ProcessView, a
        // view over Process that the "a view" row of tabTables selects.
        TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 2, 1);
        TW::exec(program_->home() + QStringLiteral("Verodan.mdb"),
                 QStringLiteral(
                     "INSERT INTO Machines(T_MACHINE) VALUES('LATHE'); INSERT INTO Machines(T_MACHINE) VALUES('MILL');"
                     "CREATE VIEW ProcessView AS SELECT * FROM Process"));
    }
    // Builds one batch of INSERTs, two per table. The first arg call fills %1 to %3 and the second
    // fills %4, so grid1 gets "grid1 1" and "grid1 2"; with 20 tables that is 40 statements.
    if (databases & TW::Settings) {
        QString sql;
        for (const EditedTable &t : SettingsTables)
            for (int n = 1; n <= 2; ++n)
                sql += QStringLiteral("INSERT INTO %1(%2) VALUES('%3 %4');")
                           .arg(QLatin1String(t.table), QLatin1String(t.textField), QLatin1String(t.table))
                           .arg(n);
        // Sends all inserts in one exec call.
        TW::exec(settingsFile(), sql);
    }
    if (!ini.isEmpty())
        TW::writeIni(program_->home(), ini);
    // Startup must succeed and leave the global Settings form created, because every test after
    // start() uses it directly.
    QVERIFY(runStartup());
    QVERIFY(Settings);
}

QByteArray SettingsTest::iniContent() const
{
    // Reads the file back as raw bytes, so comparisons check the key order and line endings the
    // program writes.
    QFile file(program_->home() + QStringLiteral("tarnel.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int SettingsTest::rowCount(const QString &table) const
{
    // Picks the connection by table name, because Machines is in the plan database and not in the
    // settings one.
    SqlConnection &c = table == QLatin1String("Machines") ? DataModule1->ADOConnection1 : DataModule1->Settings;
    return c.scalar(QStringLiteral("select count(*) from [%1]").arg(table)).toInt();
}

QVariant SettingsTest::storedValue(const QString &table, const QString &field) const
{
    return DataModule1->Settings.scalar(QStringLiteral("select [%1] from [%2] order by rowid").arg(field, table));
}

bool SettingsTest::isEdited(const QString &table, const QString &field) const
{
    // arg(field, table) fills %1 with the field and %2 with the table. Any row holding exactly
    // "edited" makes the result true.
    return DataModule1->Settings
               .scalar(QStringLiteral("select count(*) from [%2] where [%1] = 'edited'").arg(field, table))
               .toInt()
           > 0;
}

// Key clicks and focus checks in the tests only work on an active window, so this waits up to 60
// seconds for the window manager to activate it.
void SettingsTest::showSettings()
{
    // The keys the tests send go to the focus, which an active window has.
    Settings->show();
    Settings->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Settings, 60000));
}

// ---------------------------------------------------------------------------

void SettingsTest::openedFromMainWindow_data()
{
    // Both rows open the same dialog, once from the File menu action and once from the tool bar
    // button.
    QTest::addColumn<QString>("from");
    QTest::newRow("File menu") << "menu";
    QTest::newRow("tool bar") << "toolbar";
}

void SettingsTest::openedFromMainWindow()
{
    QFETCH(QString, from);
    start(TW::All);
    bool wasModal = false;
    // The callback runs once the dialog is shown modally. It records the modality and presses
    // Cancel so that the trigger or click below can return.
    whenModalShows<TSettings>([&wasModal](TSettings *w) {
        wasModal = w->isModal() || w->windowModality() != Qt::NonModal;
        w->CancelButton->click();
    });
    // The trigger and the click each block until the callback's Cancel ends the modal loop.
    if (from == QLatin1String("menu"))
        mainChild<QAction>("CustomItem6")->trigger();
    else
        mainChild<QToolButton>("TeThemeSpeedButton14")->click();
    // The dialog must have been modal by either of Qt's two ways of saying so, and hidden after
    // Cancel.
    QVERIFY(wasModal);
    QVERIFY(!Settings->isVisible());
}

// command and parameter are what the user-menu grid holds. commandText is their ';'-joined form,
// and program and passed are what splitting that text yields.
void SettingsTest::userMenuSplitting_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("commandText");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("passed");

    // The rows expect a non-empty parameter to come back wrapped in quotes unless it already
    // starts with one, and an empty one to stay empty. For example "prog;x" splits into "prog" and
    // "\"x\"".
    QTest::newRow("blank in parameter") << "notepad.exe"
                                        << "C:\\a b.txt"
                                        << "notepad.exe;C:\\a b.txt"
                                        << "notepad.exe"
                                        << "\"C:\\a b.txt\"";
    QTest::newRow("already quoted") << "prog"
                                    << "\"a b\" c"
                                    << "prog;\"a b\" c"
                                    << "prog"
                                    << "\"a b\" c";
    QTest::newRow("no parameter") << "prog"
                                  << ""
                                  << "prog"
                                  << "prog"
                                  << "";
    // Only the first ';' splits, so "prog;a;b" gives the program "prog" and the parameter "a;b",
    // which is then quoted.
    QTest::newRow("split at first ;") << "prog"
                                      << "a;b"
                                      << "prog;a;b"
                                      << "prog"
                                      << "\"a;b\"";
    QTest::newRow("; in command") << "prog;x"
                                  << ""
                                  << "prog;x"
                                  << "prog"
                                  << "\"x\"";
    QTest::newRow("empty after ;") << "prog;"
                                   << ""
                                   << "prog;"
                                   << "prog"
                                   << "";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << ""
                             << "";
}

// Tests two free functions alone, with no workspace and no start() call.
void SettingsTest::userMenuSplitting()
{
    QFETCH(QString, command);
    QFETCH(QString, parameter);
    QFETCH(QString, commandText);
    QFETCH(QString, program);
    QFETCH(QString, passed);

    // Joining must give commandText exactly. The round trip then checks that splitting reproduces
    // the program and the expected quoted parameter.
    QCOMPARE(userMenuCommandText(command, parameter), commandText);
    const UserMenuCommand split = splitUserMenuCommand(commandText);
    QCOMPARE(split.program, program);
    QCOMPARE(split.parameter, passed);
}

void SettingsTest::pagesAndEditors()
{
    // A full workspace must start with no prompts at all, so any message would break the
    // comparison that follows.
    start();
    QCOMPARE(program_->prompts.texts(), QStringList());
    QCOMPARE(Settings->windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(Settings->SettingsPageControl->count(), SettingsPageCount);
    // Tab captions in page order. Adding, moving or renaming a page changes this list and
    // SettingsPageCount.
    const QStringList captions = {
        "General",         "Paths",        "Operation Grid",  "Tools Grid",      "Pick List",         "Tool Library",
        "Fixture Grid",    "Gage Grid",    "Process Grid",    "Control Grid",    "Op Detail Grid",    "Reports",
        "Fixture Library", "Gage Library", "Process Library", "Control Library", "Op Detail Library", "Router Grid",
        "Router Items",    "User Menu",    "Setup Grid",      "Setup Library",   "Machines",          "SQL"};
    for (int i = 0; i < SettingsPageCount; ++i)
        QCOMPARE(Settings->SettingsPageControl->tabText(i), captions.at(i));
    QCOMPARE(Settings->SettingsPageControl->currentIndex(), 0);

    // Widgets are found by objectName, so renaming one breaks this check. The failing name is
    // printed.
    for (const char *name : {"UseGagesCheckBox",
                             "EditOnCheckBox",
                             "HighlightLineCheckBox",
                             "CompositeCheckBox",
                             "TeButton1",
                             "TeEdit1",
                             "TeEdit3",
                             "TeEdit4",
                             "TeEdit5",
                             "TabName1",
                             "TabName7",
                             "TabSort1",
                             "TabSort7",
                             "Tab1Table",
                             "Tab2Table",
                             "Tab4Table",
                             "TeComboBox19",
                             "TeComboBox7",
                             "TeComboBox9",
                             "TeComboBox11",
                             "TeComboBox1",
                             "TeComboBox2",
                             "TeComboBox3",
                             "TeStringGrid1",
                             "ProgramSettingsGrid",
                             "ToolsSettingsGrid",
                             "TeDBGrid1",
                             "TeDBGrid19"})
        QVERIFY2(Settings->findChild<QObject *>(QLatin1String(name)), name);
    // Expected defaults after startup: TabSort1 hidden, TabSort4 set to S_NUMBER, and TeComboBox7
    // with no entries.
    QVERIFY(Settings->TabSort1->isHidden());
    QCOMPARE(Settings->TabSort4->currentText(), QStringLiteral("S_NUMBER"));
    QCOMPARE(Settings->TeComboBox7->count(), 0);

    // The grids edit the tables of their pages.
    TDataModule1 &dm = *DataModule1;
    // settingsPages() describes each page. A page has a grid exactly when its editor kind is not
    // None, and the grid's objectName must equal the page's grid name.
    for (int i = 0; i < SettingsPageCount; ++i) {
        const SettingsPage &page = settingsPages()[size_t(i)];
        DBGrid *grid = Settings->pageGrid(i);
        QCOMPARE(grid != nullptr, page.editor != EditorKind::None);
        if (grid)
            QCOMPARE(grid->objectName(), QLatin1String(page.grid));
    }
    // Each grid must edit the very dataset object of its page, compared by address. The SQL page
    // uses the form's own SettingsSQLTable, which holds the two seeded rows.
    QCOMPARE(Settings->TeDBGrid12->dataset(), &dm.SettingsGrid12Table);
    QCOMPARE(Settings->TeDBGrid18->dataset(), &dm.MachineTable);
    QCOMPARE(Settings->TeDBGrid19->dataset(), &Settings->SettingsSQLTable);
    QVERIFY(Settings->SettingsSQLTable.isOpen());
    QCOMPARE(Settings->SettingsSQLTable.recordCount(), 2);
    QVERIFY(Flags::StoredQueryGate);

    // A layout editor: labelled by position, Data Field offers the page's data set.
    QCOMPARE(Settings->ToolsSettingsGrid->columns(),
             layoutEditorColumns(dm.SettingsGrid2Table.fieldNames(), dm.ToolTable.fieldNames()));
    // Updates to the layout table must use only the key to find their row.
    QVERIFY(dm.SettingsGrid2Table.keyOnlyUpdates());
    QVERIFY(!Settings->ToolsSettingsGrid->columns().at(0).visible);
    QCOMPARE(Settings->ToolsSettingsGrid->columns().at(5).title, QStringLiteral("Data Field"));
    QVERIFY(Settings->ToolsSettingsGrid->columns().at(5).pickList.contains(QStringLiteral("T_NUMBER")));
    QCOMPARE(Settings->TeDBGrid7->columns().at(1).title, QStringLiteral("List"));

    // The user-menu grid.
    QCOMPARE(Settings->TeStringGrid1->rowCount(), 20);
    QCOMPARE(Settings->TeStringGrid1->columnCount(), 3);
    QCOMPARE(Settings->TeStringGrid1->horizontalHeaderItem(1)->text(), QStringLiteral("Command"));
    QCOMPARE(Settings->TeStringGrid1->columnWidth(0), 84);
}

void SettingsTest::userMenuEntries()
{
    // Sets captions for entries 2 and 5 and a parameter with a blank for entry 2. Entry 7 has a
    // command but no caption.
    start(TW::All, QStringLiteral("[Tarnel]\nUserMenuItem2=Run\nUserMenuCommand2=/bin/true\n"
                                  "UserMenuParam2=C:\\a b.txt\nUserMenuItem5=Nothing\n"
                                  "UserMenuCommand7=/bin/false\n"));
    QMenu *menu = mainChild<QMenu>("UserMenu");
    // Only entries with a caption become actions, in key order, so the menu holds exactly "Run"
    // and "Nothing".
    QVERIFY(menu->menuAction()->isVisible());
    const QList<QAction *> entries = menu->actions();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0)->text(), QStringLiteral("Run"));
    QCOMPARE(entries.at(1)->text(), QStringLiteral("Nothing"));
    // Entry 2 appears in grid row 1, and its parameter is shown as written, without quotes.
    QCOMPARE(Settings->TeStringGrid1->item(1, 2)->text(), QStringLiteral("C:\\a b.txt"));
    QVERIFY(!Settings->TeStringGrid1->item(6, 1)); // no caption: the row stays empty

    // Launching is recorded instead of performed. The parameter reaches the program as one
    // argument, with its blank kept and no quotes added.
    entries.at(0)->trigger();
    QCOMPARE(program_->launched.size(), 1);
    QCOMPARE(program_->launched.at(0).kind, ShellRequest::Kind::StartProgram);
    QCOMPARE(program_->launched.at(0).program, QStringLiteral("/bin/true"));
    QCOMPARE(program_->launched.at(0).arguments, QStringList{QStringLiteral("C:\\a b.txt")});
    entries.at(1)->trigger(); // no command, no parameter: nothing is started
    QCOMPARE(program_->launched.size(), 1);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void SettingsTest::tabTables_data()
{
    // ini is appended after the [Tarnel] line. list names the combo to inspect, dataset names a
    // DataModule1 dataset, table is its expected table name ("" for none), and errors is the
    // expected prompt count.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("errors");

    // An empty or absent Tab6Table selects Process in the Tab1Table combo and opens ProcessTable
    // on it. The combo numbering does not follow the ini key.
    QTest::newRow("Tab6Table empty") << "Tab6Table=\n"
                                     << "Tab1Table"
                                     << "Process"
                                     << "ProcessTable"
                                     << "Process" << 0;
    QTest::newRow("Tab6Table absent") << ""
                                      << "Tab1Table"
                                      << "Process"
                                      << "ProcessTable"
                                      << "Process" << 0;
    // The configured name matches a table whatever its case. The combo then shows the database's
    // spelling, "Setup".
    QTest::newRow("other case") << "Tab5Table=SETUP\n"
                                << "Tab2Table"
                                << "Setup"
                                << "ControlTable"
                                << "Setup" << 0;
    QTest::newRow("Tab4Table") << "Tab4Table=gages\n"
                               << "Tab4Table"
                               << "Gages"
                               << "InspectionTable"
                               << "Gages" << 0;
    QTest::newRow("a view") << "Tab6Table=processview\n"
                            << "Tab1Table"
                            << "ProcessView"
                            << "ProcessTable"
                            << "ProcessView" << 0;
    // A library table goes to TeComboBox2 and the ControlQuery dataset, with no table name. The
    // else branch of tabTables checks its SQL instead.
    QTest::newRow("library table") << "Tab2Table=librarysetup\n"
                                   << "TeComboBox2"
                                   << "librarysetup"
                                   << "ControlQuery"
                                   << "" << 0;
    // A name found in neither database gives one prompt, no selection, and a dataset that stays
    // closed.
    QTest::newRow("not a plan table") << "Tab6Table=nosuch\n"
                                      << "Tab1Table"
                                      << ""
                                      << "ProcessTable"
                                      << "" << 1;
}

void SettingsTest::tabTables()
{
    QFETCH(QString, ini);
    QFETCH(QString, list);
    QFETCH(QString, selected);
    QFETCH(QString, dataset);
    QFETCH(QString, table);
    QFETCH(int, errors);

    // start() verifies inside itself. A failure there returns only from start(), so the test goes
    // on with whatever state startup left.
    start(TW::All, QStringLiteral("[Tarnel]\n") + ini);
    // When errors is 1 the only prompt must be the missing-table message, which names the table,
    // the key, the ini path and the database path.
    QCOMPARE(int(program_->prompts.prompts().size()), errors);
    if (errors) // the message names what is configured, where, and what is missing
        QCOMPARE(
            program_->prompts.texts().front(),
            QStringLiteral("The table \"nosuch\" that Tab6Table in %1tarnel.ini names does not exist in %1Verodan.mdb.")
                .arg(program_->home()));
    auto *combo = Settings->findChild<QComboBox *>(list);
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), selected);
    // currentIndex is -1 exactly when nothing is selected, as in the "not a plan table" row.
    QCOMPARE(combo->currentIndex() >= 0, !selected.isEmpty());
    Dataset *d = DataModule1->dataset(dataset);
    // Three outcomes: a plan table opened with key-only updates, a dataset left closed after an
    // error, or a library query. For "librarysetup" that query is "select * from librarysetup\n",
    // and the name is also kept in ControlLibraryTableName.
    if (!table.isEmpty()) {
        QCOMPARE(d->tableName(), table);
        QVERIFY(d->isOpen());
        QVERIFY(d->keyOnlyUpdates());
    } else if (errors) {
        QVERIFY(!d->isOpen()); // an empty table name cannot be opened
    } else {
        // As the control library's first query over the configured table leaves it.
        QCOMPARE(d->sql(), QStringLiteral("select * from ") + selected + QLatin1Char('\n'));
        QCOMPARE(Settings->ControlLibraryTableName, selected);
    }

    // No TabName keys: the tabs are captioned Tab1 .. Tab7.
    QStringList captions;
    // Reads the first seven tabs of the main window. Without TabName keys they keep the generic
    // captions Tab1 to Tab7.
    for (int i = 0; i < 7; ++i)
        captions << mainChild<QTabWidget>("MainPageControl")->tabText(i);
    QCOMPARE(captions, QStringList({"Tab1", "Tab2", "Tab3", "Tab4", "Tab5", "Tab6", "Tab7"}));
}

void SettingsTest::saveAndCancel_data()
{
    // Only Save writes. Cancel, Escape and the close box must all leave the file byte for byte as
    // it was.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("written");

    QTest::newRow("save") << "save" << true;
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("close box") << "close" << false;
}

void SettingsTest::saveAndCancel()
{
    QFETCH(QString, how);
    QFETCH(bool, written);

    // Holds unrelated and existing keys that Save must keep. TabName2=Ctl must still reach the
    // main tab captions.
    const QByteArray before = "[Tarnel]\nLeft=5\nTabName2=Ctl\nUserMenuItem3=Old\nUserMenuCommand3=old.sh\n"
                              "UserMenuParam3=\n";
    start(TW::All, QString::fromUtf8(before));
    showSettings();
    // Changes a path, an option, a tab name, a library table and two user-menu rows, so every
    // group Save writes has something changed.
    Settings->TeEdit3->setText(QStringLiteral("/reports/"));
    Settings->CompositeCheckBox->setChecked(false);
    Settings->TabName1->setText(QStringLiteral("Proc"));
    Settings->TeComboBox2->setCurrentText(QStringLiteral("libraryinspection"));
    Settings->TeStringGrid1->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Calc")));
    Settings->TeStringGrid1->setItem(0, 1, new QTableWidgetItem(QStringLiteral("/bin/true")));
    Settings->TeStringGrid1->item(2, 0)->setText(QString()); // keys of row 3 stay in the file

    if (how == QLatin1String("save"))
        Settings->SaveButton->click();
    else if (how == QLatin1String("cancel"))
        Settings->CancelButton->click();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(Settings, Qt::Key_Escape);
    else
        Settings->close();

    // Every way out must hide the dialog without prompting.
    QVERIFY(!Settings->isVisible());
    QCOMPARE(program_->prompts.texts(), QStringList());
    // Cancelled or not, the fields keep what was typed.
    QCOMPARE(Settings->TeEdit3->text(), QStringLiteral("/reports/"));
    if (!written) {
        QCOMPARE(iniContent(), before);
        QCOMPARE(mainChild<QTabWidget>("MainPageControl")->tabText(0), QStringLiteral("Tab1"));
        QVERIFY(MainForm->PrintComposite);
        return;
    }
    // Existing lines stay in place and new keys are appended in the order Save writes them.
    // DatabasePath is the home folder. UserMenuParam1 is written empty. TabName2 is not repeated,
    // because it already holds Ctl.
    const QByteArray expected = before + "DatabasePath=" + program_->home().toUtf8()
                                + "\nReportPath=/reports/\nDefaultRouterReport=\nGageControlDatabase=\n"
                                  "PrintComposite=0\nEditAlways=1\nHighlightLine=1\nUseGageControl=0\n"
                                  "MarkLibraryChanges=1\n"
                                  "Theme=-1\nColor=0\nBrightness=0\n"
                                  "UserMenuItem1=Calc\nUserMenuCommand1=/bin/true\nUserMenuParam1=\n"
                                  "Tab1Table=libraryprocess\nTab2Table=libraryinspection\n"
                                  "Tab3Table=libraryinspection\nTab4Table=Inspection\nTab5Table=Control\n"
                                  "Tab6Table=Process\nTabName1=Proc\nTabName3=Tab3\nTabName4=Tab4\n"
                                  "TabName5=Tab5\nTabName6=Tab6\nTabName7=Tab7\nTabSort1=S_NUMBER\n";
    QCOMPARE(iniContent(), expected);
    // Save accepts the dialog, and the saved values are applied to the main window and data module
    // at once: tab captions, PrintComposite, the control library table and ProcessTable's index
    // fields.
    QCOMPARE(Settings->result(), int(QDialog::Accepted));
    QCOMPARE(mainChild<QTabWidget>("MainPageControl")->tabText(0), QStringLiteral("Proc"));
    QCOMPARE(mainChild<QTabWidget>("MainPageControl")->tabText(1), QStringLiteral("Ctl"));
    QVERIFY(!MainForm->PrintComposite);
    QCOMPARE(Settings->ControlLibraryTableName, QStringLiteral("libraryinspection"));
    QCOMPARE(DataModule1->ProcessTable.indexFieldNames(), QStringLiteral("S_ID;S_NUMBER"));
}

void SettingsTest::libraryMissingSave()
{
    const QByteArray before = "[Tarnel]\nPrintComposite=0\nEditAlways=0\nTabName1=Proc\nTab6Table=Setup\n"
                              "Tab1Table=librarysetup\nUserMenuItem1=Calc\nUserMenuCommand1=/bin/true\n";
    // Without the library database, startup sets LibraryMissing and shows exactly one prompt.
    start(TW::Plan | TW::Settings, QString::fromUtf8(before));
    QVERIFY(Flags::LibraryMissing);
    QCOMPARE(program_->prompts.prompts().size(), size_t(1)); // the missing library only
    // Clears that prompt, so the check after Save sees only prompts from saving.
    program_->prompts.clear();
    // Creation stopped after the user menu: tabs keep their designed captions.
    QVERIFY(mainChild<QMenu>("UserMenu")->menuAction()->isVisible());
    QCOMPARE(mainChild<QTabWidget>("MainPageControl")->tabText(0), QStringLiteral("Process"));
    // PrintComposite=0 from the file is shown by the check box, and the stored-query gate stays
    // closed.
    QVERIFY(!Settings->CompositeCheckBox->isChecked());
    QVERIFY(!Flags::StoredQueryGate);

    // Closing commits nothing without the library.
    DataModule1->SettingsProgramTable.setValue(QStringLiteral("heading"), QStringLiteral("edited"));

    showSettings();
    Settings->TeEdit3->setText(QStringLiteral("/r/"));
    Settings->SaveButton->click();
    QVERIFY(!Settings->isVisible());
    QCOMPARE(program_->prompts.texts(), QStringList());
    // Paths, theme and user menu are written; options, tab names and tables are not.
    const QByteArray expected = before
                                + "DatabasePath=\nReportPath=/r/\nDefaultRouterReport=\n"
                                  "GageControlDatabase=\nTheme=-1\nColor=0\nBrightness=0\n"
                                  "UserMenuParam1=\n";
    // Only paths, theme and the empty UserMenuParam1 are appended. DatabasePath is written empty
    // here.
    QCOMPARE(iniContent(), expected);
    // The edit is still open, and the row in the database still holds its seeded value "grid1 1".
    QVERIFY(DataModule1->SettingsProgramTable.isEditing());
    QCOMPARE(storedValue(QStringLiteral("grid1"), QStringLiteral("heading")).toString(), QStringLiteral("grid1 1"));
}

void SettingsTest::failedSaveKeepsWindow_data()
{
    // One row makes the ini write fail and the other makes the stored-query update fail. Both must
    // leave the dialog open after one prompt.
    QTest::addColumn<QString>("failure");
    QTest::newRow("configuration file") << "file";
    QTest::newRow("stored query") << "query";
}

void SettingsTest::failedSaveKeepsWindow()
{
    QFETCH(QString, failure);

    start();
    const QString ini = program_->home() + QStringLiteral("tarnel.ini");
    if (failure == QLatin1String("file")) {
        // Tests run as root, which ignores permission bits: a folder in the file's
        // place makes the write fail for anyone.
        QVERIFY(QDir(program_->home()).mkdir(QStringLiteral("tarnel.ini")));
    } else {
        // Any UPDATE on SQLTable aborts with the message that the reported prompt must then
        // contain.
        TW::exec(settingsFile(), QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON SQLTable "
                                                "BEGIN SELECT RAISE(ABORT, 'stored query refused'); END"));
    }

    // The callback runs inside exec(), so the results are captured here and verified once exec
    // returns.
    bool visibleAfterFailure = false;
    bool marked = true;
    QStringList reported;
    // For the query case, clicking a cell of row 0 must set SQLGridClicked before the Title is
    // edited, so that Save has a stored query to write. The first Save fails, then the cause is
    // removed and Save is clicked again.
    whenModalShows<TSettings>([&](TSettings *) {
        if (failure == QLatin1String("query")) {
            Settings->SettingsPageControl->setCurrentIndex(settingsPageIndex(QStringLiteral("SQL")));
            clickCell(Settings->TeDBGrid19, 0, 2);
            marked = Settings->SQLGridClicked;
            Settings->SettingsSQLTable.setValue(QStringLiteral("Title"), QStringLiteral("edited"));
        }
        Settings->SaveButton->click();
        visibleAfterFailure = Settings->isVisible();
        reported = program_->prompts.texts();
        // The cause removed, Save works and closes the window.
        if (failure == QLatin1String("file"))
            QDir(program_->home()).rmdir(QStringLiteral("tarnel.ini"));
        else
            TW::exec(settingsFile(), QStringLiteral("DROP TRIGGER refuse"));
        Settings->SaveButton->click();
        // If the second Save still left the window open, reject ends exec so the test cannot hang.
        // result then is not Accepted and the test fails.
        if (Settings->isVisible())
            Settings->reject(); // never leave the test waiting
    });
    // Runs the dialog modally. The callback above drives it and its result code is returned here.
    const int result = Settings->exec();

    QVERIFY(marked);
    QVERIFY(visibleAfterFailure);
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported.front().contains(failure == QLatin1String("file") ? QStringLiteral("tarnel.ini")
                                                                        : QStringLiteral("stored query refused")),
             qPrintable(reported.front()));
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!Settings->isVisible());
    // After the folder is removed, Save recreates tarnel.ini as a file and writes the default tab
    // caption Tab3 for TabName3.
    QVERIFY(QFileInfo(ini).isFile());
    QCOMPARE(tarnelIni().readString(Config::Section, Config::Key::TabName(3), {}), QStringLiteral("Tab3"));
    if (failure == QLatin1String("query"))
        QCOMPARE(storedValue(QStringLiteral("SQLTable"), QStringLiteral("Title")).toString(), QStringLiteral("edited"));
}

void SettingsTest::closingCommits_data()
{
    // refusing names a table whose updates a trigger aborts, and stored lists the tables expected
    // to hold "edited" afterwards.
    QTest::addColumn<QString>("refusing"); // table whose update fails, "" none
    QTest::addColumn<QStringList>("stored");

    // closingCommitTables gives the order in which closing commits the tables. Committing stops at
    // the first refusal, so only the tables before it are stored.
    const QStringList order = closingCommitTables();
    QTest::newRow("all stored") << QString() << order;
    QTest::newRow("GagesGrid refuses") << "GagesGrid" << order.mid(0, order.indexOf(QStringLiteral("GagesGrid")));
    QTest::newRow("first refuses") << "grid1" << QStringList();
    // This row expects ProcessLibraryGrid to be the last entry of that order.
    QTest::newRow("last refuses") << "ProcessLibraryGrid" << order.mid(0, order.size() - 1);
}

void SettingsTest::closingCommits()
{
    QFETCH(QString, refusing);
    QFETCH(QStringList, stored);

    start();
    // The trigger aborts every UPDATE on the refusing table. That fails its commit and, as the
    // rows expect, every commit after it.
    if (!refusing.isEmpty())
        TW::exec(settingsFile(), QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                     .arg(refusing));
    TDataModule1 &dm = *DataModule1;
    // Both extra tables get edits too, and they must stay uncommitted in every row.
    QStringList edited = closingCommitTables();
    edited << QStringLiteral("ControlGrid") << QStringLiteral("SetupLibraryGrid"); // never committed on closing
    for (const EditedTable &t : SettingsTables) {
        const QString table = QLatin1String(t.table);
        // editorDataset can return null, so only tables that are both edited and backed by a
        // dataset get the "edited" value.
        if (Dataset *d = edited.contains(table) ? editorDataset(dm, table) : nullptr)
            d->setValue(QLatin1String(t.textField), QStringLiteral("edited"));
    }

    showSettings();
    // Closing through Cancel is what commits the edited tables here.
    Settings->CancelButton->click();
    QVERIFY(!Settings->isVisible());
    QCOMPARE(program_->prompts.texts(), QStringList()); // silent

    for (const EditedTable &t : SettingsTables) {
        const QString table = QLatin1String(t.table);
        if (!edited.contains(table))
            continue;
        const bool isStored = stored.contains(table);
        // A stored table holds "edited" and its dataset has left edit mode. An unstored one lacks
        // the value and is still editing. The failing table name is printed.
        QVERIFY2(isEdited(table, QLatin1String(t.textField)) == isStored, t.table);
        QCOMPARE(editorDataset(dm, table)->isEditing(), !isStored);
    }
}

void SettingsTest::deleteCurrentRecord_data()
{
    QTest::addColumn<QString>("page");
    // One row per settings page, named by its caption. table is the page's table, and the test
    // expects only that table to lose a row.
    QTest::addColumn<QString>("table"); // "" deletes nothing

    for (const SettingsPage &page : settingsPages())
        QTest::newRow(page.caption) << QString::fromLatin1(page.caption) << QString::fromLatin1(page.table);
}

void SettingsTest::deleteCurrentRecord()
{
    QFETCH(QString, page);
    QFETCH(QString, table);

    start();
    // MachineTable is opened here so the Machines page has an open dataset to delete from.
    DataModule1->MachineTable.open(); // opened by the library windows
    QStringList tables = {QStringLiteral("Machines")};
    for (const EditedTable &t : SettingsTables)
        tables << QLatin1String(t.table);
    // Counts every seeded table plus Machines before the delete, so any stray deletion elsewhere
    // also fails.
    QMap<QString, int> before;
    for (const QString &t : tables)
        before[t] = rowCount(t);

    showSettings();
    Settings->SettingsPageControl->setCurrentIndex(settingsPageIndex(page));
    Settings->DeleteRecordButton->click();

    QCOMPARE(program_->prompts.texts(), QStringList());
    QVERIFY(Settings->isVisible());
    // Exactly one row is removed, from the page's own table only. The delete asks nothing and
    // leaves the window open.
    for (const QString &t : tables)
        QCOMPARE(rowCount(t), before[t] - (t == table ? 1 : 0));
}

void SettingsTest::deleteOnEmptyTable()
{
    start();
    // Empties picklist behind the dataset's back. refresh makes the dataset see zero rows.
    DataModule1->Settings.execute(QStringLiteral("delete from picklist"));
    DataModule1->SettingsPicklistTable.refresh();
    showSettings();
    Settings->SettingsPageControl->setCurrentIndex(settingsPageIndex(QStringLiteral("Pick List")));
    // Deleting on the empty table must prompt once, with a message containing "empty", and leave
    // the dialog open.
    Settings->DeleteRecordButton->click();
    QCOMPARE(program_->prompts.prompts().size(), size_t(1));
    QVERIFY(program_->prompts.texts().front().contains(QStringLiteral("empty")));
    QVERIFY(Settings->isVisible());
}

void SettingsTest::reportsMemoStoredAtOnce()
{
    start();
    showSettings();
    Settings->SettingsPageControl->setCurrentIndex(settingsPageIndex(QStringLiteral("Reports")));
    QString caption;
    // Clicking the memo column opens a TMemoBox modally. The callback replaces its text as typing
    // would and closes it.
    whenModalShows<TMemoBox>([&](TMemoBox *memo) {
        caption = memo->windowTitle();
        memo->TeDBMemo1->selectAll();
        memo->TeDBMemo1->insertPlainText(QStringLiteral("LANDSCAPE\na.qr2")); // as if typed
        memo->close();
    });
    // Column 1 of the reports grid is REPORTS_MEMO, so the click opens the memo window.
    clickCell(Settings->TeDBGrid7, 0, 1);
    QCOMPARE(caption, QStringLiteral("Memo REPORTS_MEMO"));
    // Stored before the window closes, so that a Cancel keeps it too.
    QVERIFY(!DataModule1->ReportsTable.isEditing());
    QCOMPARE(storedValue(QStringLiteral("Reports"), QStringLiteral("REPORTS_MEMO")).toString(),
             QStringLiteral("LANDSCAPE\na.qr2"));
    // Cancel here must not undo the memo already written to the database.
    Settings->CancelButton->click();

    // The package column opens no memo window.
    showSettings();
    // Column 0 is PACKAGE. Clicking it must neither show the memo window nor prompt.
    clickCell(Settings->TeDBGrid7, 0, 0);
    QVERIFY(!MemoBox->isVisible());
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void SettingsTest::pathChoosers_data()
{
    // button and field name the chooser and its line edit, chosen is the prompt's answer (""
    // cancels), expected is the resulting text, kind is the Prompter kind and filter is the file
    // filter.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("filter");

    const int folder = int(Prompter::Kind::Folder);
    const int file = int(Prompter::Kind::OpenFile);
    // A chosen folder gains a trailing separator ("/data/db" becomes "/data/db/"). One that
    // already ends in a separator is kept as it is.
    QTest::newRow("database folder") << "DatabasePathButton"
                                     << "TeEdit1"
                                     << "/data/db"
                                     << "/data/db/" << folder << "";
    QTest::newRow("report folder with separator") << "ReportPathButton"
                                                  << "TeEdit3"
                                                  << "/data/rep/"
                                                  << "/data/rep/" << folder << "";
    // A cancelled chooser leaves the edit at the "old" text set by the test.
    QTest::newRow("folder cancelled") << "ReportPathButton"
                                      << "TeEdit3"
                                      << ""
                                      << "old" << folder << "";
    // File choosers take the chosen path unchanged and offer a filter for their file type.
    QTest::newRow("router report") << "RouterReportButton"
                                   << "TeEdit4"
                                   << "/data/r.qr2"
                                   << "/data/r.qr2" << file << "Report Files (*.qr2)";
    QTest::newRow("gage database") << "GageDatabaseButton"
                                   << "TeEdit5"
                                   << "/data/g.mdb"
                                   << "/data/g.mdb" << file << "MDB Files (*.mdb)";
}

void SettingsTest::pathChoosers()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    QFETCH(int, kind);
    QFETCH(QString, filter);

    start();
    auto *edit = Settings->findChild<QLineEdit *>(field);
    edit->setText(QStringLiteral("old"));
    // Queues one answer for the next prompt: Cancel when chosen is empty, otherwise Ok with chosen
    // as the value.
    program_->prompts.push(chosen.isEmpty() ? Prompter::Button::Cancel : Prompter::Button::Ok, chosen);
    Settings->findChild<QToolButton *>(button)->click();
    QCOMPARE(edit->text(), expected);
    // Exactly one prompt must have been shown. Its kind and filter are checked, and for file
    // choosers so is its starting folder.
    QCOMPARE(program_->prompts.prompts().size(), size_t(1));
    const Prompter::Prompt &asked = program_->prompts.prompts().front();
    QCOMPARE(int(asked.kind), kind);
    QCOMPARE(asked.filter, filter);
    if (asked.kind == Prompter::Kind::OpenFile)
        QCOMPARE(asked.value, program_->home()); // starts in the program folder
}

void SettingsTest::themeChooser()
{
    start();
    // Sets hue 30 and brightness -20 and accepts. Accepting applies them to MainForm at once,
    // before any Save.
    whenModalShows<TThemeChooser>([](TThemeChooser *chooser) {
        chooser->HueSlider->setValue(30);
        chooser->BrightnessSlider->setValue(-20);
        chooser->accept();
    });
    Settings->TeButton1->click();
    QCOMPARE(MainForm->ThemeColor, 30);
    QCOMPARE(MainForm->ThemeBrightness, -20);

    // Save writes the accepted values as Color and Brightness.
    Settings->SaveButton->click();
    const ConfigFile ini = tarnelIni();
    QCOMPARE(ini.readInteger(Config::Section, Config::Key::Color, 0), 30);
    QCOMPARE(ini.readInteger(Config::Section, Config::Key::Brightness, 0), -20);
    // Restores theme index -1 with colour 0 and brightness 0. The application object from main
    // outlives each test, and themeChooserCancel expects these starting values.
    applyTheme(-1, 0, 0);
}

void SettingsTest::themeChooserCancel_data()
{
    // hue and brightness are set on the sliders. The rows change the look either through
    // brightness alone, through style, hue and brightness, or through style alone.
    QTest::addColumn<int>("style"); // entry of the theme list chosen; 0 keeps "(default)"
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("brightness");
    QTest::newRow("darker") << 0 << 0 << -150;
    QTest::newRow("another style, hue and brightness") << 1 << 90 << -120;
    QTest::newRow("another style") << 1 << 0 << 0;
}

// Cancel in the theme chooser puts back what every control of the main window showed.
void SettingsTest::themeChooserCancel()
{
    QFETCH(int, style);
    QFETCH(int, hue);
    QFETCH(int, brightness);
    start();
    // The main window must be exposed so its widgets have real styles and palettes to compare.
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    // The operation list has the focus, so its cell editor is open; the chooser
    // takes the focus and the editor goes: it is not one of the lasting controls.
    QList<QWidget *> controls = MainForm->findChildren<QWidget *>();
    controls.removeIf([](QWidget *w) { return w->objectName() == QLatin1String("CellEditor"); });
    // A snapshot of the look: the application style name plus each widget's name, style name and
    // Window, Base, Button and Text colours.
    auto looks = [&controls] {
        QStringList out{QApplication::style()->name()};
        for (QWidget *w : controls)
            out << w->objectName() + QLatin1Char(' ') + w->style()->name() + QLatin1Char(' ')
                       + w->palette().color(QPalette::Window).name() + w->palette().color(QPalette::Base).name()
                       + w->palette().color(QPalette::Button).name() + w->palette().color(QPalette::Text).name();
        return out;
    };
    const QStringList before = looks();

    bool changed = false;
    // The chooser is expected to show the changes live. processEvents lets them take effect, the
    // snapshot is compared, then Cancel is clicked with the mouse.
    whenModalShows<TThemeChooser>([&](TThemeChooser *chooser) {
        chooser->ThemeList->setCurrentIndex(chooser->ThemeList->currentIndex() + style);
        chooser->HueSlider->setValue(hue);
        chooser->BrightnessSlider->setValue(brightness);
        QCoreApplication::processEvents();
        changed = looks() != before;
        QTest::mouseClick(chooser->CancelButton, Qt::LeftButton);
    });
    Settings->TeButton1->click();
    // Proves the row really changed the look. Without it, the restore check below would pass
    // trivially.
    QVERIFY(changed);
    QCoreApplication::processEvents();
    // After Cancel every widget looks as before, and MainForm's theme values are back to -1, 0 and
    // 0.
    QCOMPARE(looks(), before);
    QCOMPARE(MainForm->ThemeIndex, -1);
    QCOMPARE(MainForm->ThemeColor, 0);
    QCOMPARE(MainForm->ThemeBrightness, 0);
}

void SettingsTest::newStoredQueryKeepsTyping_data()
{
    QTest::addColumn<int>("row");        // where Insert is pressed
    QTest::addColumn<bool>("editing");   // a cell editor is open there when Insert is pressed
    QTest::addColumn<int>("column");     // the new row's cell clicked into
    QTest::addColumn<bool>("quick");     // the typing follows the click at once
    QTest::addColumn<QString>("typed");  // starting like texts of other rows in that column
    // Each stored value is Title|Group|SQLStatement of the new row, with empty parts for cells
    // left untyped.
    QTest::addColumn<QString>("stored"); // title|group|statement of the new row

    QTest::newRow("first row, group") << 0 << false << 1 << false << "1"
                                      << "|1|";
    QTest::newRow("first row, group, quick") << 0 << false << 1 << true << "1"
                                             << "|1|";
    QTest::newRow("first row, title, quick") << 0 << false << 2 << true << "Query"
                                             << "Query||";
    QTest::newRow("first row, editing, title") << 0 << true << 2 << false << "Query"
                                               << "Query||";
    QTest::newRow("middle row, editing, title, quick") << 4 << true << 2 << true << "SQLTable"
                                                       << "SQLTable||";
    QTest::newRow("last row, statement, quick") << 9 << false << 3 << true << "Typed"
                                                << "||Typed";
    QTest::newRow("last row, editing, group") << 9 << true << 1 << false << "12"
                                              << "|12|";
}

// The stored-query page: Insert, a click into the new row, typing, Save. The typing
// lands in the new row, however soon it follows the click; no stored query is
// touched; the new one shows after the others (its id is the highest).
void SettingsTest::newStoredQueryKeepsTyping()
{
    QFETCH(int, row);
    QFETCH(bool, editing);
    QFETCH(int, column);
    QFETCH(bool, quick);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    start();
    QStringList values;
    // Adds eight rows with group 1, titled "Query 3" to "Query 10", to the two seeded ones. That
    // gives ten rows, so rows 0, 4 and 9 are first, middle and last.
    for (int n = 3; n <= 10; ++n)
        values << QStringLiteral("(1, 'Query %1')").arg(n);
    DataModule1->Settings.execute(QStringLiteral("INSERT INTO SQLTable([Group], Title) VALUES ")
                                  + values.join(QLatin1Char(',')));
    Settings->SettingsSQLTable.refresh();
    // Reads the table through a separate dataset in SQL_ID order, independent of the grid's own
    // dataset.
    auto storedRows = [] {
        Dataset rows(QStringLiteral("rows"), &DataModule1->Settings);
        rows.setSql(QStringLiteral("select Title, [Group], SQLStatement from SQLTable order by SQL_ID"));
        rows.open();
        QStringList out;
        for (int p = 0; p < rows.recordCount(); ++p)
            out << rows.textAt(p, 0) + QLatin1Char('|') + rows.textAt(p, 1) + QLatin1Char('|') + rows.textAt(p, 2);
        return out;
    };
    const QStringList before = storedRows();
    QCOMPARE(before.size(), 10);

    showSettings();
    Settings->SettingsPageControl->setCurrentIndex(settingsPageIndex(QStringLiteral("SQL")));
    DBGrid *grid = Settings->TeDBGrid19;
    QVERIFY(grid->isVisible());
    // The model tester checks the grid model's signals and row counts while the row is inserted.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Dataset &table = Settings->SettingsSQLTable;
    // The user takes a moment between clicks and keys: a click on the current cell
    // opens its editor after the double-click time.
    const int moment = QApplication::doubleClickInterval() + 100;
    // The first click makes the cell current. In the editing rows, a second click after the pause
    // opens its editor.
    clickCell(grid, row, 2);
    if (editing) {
        QTest::qWait(moment);
        clickCell(grid, row, 2);
        QTRY_VERIFY(grid->cellEditor());
    }
    QTRY_VERIFY(grid->hasFocusWithin());
    // Insert goes to whatever has focus, the grid or its open editor. The new record must be
    // inserted at the current row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    QCOMPARE(table.state(), DatasetState::Insert);
    QCOMPARE(table.position(), row);

    // Clicking a cell of the new row must keep the dataset in Insert state at the same position,
    // whether the typing comes at once or after a pause.
    clickCell(grid, row, column);
    if (!quick)
        QTest::qWait(moment);
    QCOMPARE(table.state(), DatasetState::Insert);
    QCOMPARE(table.position(), row);
    QCOMPARE(grid->currentIndex().row(), row);
    for (const QChar c : typed) // each key to whatever has the keyboard
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QCOMPARE(table.state(), DatasetState::Insert);
    QCOMPARE(table.position(), row);

    // Save appends exactly one row with the typed value, and the seeded rows are unchanged.
    Settings->SaveButton->click();
    QCOMPARE(storedRows(), before + QStringList{stored});
    // The list shows the new query last, as a fresh start would.
    QCOMPARE(table.position(), 10);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

int main(int argc, char **argv)
{
    // One application object serves every test slot, so application-wide state set by one test
    // lasts into the next.
    VerodanApplication app(argc, argv);
    SettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
