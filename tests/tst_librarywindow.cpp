/*
 * Drives the program's library windows the way a user would and checks what results: the statement
 * each list runs, the rows the grid shows, the values stored in the databases and ini file, and
 * the messages raised. Every test first calls start(), which builds a fresh workspace, writes the
 * ini and runs startup; only after that do the global windows and DataModule1 exist. init() and
 * cleanup() give each test its own TestProgram, whose prompts record every message and hand out
 * queued answers and file names. UiDriver helpers pick combo entries through their popups, click
 * titles, cells and buttons, and type into cells, while whenModalShows handlers answer modal
 * editors as they open.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "grid/memobox.h"
#include "library/librarywindow.h"
#include "library/sqledit.h"
#include "library/toolexchangewindow.h"
#include "settings/settingsform.h"
#include "shell/busycursor.h"
#include "shell/configfile.h"
#include "shell/prompter.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace TW = TestWorkspace;
namespace UI = UiDriver;
using Button = Prompter::Button;

namespace {

// Names the main window's seven tabs; Tab=4 opens on the fifth, zero-based, which is "Tools", as
// libraryButtonAndTabChange checks. start() appends each test's extra ini lines after this text,
// so a test can add keys but cannot drop these.
const char *const TabIni = "[Tarnel]\nTabName1=Process\nTabName2=Control\nTabName3=Setup\nTabName4=Op. Detail\n"
                           "TabName5=Tools\nTabName6=Fixtures\nTabName7=Gages\nTab=4\n";

// Sentinel for buttons_data's sql column: the list's statement and row count must be the same
// after the click as before it. buttons() compares sql against both sentinels before it treats sql
// as a statement.
const QString Unchanged = QStringLiteral("<unchanged>");
// Sentinel for buttons_data's sql column: the list must be closed and the grid left with no rows.
const QString Closed = QStringLiteral("<closed>");

// Collects the texts of every entry in list order, so tests can compare a combo's whole contents
// in one QCOMPARE; an empty combo gives an empty list.
QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The texts of one field down the grid, as the user sees them.
QStringList shown(const DBGrid *grid, const QString &field)
{
    QStringList out;
    // The column is found by field name, so the check does not depend on where the grid places the
    // field; data() with no role reads the display text.
    const int column = UI::columnOf(grid, field);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, column).data().toString();
    return out;
}

// Statement buttons are found by object name with n counting from 1; the result is null when the
// window has no button of that name.
QToolButton *statementButton(TLibraryWindow *w, int n)
{
    return w->findChild<QToolButton *>(QStringLiteral("TeThemeSpeedButton%1").arg(n));
}

} // namespace

// The library windows driven as the user drives them: lists chosen through their
// popups, titles and buttons clicked, keys typed into the grid.
class LibraryWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The _data slots feed rows to the test slot of the same name, which reads them with QFETCH;
    // every other slot runs once.
    void init();
    void cleanup();

    void createdForEveryLibrary();
    void requery_data();
    void requery();
    void titleClickSortsEveryLibrary();
    void gageControlWithoutMachines();
    void buttons_data();
    void buttons();
    void editorStoresStatementAndTitle();
    void copyRowKeepsAllButTheKey();
    void deleteRowAsks_data();
    void deleteRowAsks();
    void commandUnderBusyCursor();
    void closeKeepsARefusedValue();
    void sortedListKeepsOrderAfterPost();
    void libraryButtonAndTabChange();
    void editedLibraryRefreshedOnItsTab();
    void processStoredQuery();
    void specialCells();
    void importPreview_data();
    void importPreview();
    void exportShownRows();

private:
    // Files are named by appending straight to home(), so every path in the tests has the form
    // home() + file name.
    QString home() const { return program_->home(); }
    QString library() const { return home() + QStringLiteral("ProcessLibrary.mdb"); }
    // The workspace with tool and fixture library rows and three machines; extra ini
    // lines follow the tab names.
    void start(const QString &ini = {}, const QString &librarySql = {}, const QString &settingsSql = {});
    // Runs a query on the library connection and returns its first value as text, so counts are
    // compared against strings such as "5".
    QString stored(const QString &sql) const { return DataModule1->LibraryConnection.scalar(sql).toString(); }

    // Owned for one test only: created in init, destroyed in cleanup, so no state carries over
    // from one test to the next.
    std::unique_ptr<TestProgram> program_;
};

void LibraryWindowTest::init()
{
    // A new program for each test; the test stops at once if it cannot be set up.
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
    // The clipboard is global and outlives the program, so it is emptied here; otherwise a copy
    // made in one test would show up in copyRowKeepsAllButTheKey's clipboard check.
    ItemClipboard.clear();
}

void LibraryWindowTest::cleanup()
{
    // Tears the program down after each test so the next init starts from nothing.
    program_.reset();
}

void LibraryWindowTest::start(const QString &ini, const QString &librarySql, const QString &settingsSql)
{
    // Creates every database of the workspace before any rows or columns are changed.
    TW::create(home(), TW::All);
    // Settings SQL is run only when a test passes it; processStoredQuery uses it to fill SQLTable.
    if (!settingsSql.isEmpty())
        TW::exec(home() + QStringLiteral("settings.mdb"), settingsSql);
    TW::addOperations(home() + QStringLiteral("Verodan.mdb"), 1, 2);
    // Three machines, one with an apostrophe written doubled in the SQL, so the machine lists and
    // the quoting of generated where clauses can both be checked.
    TW::exec(home() + QStringLiteral("Verodan.mdb"),
             QStringLiteral("INSERT INTO Machines(T_MACHINE) VALUES('LATHE'), ('MILL'), ('O''BRIEN MILL')"));
    // The tests spell out every column of the tool library, its lists and the sorts
    // it hands on to the fixture library: both start with three columns, spelled as
    // the tests spell them.
    for (const char *table : {"librarytools", "libraryfixtures"})
        TW::keepColumns(library(), QString::fromLatin1(table),
                        {QStringLiteral("s_counter"), QStringLiteral("t_machine"), QStringLiteral("t_description")});
    // Four tool rows, keyed 1 to 4 in insert order as the tests assume (row 1 of the grid is key
    // 2, "Center drill"). "Turning insert" has diameter 0, so it comes first when sorted by
    // t_diameter. librarySql runs last, so a test can add columns, indexes or updates on top of
    // these rows.
    TW::exec(library(),
             QStringLiteral(
                 "ALTER TABLE librarytools ADD COLUMN t_diameter REAL;"
                 "ALTER TABLE librarytools ADD COLUMN t_memo MEMO;"
                 "INSERT INTO librarytools(t_machine, t_description, t_diameter) VALUES"
                 "('LATHE', 'Drill 5', 5), ('MILL', 'Center drill', 3), ('O''BRIEN MILL', 'Boring bar', 12),"
                 "('LATHE', 'Turning insert', 0);"
                 "INSERT INTO libraryfixtures(t_machine, t_description) VALUES('LATHE', 'Vise'), ('MILL', 'Chuck');"
                 "INSERT INTO libraryprocess(t_machine, t_description) VALUES('LATHE', 'Turn'), ('MILL', 'Face');")
                 + librarySql);
    // The ini is written after the databases and before startup, because startup reads both.
    TW::writeIni(home(), QString::fromLatin1(TabIni) + ini);
    // Startup must succeed and create the main window and the libraries; later steps use these
    // globals without checking them.
    QVERIFY(runStartup());
    QVERIFY(MainForm && ToolLibrary && SetupLibrary && Settings);
    // Drops any messages raised during startup so each test's prompt checks see only its own
    // actions.
    program_->prompts.clear();
}

// ---------------------------------------------------------------------------

void LibraryWindowTest::createdForEveryLibrary()
{
    // Titles for statement button 1 of the tool library (key 101) and button 5 of the process
    // library (key 205).
    start(QStringLiteral("SQLTitle101=Drills\nSQLTitle205=Later\n"));
    TDataModule1 &dm = *DataModule1;
    // Each library window paired with the table its list should query; the setup table name is
    // written in mixed case, and the comparison below requires it exactly as written.
    const std::pair<TLibraryWindow *, QString> windows[] = {{ToolLibrary, "librarytools"},
                                                            {FixtureLibrary, "libraryfixtures"},
                                                            {GageLibrary, "librarygages"},
                                                            {ProcessLibrary, "libraryprocess"},
                                                            {inspectionLibrary, "libraryinspection"},
                                                            {ControlLibrary, "librarycontrol"},
                                                            {SetupLibrary, "librarySetup"}};
    for (const auto &[window, table] : windows) {
        // Whatever the design statement was, the first query lists the whole table.
        QCOMPARE(window->libraryDataset()->sql(), QStringLiteral("select * from ") + table + QLatin1Char('\n'));
        QVERIFY(window->libraryDataset()->isOpen());
        // The machine box offers "ALL" and then the three machines, the doubled apostrophe shown
        // as one; "ALL" is chosen at start.
        QCOMPARE(items(window->TeComboBox2), (QStringList{"ALL", "LATHE", "MILL", "O'BRIEN MILL"}));
        QCOMPARE(window->TeComboBox2->currentText(), QStringLiteral("ALL"));
        // Both sort boxes offer "None" followed by every field of the list's dataset, in dataset
        // order.
        QCOMPARE(items(window->TeComboBox1), QStringList{"None"} + window->libraryDataset()->fieldNames());
        QCOMPARE(items(window->TeComboBox3), items(window->TeComboBox1));
        QVERIFY(!(window->windowFlags() & Qt::WindowStaysOnTopHint));
        // Only the control library names its copy button differently.
        QCOMPARE(window->TeSpeedButton1->toolTip(),
                 window == ControlLibrary ? QStringLiteral("Copy Tool") : QStringLiteral("Copy Row"));
    }
    QCOMPARE(SetupLibrary->LibraryGrid->dataSource()->name, QStringLiteral("LibraryDataSource"));
    QCOMPARE(SetupLibrary->LibraryGrid->dataset(), &dm.SetupQuery);
    QCOMPARE(ToolLibrary->LibraryGrid->dataset(), &dm.ToolQuery);

    QCOMPARE(statementButton(ToolLibrary, 1)->toolTip(), QStringLiteral("Drills"));
    // Button tags are the ini key numbers: the tool library's button n has 100 + n, so button 1 is
    // 101 and reads SQL101 and SQLTitle101; the setup library's button 8 is 708.
    QCOMPARE(statementButton(ToolLibrary, 1)->property("tag").toInt(), 101);
    QCOMPARE(statementButton(SetupLibrary, 8)->property("tag").toInt(), 708);
    QCOMPARE(ToolLibrary->TeThemeLabel2->text(), QStringLiteral("SQL Queries:"));
    // The process library: "SQL:", three buttons showing, its own parameters.
    QCOMPARE(ProcessLibrary->TeThemeLabel2->text(), QStringLiteral("SQL:"));
    QCOMPARE(statementButton(ProcessLibrary, 5)->toolTip(), QStringLiteral("Later"));
    // Buttons 1 to 3 show and buttons 4 to 8 are hidden.
    for (int n = 1; n <= 8; ++n)
        QCOMPARE(statementButton(ProcessLibrary, n)->isHidden(), n > 3);
    QVERIFY(!ProcessLibrary->findChild<QLineEdit *>(QStringLiteral("TeThemeEdit1")));
    QVERIFY(ProcessLibrary->Param1 && ProcessLibrary->Param2);
    QVERIFY(ToolLibrary->findChild<QLineEdit *>(QStringLiteral("TeThemeEdit1")));
    // Building the windows must raise no message.
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryWindowTest::requery_data()
{
    // The machine is chosen first, then Sort2 if given, then Sort1 if given; the sql column is the
    // exact statement text, trailing newline included.
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("sort2"); // chosen before Sort1
    QTest::addColumn<QString>("sort1");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows");

    // The tool rows in insert order, which is how the list shows them when no sort is chosen.
    const QStringList all{"Drill 5", "Center drill", "Boring bar", "Turning insert"};
    QTest::newRow("ALL") << "ALL"
                         << ""
                         << ""
                         << "select * from librarytools\n"
                         << all;
    QTest::newRow("a machine") << "LATHE"
                               << ""
                               << ""
                               << "select * from librarytools where t_machine='LATHE'\n"
                               << QStringList{"Drill 5", "Turning insert"};
    // The apostrophe is doubled in the where clause, and the row still matches.
    QTest::newRow("a machine with a quote") << "O'BRIEN MILL"
                                            << ""
                                            << ""
                                            << "select * from librarytools where t_machine='O''BRIEN MILL'\n"
                                            << QStringList{"Boring bar"};
    QTest::newRow("Sort1") << "ALL"
                           << ""
                           << "t_description"
                           << "select * from librarytools\norder by t_description\n"
                           << QStringList{"Boring bar", "Center drill", "Drill 5", "Turning insert"};
    // Sorted by machine, then description: LATHE gives "Drill 5" and "Turning insert", MILL gives
    // "Center drill", O'BRIEN MILL gives "Boring bar".
    QTest::newRow("Sort1 and Sort2") << "ALL"
                                     << "t_description"
                                     << "t_machine"
                                     << "select * from librarytools\norder by t_machine, t_description\n"
                                     << QStringList{"Drill 5", "Turning insert", "Center drill", "Boring bar"};
    // With Sort1 set to "None" the statement has no order clause at all, even though Sort2 was
    // chosen.
    QTest::newRow("Sort1 None with Sort2 set") << "MILL"
                                               << "t_description"
                                               << "None"
                                               << "select * from librarytools where t_machine='MILL'\n"
                                               << QStringList{"Center drill"};
}

void LibraryWindowTest::requery()
{
    QFETCH(QString, machine);
    QFETCH(QString, sort2);
    QFETCH(QString, sort1);
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);

    start();
    // The window has to be shown and active before its popups can be driven.
    QVERIFY(UI::showActive(ToolLibrary));
    QVERIFY(UI::chooseInPopup(ToolLibrary->TeComboBox2, machine));
    // An empty cell in the table skips that box, leaving its start value.
    if (!sort2.isEmpty())
        QVERIFY(UI::chooseInPopup(ToolLibrary->TeComboBox3, sort2));
    if (!sort1.isEmpty())
        QVERIFY(UI::chooseInPopup(ToolLibrary->TeComboBox1, sort1));

    // The statement is compared as exact text, newlines included, and the grid must show the rows
    // it selects.
    QCOMPARE(DataModule1->ToolQuery.sql(), sql);
    QCOMPARE(shown(ToolLibrary->LibraryGrid, QStringLiteral("t_description")), rows);
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryWindowTest::titleClickSortsEveryLibrary()
{
    start();
    QVERIFY(UI::showActive(ToolLibrary));
    // A title click sorts by that field and puts it into the Sort1 box.
    UI::clickTitle(ToolLibrary->LibraryGrid, QStringLiteral("t_diameter"));
    QCOMPARE(DataModule1->ToolQuery.sql(), QStringLiteral("select * from librarytools\norder by t_diameter\n"));
    QCOMPARE(ToolLibrary->TeComboBox1->currentText(), QStringLiteral("t_diameter"));
    // Diameters 0, 3, 5 and 12 give this order.
    QCOMPARE(shown(ToolLibrary->LibraryGrid, QStringLiteral("t_description")),
             (QStringList{"Turning insert", "Center drill", "Drill 5", "Boring bar"}));

    // The title's field stays the sort when the machine changes.
    QVERIFY(UI::chooseInPopup(ToolLibrary->TeComboBox2, QStringLiteral("LATHE")));
    QCOMPARE(DataModule1->ToolQuery.sql(),
             QStringLiteral("select * from librarytools where t_machine='LATHE'\norder by t_diameter\n"));

    // Another library that has the field sorts by it at its next query; one that
    // lacks it keeps its own order.
    UI::clickTitle(ToolLibrary->LibraryGrid, QStringLiteral("t_description"));
    QVERIFY(UI::showActive(FixtureLibrary));
    QVERIFY(UI::chooseInPopup(FixtureLibrary->TeComboBox2, QStringLiteral("MILL")));
    QCOMPARE(DataModule1->FixtureQuery.sql(),
             QStringLiteral("select * from libraryfixtures where t_machine='MILL'\norder by t_description\n"));
    QCOMPARE(FixtureLibrary->TeComboBox1->currentText(), QStringLiteral("t_description"));

    // A sort the user picks afterwards stands: "None" drops the order.
    QVERIFY(UI::showActive(ToolLibrary));
    // Choosing "None" in Sort1 afterwards drops the order but keeps the machine filter; choosing
    // "ALL" then drops the filter too.
    QVERIFY(UI::chooseInPopup(ToolLibrary->TeComboBox1, QStringLiteral("None")));
    QCOMPARE(DataModule1->ToolQuery.sql(), QStringLiteral("select * from librarytools where t_machine='LATHE'\n"));
    QVERIFY(UI::chooseInPopup(ToolLibrary->TeComboBox2, QStringLiteral("ALL")));
    QCOMPARE(DataModule1->ToolQuery.sql(), QStringLiteral("select * from librarytools\n"));
}

void LibraryWindowTest::gageControlWithoutMachines()
{
    const QString gages = home() + QStringLiteral("gages.mdb");
    // An external gage database with its own table and key, pointed to by the ini below.
    TW::exec(gages, QStringLiteral("CREATE TABLE gagemaster(Gage_ID INTEGER PRIMARY KEY, description TEXT);"
                                   "INSERT INTO gagemaster VALUES(7, 'Bore gage'), (9, 'Caliper')"));
    // The ini keys switch the gage library over to the external gage database named here.
    start(QStringLiteral("UseGageControl=1\nGageControlDatabase=%1\n").arg(gages));
    QVERIFY(UI::showActive(GageLibrary));
    QVERIFY(UI::chooseInPopup(GageLibrary->TeComboBox2, QStringLiteral("LATHE")));
    // With gage control on, choosing a machine adds no where clause: the list shows every
    // gagemaster row.
    QCOMPARE(DataModule1->GageQuery.sql(), QStringLiteral("select * from gagemaster\n"));
    QCOMPARE(shown(GageLibrary->LibraryGrid, QStringLiteral("description")), (QStringList{"Bore gage", "Caliper"}));
}

void LibraryWindowTest::buttons_data()
{
    // window chooses the tool or process library; button numbers count from 1; statement is
    // written to the ini under that button's key, and an empty one writes no key; modifiers is
    // held as int because QFETCH needs a registered type.
    QTest::addColumn<QString>("window"); // tools, process
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("statement"); // stored, "" for none
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("machine"); // chosen, "" leaves "ALL"
    QTest::addColumn<QString>("sort1");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("sql"); // the list's statement afterwards
    QTest::addColumn<QString>("message");

    // "[]" is filled from the parameter edit; an empty edit leaves nothing in its place.
    const QString like = QStringLiteral("select * from librarytools where t_description like '[]%'");
    // "[*2]" takes the field chosen in Sort1; with no sort, or "None", the run fails with "Bad
    // Parameter in " and the statement, and the list is closed.
    const QString bySort = QStringLiteral("select * from librarytools order by [*2]");
    const int none = Qt::NoModifier;
    // No SQL key for button 3: one message names the button, and the list keeps its statement and
    // rows.
    QTest::newRow("no statement") << "tools" << 3 << ""
                                  << ""
                                  << ""
                                  << "" << none << Unchanged
                                  << "No SQL statment for Button3\nCtrl-click button to set.";
    // A ';' in the stored statement marks a line break, and running joins the lines with one
    // blank.
    QTest::newRow("two lines") << "tools" << 1 << "select * from librarytools;where t_machine='LATHE'"
                               << ""
                               << ""
                               << "" << none << "select * from librarytools where t_machine='LATHE'"
                               << "";
    QTest::newRow("param") << "tools" << 2 << like << "Dr"
                           << ""
                           << "" << none << "select * from librarytools where t_description like 'Dr%'"
                           << "";
    QTest::newRow("empty param removes []") << "tools" << 2 << like << ""
                                            << ""
                                            << "" << none << "select * from librarytools where t_description like '%'"
                                            << "";
    // "[*1]" takes the machine box's text, including "ALL" when no machine is chosen.
    QTest::newRow("[*1] with ALL") << "tools" << 4 << "select * from librarytools where t_machine <> '[*1]'"
                                   << ""
                                   << ""
                                   << "" << none << "select * from librarytools where t_machine <> 'ALL'"
                                   << "";
    QTest::newRow("[*1] with a machine") << "tools" << 4 << "select * from librarytools where t_machine = '[*1]'"
                                         << ""
                                         << "MILL"
                                         << "" << none << "select * from librarytools where t_machine = 'MILL'"
                                         << "";
    QTest::newRow("[*2] without a sort") << "tools" << 5 << bySort << ""
                                         << ""
                                         << "" << none << Closed << QStringLiteral("Bad Parameter in ") + bySort;
    QTest::newRow("[*2] with None") << "tools" << 5 << bySort << ""
                                    << ""
                                    << "None" << none << Closed << QStringLiteral("Bad Parameter in ") + bySort;
    QTest::newRow("[*2] with a sort") << "tools" << 5 << bySort << ""
                                      << ""
                                      << "t_diameter" << none << "select * from librarytools order by t_diameter"
                                      << "";
    // Control and Shift together run the statement rather than opening the editor, which a plain
    // Ctrl-click opens (see editorStoresStatementAndTitle).
    QTest::newRow("Ctrl+Shift runs") << "tools" << 8 << "select * from librarytools where s_counter=2"
                                     << ""
                                     << ""
                                     << "" << int(Qt::ControlModifier | Qt::ShiftModifier)
                                     << "select * from librarytools where s_counter=2"
                                     << "";
    // The process library's button 1 reads key 201 and takes its parameter from Param1.
    QTest::newRow("process button") << "process" << 1 << "select * from libraryprocess where t_description like '[]%'"
                                    << "Tu"
                                    << ""
                                    << "" << none << "select * from libraryprocess where t_description like 'Tu%'"
                                    << "";
}

void LibraryWindowTest::buttons()
{
    QFETCH(QString, window);
    QFETCH(int, button);
    QFETCH(QString, statement);
    QFETCH(QString, param);
    QFETCH(QString, machine);
    QFETCH(QString, sort1);
    QFETCH(int, modifiers);
    QFETCH(QString, sql);
    QFETCH(QString, message);

    TLibraryWindow *w = nullptr;
    int tag = 0;
    // Tool library buttons use 100 + button as key and tag, process buttons 200 + button; "no
    // statement" uses tag 103.
    if (window == QLatin1String("tools")) {
        tag = 100 + button;
    } else {
        tag = 200 + button;
    }
    // The SQL key is written only when the row gives a statement.
    start(statement.isEmpty() ? QString() : QStringLiteral("SQL%1=%2\n").arg(tag).arg(statement));
    w = window == QLatin1String("tools") ? static_cast<TLibraryWindow *>(ToolLibrary) : ProcessLibrary;
    QVERIFY(UI::showActive(w));
    if (!machine.isEmpty())
        QVERIFY(UI::chooseInPopup(w->TeComboBox2, machine));
    if (!sort1.isEmpty())
        QVERIFY(UI::chooseInPopup(w->TeComboBox1, sort1));
    // The process library has no TeThemeEdit1, so its parameter goes into Param1.
    QLineEdit *edit = w == ProcessLibrary ? ProcessLibrary->Param1 : w->TeThemeEdit1;
    QTest::keyClicks(edit, param);
    Dataset *list = w->libraryDataset();
    // The statement and row count are saved before the click, for the Unchanged case.
    const QString before = list->sql();
    const int rows = list->recordCount();

    // The int modifiers are turned back into flags so Ctrl and Shift are held during the click.
    UI::clickButton(statementButton(w, button), Qt::KeyboardModifiers(modifiers));

    // Exactly one message when the row expects one, and none otherwise.
    QCOMPARE(program_->prompts.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // The button's tag is recorded on every click, even one with no statement or a bad parameter.
    QCOMPARE(TSQLEdit::CurrentButtonTag, tag);
    // The three outcomes: unchanged, closed and empty, or open on the expected statement with the
    // grid showing each of its rows.
    if (sql == Unchanged) {
        QCOMPARE(list->sql(), before);
        QCOMPARE(list->recordCount(), rows);
    } else if (sql == Closed) {
        QVERIFY(!list->isOpen());
        QCOMPARE(w->LibraryGrid->model()->rowCount(), 0);
    } else {
        QCOMPARE(list->sql(), sql);
        QVERIFY(list->isOpen());
        QCOMPARE(w->LibraryGrid->model()->rowCount(), list->recordCount());
    }
}

void LibraryWindowTest::editorStoresStatementAndTitle()
{
    // A stored statement with a ';' line break and a title, on tool button 2.
    start(QStringLiteral("SQL102=select * from librarytools;where t_machine='MILL'\nSQLTitle102=Mills\n"));
    QVERIFY(UI::showActive(ToolLibrary));
    QToolButton *two = statementButton(ToolLibrary, 2);
    QCOMPARE(two->toolTip(), QStringLiteral("Mills"));

    // Ctrl-click: the editor shows the statement a line per stored part.
    QStringList seen;
    // The handler is registered before the Ctrl-click whose modal editor it answers; it records
    // what the editor shows, replaces the statement and title, and clicks TeThemeButton1, which
    // the ini checks below show stores both.
    whenModalShows<TSQLEdit>([&](TSQLEdit *e) {
        seen << e->windowTitle() << e->TeThemeLabel2->text() << e->TeMemo1->toPlainText() << e->TeSEdit1->text();
        e->TeMemo1->selectAll();
        QTest::keyClicks(e->TeMemo1, QStringLiteral("select * from librarytools"));
        QTest::keyClick(e->TeMemo1, Qt::Key_Return);
        QTest::keyClicks(e->TeMemo1, QStringLiteral("order by t_description"));
        e->TeSEdit1->selectAll();
        QTest::keyClicks(e->TeSEdit1, QStringLiteral("By name"));
        UI::clickButton(e->TeThemeButton1);
    });
    UI::clickButton(two, Qt::ControlModifier);
    // The editor's title is "SQL ", its label shows the button number 2 and not the tag 102, and
    // the memo shows the ';' as a line break.
    QCOMPARE(seen, (QStringList{"SQL ", "2", "select * from librarytools\nwhere t_machine='MILL'", "Mills"}));
    const ConfigFile ini(home() + QStringLiteral("tarnel.ini"));
    // On store the memo's line break is written back as ';', and the new title goes into the
    // button's tooltip.
    QCOMPARE(ini.readString(Config::Section, QStringLiteral("SQL102"), {}),
             QStringLiteral("select * from librarytools;order by t_description"));
    QCOMPARE(ini.readString(Config::Section, QStringLiteral("SQLTitle102"), {}), QStringLiteral("By name"));
    QCOMPARE(two->toolTip(), QStringLiteral("By name"));
    // Storing does not run the statement; the list keeps its first query.
    QCOMPARE(DataModule1->ToolQuery.sql(), QStringLiteral("select * from librarytools\n"));

    // The next plain click runs it, the line break a blank.
    UI::clickButton(two);
    // The plain click runs the stored statement, the line break turned into one blank; by
    // description "Boring bar" comes first.
    QCOMPARE(DataModule1->ToolQuery.sql(), QStringLiteral("select * from librarytools order by t_description"));
    QCOMPARE(shown(ToolLibrary->LibraryGrid, QStringLiteral("t_description")).first(), QStringLiteral("Boring bar"));

    // Closed without OK, the editor stores nothing.
    whenModalShows<TSQLEdit>([](TSQLEdit *e) {
        QTest::keyClicks(e->TeMemo1, QStringLiteral(" desc"));
        // Escape closes the editor without OK, so the ini keeps the statement stored before.
        QTest::keyClick(e, Qt::Key_Escape);
    });
    UI::clickButton(two, Qt::ControlModifier);
    QCOMPARE(ini.readString(Config::Section, QStringLiteral("SQL102"), {}),
             QStringLiteral("select * from librarytools;order by t_description"));
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryWindowTest::copyRowKeepsAllButTheKey()
{
    // A memo on key 3 ("Boring bar") so the copy must carry a memo field too.
    start(QString(), QStringLiteral("UPDATE librarytools SET t_memo='long note' WHERE s_counter=3;"));
    QVERIFY(UI::showActive(ToolLibrary));
    // Grid row 2 is key 3.
    UI::clickCell(ToolLibrary->LibraryGrid, 2, QStringLiteral("t_description"));
    QCOMPARE(DataModule1->ToolQuery.text(QStringLiteral("t_description")), QStringLiteral("Boring bar"));
    // TeSpeedButton1 is the copy button, whose tooltip is "Copy Row" in the tool library.
    UI::clickButton(ToolLibrary->TeSpeedButton1);

    const QString columns = QStringLiteral("t_machine || '|' || t_description || '|' || t_diameter || '|' || t_memo");
    // The copy becomes the fifth row, key 5, and every column but the key matches key 3.
    QCOMPARE(stored(QStringLiteral("select count(*) from librarytools")), QStringLiteral("5"));
    QCOMPARE(stored(QStringLiteral("select %1 from librarytools where s_counter=5").arg(columns)),
             stored(QStringLiteral("select %1 from librarytools where s_counter=3").arg(columns)));
    // The clipboard holds the row in library column order, with an empty entry where the key was
    // and the diameter as "12".
    QCOMPARE(ItemClipboard, (QStringList{"", "O'BRIEN MILL", "Boring bar", "12", "long note"}));

    // Pasted into the operation's tools: by column name, since the library's
    // positions are not the item list's (by position the machine would go to S_ID).
    const QString pasted = QStringLiteral("select count(*) from Tools where S_ID=1 and T_DESCRIPTION='Boring bar' "
                                          "and T_DIAMETER=12");
    // No matching tool row exists in operation 1 before the paste.
    QCOMPARE(DataModule1->ADOConnection1.scalar(pasted).toString(), QStringLiteral("0"));
    // The main window's TeThemeSpeedButton2 puts the clipboard row into the operation's tools; it
    // must raise no message, add exactly one row, and leave ToolTable posted in Browse.
    QTest::mouseClick(mainChild<QToolButton>("TeThemeSpeedButton2"), Qt::LeftButton);
    QCOMPARE(program_->prompts.texts(), QStringList());
    QCOMPARE(DataModule1->ADOConnection1.scalar(pasted).toString(), QStringLiteral("1"));
    QCOMPARE(DataModule1->ToolTable.state(), DatasetState::Browse);
}

void LibraryWindowTest::deleteRowAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rows");
    // rows is the library row count left afterwards: 3 if the row was deleted, 4 if it was kept.
    QTest::addColumn<int>("links"); // item rows linking the library row
    QTest::addColumn<QString>("question");
    const QString ask = QStringLiteral("Do You Want to Delete This Record");
    QTest::newRow("yes") << int(Button::Yes) << 3 << 0 << ask;
    QTest::newRow("no") << int(Button::No) << 4 << 0 << ask;
    QTest::newRow("cancel") << int(Button::Cancel) << 4 << 0 << ask;
    QTest::newRow("one link") << int(Button::Yes) << 3 << 1
                              << ask + "\n\n1 item row links it; it will be shown as orphaned.";
    QTest::newRow("three links") << int(Button::No) << 4 << 3
                                 << ask + "\n\n3 item rows link it; they will be shown as orphaned.";
}

void LibraryWindowTest::deleteRowAsks()
{
    QFETCH(int, answer);
    QFETCH(int, rows);
    QFETCH(int, links);
    QFETCH(QString, question);
    start();
    // Links to the row asked about (key 2), in any operation, and one to another row.
    for (int i = 0; i < links; ++i)
        TW::exec(home() + QStringLiteral("Verodan.mdb"),
                 QStringLiteral("INSERT INTO Tools(S_ID, S_NUMBER, T_LINK, T_USE_LINK) VALUES(%1, 9, 2, 1)").arg(i));
    // One more link to key 1, which the question must not count: "one link" still reads 1.
    TW::exec(home() + QStringLiteral("Verodan.mdb"),
             QStringLiteral("INSERT INTO Tools(S_ID, S_NUMBER, T_LINK, T_USE_LINK) VALUES(1, 9, 1, 1)"));
    QVERIFY(UI::showActive(ToolLibrary));
    // Grid row 1 is key 2, "Center drill".
    UI::clickCell(ToolLibrary->LibraryGrid, 1, QStringLiteral("t_description"));
    QCOMPARE(DataModule1->ToolQuery.text(QStringLiteral("s_counter")), QStringLiteral("2"));
    // The queued answer is taken by the delete question.
    program_->prompts.push(Button(answer));
    UI::clickButton(ToolLibrary->TeSpeedButton3);
    QCOMPARE(program_->prompts.texts(), QStringList{question});
    QCOMPARE(stored(QStringLiteral("select count(*) from librarytools")), QString::number(rows));
    // Zero Center drill rows when deleted and one when kept: 3 - 3 = 0, 4 - 3 = 1.
    QCOMPARE(stored(QStringLiteral("select count(*) from librarytools where t_description='Center drill'")),
             QString::number(rows - 3));
}

void LibraryWindowTest::closeKeepsARefusedValue()
{
    // A unique index on description so the database refuses a duplicate at post.
    start(QString(), QStringLiteral("CREATE UNIQUE INDEX one_description ON librarytools(t_description);"));
    QVERIFY(UI::showActive(ToolLibrary));
    DBGrid *grid = ToolLibrary->LibraryGrid;
    // Row 0 ("Drill 5") is given the description of another row.
    QVERIFY(UI::typeIntoCell(grid, 0, QStringLiteral("t_description"), QStringLiteral("Center drill")));
    // TeThemeButton1 is Close; it posts first, and here the post fails.
    UI::clickButton(ToolLibrary->TeThemeButton1);

    // The database refuses a second "Center drill": the user is told, and the window
    // stays on the row with what was typed.
    QCOMPARE(program_->prompts.prompts().size(), size_t(1));
    // The database's error text is passed on to the user, so it names the unique constraint.
    QVERIFY(program_->prompts.texts().front().contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive));
    QVERIFY(ToolLibrary->isVisible());
    // The dataset stays in Edit on row 0, with the typed value in the grid and the old value in
    // the database.
    QCOMPARE(DataModule1->ToolQuery.state(), DatasetState::Edit);
    QCOMPARE(DataModule1->ToolQuery.position(), 0);
    QCOMPARE(shown(grid, QStringLiteral("t_description")).first(), QStringLiteral("Center drill"));
    QCOMPARE(stored(QStringLiteral("select t_description from librarytools where s_counter=1")),
             QStringLiteral("Drill 5"));
    QVERIFY(DataModule1->DataChanged);

    // Corrected, Close stores it and closes.
    program_->prompts.clear();
    // Once the value is unique, Close posts it without a message, hides the window, clears
    // DataChanged and sets StopRequest.
    QVERIFY(UI::typeIntoCell(grid, 0, QStringLiteral("t_description"), QStringLiteral("Drill 6")));
    UI::clickButton(ToolLibrary->TeThemeButton1);
    QVERIFY(program_->prompts.prompts().empty());
    QVERIFY(!ToolLibrary->isVisible());
    QCOMPARE(stored(QStringLiteral("select t_description from librarytools where s_counter=1")),
             QStringLiteral("Drill 6"));
    QVERIFY(!DataModule1->DataChanged);
    QVERIFY(Flags::StopRequest);
}

void LibraryWindowTest::sortedListKeepsOrderAfterPost()
{
    start();
    QVERIFY(UI::showActive(ToolLibrary));
    DBGrid *grid = ToolLibrary->LibraryGrid;
    const QString description = QStringLiteral("t_description");
    // Sorting by description gives the alphabetical order checked next.
    QVERIFY(UI::chooseInPopup(ToolLibrary->TeComboBox1, description));
    QCOMPARE(shown(grid, description), (QStringList{"Boring bar", "Center drill", "Drill 5", "Turning insert"}));

    // An edit of the sort field, stored by leaving the row: the row moves to its place
    // and the row clicked stays current.
    QVERIFY(UI::typeIntoCell(grid, 3, description, QStringLiteral("Awl")));
    UI::clickCell(grid, 1, description);
    // QTRY_COMPARE retries while events run, because the list reorders after the post. "Awl" moves
    // to the top and "Center drill", the row clicked, stays current, now at grid row 2.
    QTRY_COMPARE(shown(grid, description), (QStringList{"Awl", "Boring bar", "Center drill", "Drill 5"}));
    QCOMPARE(DataModule1->ToolQuery.text(description), QStringLiteral("Center drill"));
    // The grid's current row must follow the dataset's position after the reorder.
    QCOMPARE(grid->currentIndex().row(), DataModule1->ToolQuery.position());

    // A copied row takes its place in the order too.
    UI::clickButton(ToolLibrary->TeSpeedButton1);
    QTRY_COMPARE(shown(grid, description),
                 (QStringList{"Awl", "Boring bar", "Center drill", "Center drill", "Drill 5"}));
    QCOMPARE(DataModule1->ToolQuery.asInteger(QStringLiteral("s_counter")), 5);
    QCOMPARE(grid->currentIndex().row(), DataModule1->ToolQuery.position());
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryWindowTest::libraryButtonAndTabChange()
{
    start();
    QVERIFY(UI::showActive(MainForm));
    // Tab=4 in the ini opens the main window on its "Tools" tab.
    QCOMPARE(
        mainChild<QTabWidget>("MainPageControl")->tabText(mainChild<QTabWidget>("MainPageControl")->currentIndex()),
        QStringLiteral("Tools"));
    // LibraryButton opens the library of the current tab; its title may be set a little later,
    // hence QTRY_COMPARE.
    UI::clickButton(mainChild<QToolButton>("LibraryButton"));
    QVERIFY(ToolLibrary->isVisible());
    QTRY_COMPARE(ToolLibrary->windowTitle(), QStringLiteral("Tools Library"));
    // The grid takes the operation grid's options, multi-row selection per HighlightLine.
    QCOMPARE(ToolLibrary->LibraryGrid->options(), mainChild<DBGrid>("Grid1")->options() | GridOption::MultiSelect);

    QTabBar *tabs = mainChild<QTabWidget>("MainPageControl")->tabBar();
    // Tab 5 is "Fixtures": the button's tooltip follows the tab, the open tool library is hidden,
    // and StopRequest is set.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(5).center());
    QCOMPARE(mainChild<QToolButton>("LibraryButton")->toolTip(), QStringLiteral("Fixtures Library"));
    QVERIFY(!ToolLibrary->isVisible());
    QVERIFY(Flags::StopRequest);
    UI::clickButton(mainChild<QToolButton>("LibraryButton"));
    QVERIFY(FixtureLibrary->isVisible());
    QTRY_COMPARE(FixtureLibrary->windowTitle(), QStringLiteral("Fixtures Library"));
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryWindowTest::editedLibraryRefreshedOnItsTab()
{
    start();
    QVERIFY(UI::showActive(MainForm));
    QTabBar *tabs = mainChild<QTabWidget>("MainPageControl")->tabBar();
    // Tab 0 is "Process"; the button then opens the process library.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    UI::clickButton(mainChild<QToolButton>("LibraryButton"));
    QVERIFY(UI::showActive(ProcessLibrary));
    Dataset &process = DataModule1->ProcessQuery;

    // Rows added elsewhere show when the Process tab is entered again after a key was
    // typed into the process library; not without.
    TW::exec(library(), QStringLiteral("INSERT INTO libraryprocess(t_machine, t_description) VALUES('MILL', 'Drill')"));
    // Leaving the Process tab and coming back does not requery while nothing was typed: still 2
    // rows.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(process.recordCount(), 2);

    UI::clickButton(mainChild<QToolButton>("LibraryButton"));
    QVERIFY(UI::showActive(ProcessLibrary));
    // Typing into the process library sets both LibraryEdited and DataChanged.
    QVERIFY(
        UI::typeIntoCell(ProcessLibrary->LibraryGrid, 0, QStringLiteral("t_description"), QStringLiteral("Turn 2")));
    QVERIFY(Flags::LibraryEdited);
    QVERIFY(DataModule1->DataChanged);
    UI::clickButton(ProcessLibrary->TeThemeButton1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    // The flag survives Close and a move to another tab; entering the Process tab requeries,
    // clears it, and shows all 3 rows with the edit stored.
    QVERIFY(Flags::LibraryEdited);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QVERIFY(!Flags::LibraryEdited);
    QCOMPARE(process.recordCount(), 3);
    QCOMPARE(stored(QStringLiteral("select t_description from libraryprocess where s_counter=1")),
             QStringLiteral("Turn 2"));

    // Typing into the tool library marks nothing edited.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    UI::clickButton(mainChild<QToolButton>("LibraryButton"));
    QVERIFY(UI::showActive(ToolLibrary));
    // The tool library does not set LibraryEdited when typed into.
    QVERIFY(UI::typeIntoCell(ToolLibrary->LibraryGrid, 0, QStringLiteral("t_description"), QStringLiteral("x")));
    QVERIFY(!Flags::LibraryEdited);
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryWindowTest::processStoredQuery()
{
    // Two stored queries in SQLTable: ID 4 in group 2 uses "[*1]", ID 5 in group 99 uses "[*3]".
    start({}, {},
          QStringLiteral("INSERT INTO SQLTable(SQL_ID, \"Group\", Title, SQLStatement) VALUES"
                         "(4, 2, 'Lib desc', 'select * from libraryprocess where t_description like ''[*1]%'''),"
                         "(5, 99, 'Both', 'select * from libraryprocess where t_machine = ''[*3]''')"));
    QVERIFY(UI::showActive(ProcessLibrary));
    // The box offers a blank entry and then each query as its title followed by its ID in braces.
    QCOMPARE(items(ProcessLibrary->LibrarySQLComboBox), (QStringList{"", "Lib desc {4}", "Both {5}"}));
    QTest::keyClicks(ProcessLibrary->Param1, QStringLiteral("tu"));
    QVERIFY(UI::chooseInPopup(ProcessLibrary->LibrarySQLComboBox, QStringLiteral("Lib desc {4}")));
    // "[*1]" is filled from Param1 and shows in upper case: the "tu" typed becomes 'TU%', so only
    // "Turn" matches.
    QCOMPARE(DataModule1->ProcessQuery.sql(),
             QStringLiteral("select * from libraryprocess where t_description like 'TU%'"));
    QCOMPARE(shown(ProcessLibrary->LibraryGrid, QStringLiteral("t_description")), QStringList{"Turn"});

    // The machine box fills [*3]; choosing it first runs the library's own query.
    QVERIFY(UI::chooseInPopup(ProcessLibrary->TeComboBox2, QStringLiteral("MILL")));
    QCOMPARE(DataModule1->ProcessQuery.sql(), QStringLiteral("select * from libraryprocess where t_machine='MILL'\n"));
    QVERIFY(UI::chooseInPopup(ProcessLibrary->LibrarySQLComboBox, QStringLiteral("Both {5}")));
    QCOMPARE(DataModule1->ProcessQuery.sql(), QStringLiteral("select * from libraryprocess where t_machine = 'MILL'"));

    // The blank entry lists the whole table.
    QVERIFY(UI::chooseInPopup(ProcessLibrary->LibrarySQLComboBox, QString()));
    QCOMPARE(DataModule1->ProcessQuery.sql(), QStringLiteral("select * from libraryprocess"));
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryWindowTest::specialCells()
{
    const QString document = home() + QStringLiteral("sheet.pdf");
    // A hyperlink column holding the path of a document, and a memo on key 2.
    start(QString(), QStringLiteral("ALTER TABLE librarytools ADD COLUMN t_hyperlink TEXT;"
                                    "UPDATE librarytools SET t_memo='first line', t_hyperlink='%1' WHERE s_counter=2;")
                         .arg(document));
    QVERIFY(UI::showActive(ToolLibrary));
    DBGrid *grid = ToolLibrary->LibraryGrid;

    // One click on a memo cell opens the memo window on it.
    QStringList titles;
    // The memo window is answered as soon as it shows; its title and text are recorded before it
    // is accepted.
    whenModalShows<TMemoBox>([&](TMemoBox *memo) {
        titles << memo->windowTitle() << memo->TeDBMemo1->toPlainText();
        memo->accept();
    });
    // A single click on the memo cell of grid row 1, key 2, opens the memo window.
    UI::clickCell(grid, 1, QStringLiteral("t_memo"));
    // The title carries the field name in upper case.
    QCOMPARE(titles, (QStringList{"Memo T_MEMO", "first line"}));

    // The right button on a hyperlink cell opens its document.
    const QModelIndex cell = grid->model()->index(1, UI::columnOf(grid, QStringLiteral("t_hyperlink")));
    const QPoint at = grid->visualRect(cell).center();
    // A right press and release on the hyperlink cell; the program records the launched URL
    // instead of opening it.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    QCOMPARE(program_->launched.size(), qsizetype(1));
    // Exactly one launch, and its URL is the stored local path.
    QCOMPARE(program_->launched.front().url.toLocalFile(), document);
}

// A command shows the wait cursor while it works; it goes while the command asks,
// and is gone once the command is done.
void LibraryWindowTest::commandUnderBusyCursor()
{
    start();
    QVERIFY(UI::showActive(ToolLibrary));
    UI::clickCell(ToolLibrary->LibraryGrid, 1, QStringLiteral("t_description"));
    // For this scope the watch takes the place of the program's prompter, records each question
    // and answers No, so nothing is deleted.
    CursorWatch watch;
    PrompterScope scope(watch);
    watch.push(Button::No);
    UI::clickButton(ToolLibrary->TeSpeedButton3);
    QCOMPARE(watch.texts(), QStringList{"Do You Want to Delete This Record"});
    // The recorded busy states must be true and then false, and after the command neither the busy
    // cursor nor any override cursor may remain.
    QCOMPARE(watch.busy, (QList<bool>{true, false}));
    QVERIFY(!BusyCursor::showing());
    QVERIFY(!QApplication::overrideCursor());
}

// Import...: the file chooser answered, the preview shows what each row would do,
// and only its buttons write: all rows, the valid ones, or nothing.
void LibraryWindowTest::importPreview_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("after"); // t_number|t_description|t_diameter of every row
    // Only row 1 has t_number, which is "5"; diameters are printed with one decimal.
    const QStringList before{"5|Drill 5|5.0", "|Center drill|3.0", "|Boring bar|12.0", "|Turning insert|0.0"};
    // Fields are separated by ';' and "5,5" is read as 5.5. Once "Tool" is mapped to t_number, 5
    // matches row 1 and is updated, and 9 is added.
    const QByteArray good = "Tool;t_description;t_diameter\n5;Drill 5;5,5\n9;New tool;2\n";
    // "two" is no number, so the second row is refused and nothing is added.
    const QByteArray bad = "Tool;t_description;t_diameter\n5;Drill 5;5,5\n9;New tool;two\n";
    // Cancel writes nothing, even though the preview counts one added and one updated.
    QTest::newRow("cancel") << good << "CancelButton"
                            << "1 added, 1 updated, 0 unchanged, 0 refused" << QStringList{"updated", "added"}
                            << before;
    QTest::newRow("import") << good << "ImportButton"
                            << "1 added, 1 updated, 0 unchanged, 0 refused" << QStringList{"updated", "added"}
                            << QStringList{"5|Drill 5|5.5", "|Center drill|3.0", "|Boring bar|12.0",
                                           "|Turning insert|0.0", "9|New tool|2.0"};
    QTest::newRow("refused rows: import stays off")
        << bad << "ImportButton"
        << "0 added, 1 updated, 0 unchanged, 1 refused" << QStringList{"updated", "refused"} << before;
    // The valid rows alone: row 1 takes 5.5 and the refused row is skipped.
    QTest::newRow("refused rows: the valid ones")
        << bad << "ImportValidButton"
        << "0 added, 1 updated, 0 unchanged, 1 refused" << QStringList{"updated", "refused"}
        << QStringList{"5|Drill 5|5.5", "|Center drill|3.0", "|Boring bar|12.0", "|Turning insert|0.0"};
}

void LibraryWindowTest::importPreview()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, button);
    QFETCH(QString, summary);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, after);
    // A t_number column with "5" on key 1, the value the file's first row matches.
    start(QString(), QStringLiteral("ALTER TABLE librarytools ADD COLUMN t_number TEXT;"
                                    "UPDATE librarytools SET t_number='5' WHERE s_counter=1;"));
    const QString file = home() + QStringLiteral("tools.csv");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(csv);
    out.close();
    QVERIFY(UI::showActive(ToolLibrary));
    // The queued file name answers the open-file chooser, which must be asked exactly once.
    program_->prompts.pushText(file);
    UI::clickButton(ToolLibrary->ImportButton);
    QCOMPARE(program_->prompts.texts(Prompter::Kind::OpenFile).size(), 1);
    auto *preview = ToolLibrary->findChild<TImportPreview *>();
    QVERIFY(preview && preview->isVisible());
    // "Tool" names no column: refused rows until the user maps it.
    QCOMPARE(preview->NotesLabel->text(), QStringLiteral("Columns of the file not imported: \"Tool\""));
    QCOMPARE(preview->SummaryLabel->text(), QStringLiteral("0 added, 0 updated, 0 unchanged, 2 refused"));
    // MappingBox0 is the box for the file's first column, "Tool"; once it is mapped, the summary
    // and the per-row actions are recomputed.
    auto *toolColumn = preview->MappingTable->findChild<QComboBox *>(QStringLiteral("MappingBox0"));
    QVERIFY(toolColumn);
    QVERIFY(UI::chooseInPopup(toolColumn, QStringLiteral("t_number")));
    QCOMPARE(preview->SummaryLabel->text(), summary);
    QStringList shownActions;
    // Column 1 of the rows table holds each file row's action.
    for (int r = 0; r < preview->RowsTable->rowCount(); ++r)
        shownActions << preview->RowsTable->item(r, 1)->text();
    QCOMPARE(shownActions, actions);

    auto *b = preview->findChild<QPushButton *>(button);
    QVERIFY(b);
    UI::clickButton(b);
    QStringList rows;
    // Keys 1 to 6 are read back; a key with no row reads as empty text and is skipped.
    for (int r = 1; r <= 6; ++r) {
        const QString row = stored(QStringLiteral("select coalesce(t_number,'') || '|' || t_description || '|' || "
                                                  "printf('%.1f', t_diameter) from librarytools where s_counter=%1")
                                       .arg(r));
        if (!row.isEmpty())
            rows << row;
    }
    QCOMPARE(rows, after);
    // If the rows changed, the import ran: the preview closes, the grid shows every row, the last
    // message starts with "Imported ", and the mapping is stored as file=field pairs joined by
    // '|'.
    if (rows != QStringList{"5|Drill 5|5.0", "|Center drill|3.0", "|Boring bar|12.0", "|Turning insert|0.0"}) {
        QTRY_VERIFY(!ToolLibrary->findChild<TImportPreview *>());
        QCOMPARE(ToolLibrary->LibraryGrid->model()->rowCount(), after.size());
        QVERIFY2(program_->prompts.texts().last().startsWith(QLatin1String("Imported ")),
                 qPrintable(program_->prompts.texts().join(QLatin1Char('\n'))));
        QCOMPARE(ConfigFile(home() + QStringLiteral("tarnel.ini"))
                     .readString(Config::Section, QStringLiteral("CsvColumnsTools"), {}),
                 QStringLiteral("Tool=t_number|t_description=t_description|t_diameter=t_diameter"));
    } else if (button == QLatin1String("CancelButton")) {
        QTRY_VERIFY(!ToolLibrary->findChild<TImportPreview *>());
    } else {
        // With a row refused, Import stays disabled and the preview remains open, so the test
        // closes it.
        QVERIFY(!b->isEnabled()); // a disabled Import writes nothing
        preview->close();
    }
}

// Export... from the grid's pop-up menu writes the rows the window shows, with its
// titles; the main window exports the current operation's tools.
void LibraryWindowTest::exportShownRows()
{
    start();
    QVERIFY(UI::showActive(ToolLibrary));
    // With LATHE chosen the grid shows keys 1 and 4 only, and Export writes just those.
    QVERIFY(UI::chooseInPopup(ToolLibrary->TeComboBox2, QStringLiteral("LATHE")));
    const QString file = home() + QStringLiteral("lathe.csv");
    program_->prompts.pushText(file);
    QAction *exportAction = nullptr;
    // The action is found by its text; if more than one matched, the last would win.
    for (QAction *a : ToolLibrary->LibraryGridPopup->actions())
        if (a->text() == QLatin1String("Export..."))
            exportAction = a;
    QVERIFY(exportAction);
    exportAction->trigger();
    QFile out(file);
    QVERIFY(out.open(QIODevice::ReadOnly));
    // A header of field names, CRLF line ends, the empty memo as an empty field, and diameters
    // written as 5 and 0.
    QCOMPARE(QString::fromUtf8(out.readAll()), QStringLiteral("s_counter,t_machine,t_description,t_diameter,t_memo\r\n"
                                                              "1,LATHE,Drill 5,5,\r\n4,LATHE,Turning insert,0,\r\n"));
    // The message names the file without its folder.
    QCOMPARE(program_->prompts.texts().last(), QStringLiteral("Exported 2 rows to lathe.csv"));

    // The item grids' "Export Tools..." writes the current operation's tool rows as a tool
    // table; the columns of the T, P, D and Z words are chosen in a small dialog.
    QStringList offered; // what the dialog showed, box by box
    // The column dialog runs modally inside trigger(), so a 10 ms timer polls until it is the
    // active modal widget. The handler records the four boxes, optionally picks the pocket column
    // by case-insensitive match, and clicks OK or Cancel. offered is captured by reference;
    // pocket, ok and timer are copied.
    const auto answerColumns = [&](const QString &pocket, bool ok) {
        auto *timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [=, &offered] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String("ToolTableColumnsDialog"))
                return;
            // The timer is stopped and scheduled for deletion once the dialog is found, so it
            // answers only one dialog.
            timer->deleteLater();
            timer->stop();
            offered.clear();
            for (const char *name : {"NumberColumnBox", "PocketColumnBox", "DiameterColumnBox", "LengthColumnBox"})
                offered << dialog->findChild<QComboBox *>(QLatin1String(name))->currentText();
            if (!pocket.isEmpty()) {
                auto *box = dialog->findChild<QComboBox *>(QStringLiteral("PocketColumnBox"));
                box->setCurrentIndex(box->findText(pocket, Qt::MatchFixedString));
            }
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("ToolTableColumnsButtons"));
            QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        timer->start();
    };
    const QString table = home() + QStringLiteral("op.tbl");
    program_->prompts.pushText(table);
    answerColumns({}, true);
    mainChild<QAction>("ExportToolsItem")->trigger();
    // The defaults: tool number from T_NUMBER, pocket from the tool number, then diameter and
    // length.
    QCOMPARE(offered, (QStringList{"T_NUMBER", "(the tool number)", "T_DIAMETER", "T_LENGTH"}));
    QCOMPARE(program_->prompts.texts().last(), QStringLiteral("Exported 2 rows to op.tbl"));
    QFile tbl(table);
    QVERIFY(tbl.open(QIODevice::ReadOnly));
    // One line per tool row of the current operation; by default the pocket equals the tool
    // number.
    QCOMPARE(QString::fromUtf8(tbl.readAll()), QStringLiteral("T1 P1 ;Tools 1.1\nT2 P2 ;Tools 1.2\n"));
    // The pocket from S_ID here; the choice is offered again next time.
    program_->prompts.pushText(table);
    // With S_ID as pocket column both rows get P1; the file is reopened to read what was written.
    answerColumns(QStringLiteral("S_ID"), true);
    mainChild<QAction>("ExportToolsItem")->trigger();
    tbl.close();
    QVERIFY(tbl.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(tbl.readAll()), QStringLiteral("T1 P1 ;Tools 1.1\nT2 P1 ;Tools 1.2\n"));
    // Cancel writes nothing.
    const QString other = home() + QStringLiteral("other.tbl");
    program_->prompts.pushText(other);
    answerColumns({}, false);
    mainChild<QAction>("ExportToolsItem")->trigger();
    // The S_ID choice is offered again next time; it is compared in upper case because it was
    // picked by case-insensitive match.
    QCOMPARE(offered.value(1).toUpper(), QStringLiteral("S_ID"));
    // Cancel leaves the chosen file unwritten.
    QVERIFY(!QFile::exists(other));
}

// Builds the application and runs every private slot; the moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(LibraryWindowTest)
#include "tst_librarywindow.moc"
