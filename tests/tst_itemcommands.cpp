/*
 * Tests for the item commands: moving, inserting and renumbering item rows, copying and pasting
 * them between lists, and deleting operations with their items. Tests work at one of two levels.
 * Module opens the data module alone on the plan database and calls the ItemCommands functions
 * directly. start() runs the whole program startup with TabIni and drives MainForm buttons and
 * actions by object name. Every test gets a fresh TestProgram from init(), and ItemClipboard,
 * which tests share, is emptied there too. makeTools or TW::create must seed the workspace before
 * Module or start() is used.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "plan/itemcommands.h"
#include "plan/itemtabs.h"
#include "settings/settingsform.h"
#include "shell/prompter.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>
#include <sqlite3.h>

namespace TW = TestWorkspace;
namespace UI = UiDriver;
using Button = Prompter::Button;

namespace {

// Tab captions by number; Tools is the fifth, which is why itemGrid(5) and Settings->TabName5
// below refer to the tool list.
const char *const TabIni = "[Tarnel]\nTabName1=Process\nTabName2=Control\nTabName3=Setup\nTabName4=Op. Detail\n"
                           "TabName5=Tools\nTabName6=Fixtures\nTabName7=Gages\nTab=4\n";

// An empty string gives an empty list rather than one empty item, so a data row "" makes no tool
// rows.
QStringList split(const QString &s)
{
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char(','));
}

// Texts of one column of a statement's rows.
QStringList texts(SqlConnection &conn, const QString &sql)
{
    // A throwaway dataset on the given connection; only column 0 of each row is read, so callers
    // select a single column.
    Dataset q(QStringLiteral("check"), &conn);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (int p = 0; p < q.recordCount(); ++p)
        out << q.textAt(p, 0);
    return out;
}

int count(SqlConnection &conn, const QString &sql)
{
    // Takes the first value of the statement as an integer, which suits the count(*) queries used
    // throughout.
    return conn.scalar(sql).toInt();
}

// The data module alone, on a plan database, with the operation list and item lists open.
struct Module {
    // The operation list opens before the item lists, so each test starts with the first operation
    // current and its items listed.
    TDataModule1 dm;
    explicit Module(const QString &plan)
    {
        dm.ADOConnection1.open(plan);
        dm.ProgQuery.open();
        for (Dataset *d : dm.itemTables())
            d->open();
    }
    SqlConnection &conn() { return dm.ADOConnection1; }
    // Numbers of operation 1's tool rows in the order they were made.
    QStringList numbers()
    {
        // Ordering by S_COUNTER gives creation order, independent of how the list sorts its rows
        // by S_NUMBER.
        return texts(conn(), QStringLiteral("select S_NUMBER from Tools where S_ID=1 order by S_COUNTER"));
    }
    // Row keys in the order the tool list shows them, as 0-based creation indexes.
    QStringList shown()
    {
        // S_COUNTER starts at 1 on a fresh table, so subtracting 1 gives creation indexes: a list
        // showing counters 2, 1, 3 yields "1,0,2".
        QStringList out;
        Dataset &t = dm.ToolTable;
        for (int p = 0; p < t.recordCount(); ++p)
            out << QString::number(t.valueAt(p, t.fieldIndex(QStringLiteral("S_COUNTER"))).toInt() - 1);
        return out;
    }
    // The current tool row, as a 0-based creation index in the same form as shown().
    int current() { return int(dm.ToolTable.asInteger(QStringLiteral("S_COUNTER"))) - 1; }
};

} // namespace

class ItemCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void moves_data();
    void moves();
    void insertBelowAndRenumber();
    void insertItemShowsBelowCurrent_data();
    void insertItemShowsBelowCurrent();
    void longListRenumberedWhole();
    void renumberTools_data();
    void renumberTools();
    void pasteAcrossLists_data();
    void pasteAcrossLists();
    void pasteRejectedText();
    void deleteOperation_data();
    void deleteOperation();
    void deleteOperationOnlyTheNamedRow();
    void deleteOnEmptyList();
    void ctrlDeleteInOperationGrid_data();
    void ctrlDeleteInOperationGrid();
    void errorsKeepWhatWasWritten();

    void cutAsksWithTabCaption();
    void itemCommandsFromWindow();
    void operationCommandsFromWindow();
    void unknownTabDoesNothing();

private:
    // home() ends in a separator, so the file name is appended directly.
    QString plan() const { return program_->home() + QStringLiteral("Verodan.mdb"); }
    // Operation 1 with tool rows numbered as given (created in that order).
    void makeTools(const QStringList &numbers, const QStringList &toolNumbers = {});
    void start();
    // QVERIFY returns only from this helper, so a missing action records a failure while the
    // calling test goes on.
    void trigger(const char *action) const
    {
        auto *a = MainForm->findChild<QAction *>(QLatin1String(action));
        QVERIFY(a);
        a->trigger();
    }

    // Rebuilt in init() and dropped in cleanup(), so no test sees another test's home folder or
    // open program.
    std::unique_ptr<TestProgram> program_;
};

// ItemClipboard persists across tests; emptying it here keeps a copy made in one test from being
// pasted in the next.
void ItemCommandsTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
    ItemClipboard.clear();
}

void ItemCommandsTest::cleanup()
{
    program_.reset();
}

// Creates the workspace, then operation 1 (PN-1) and one tool row per entry; S_NUMBER is inserted
// unquoted, so it is stored as a number. Example: {"5","6"} with no tool numbers gives rows
// numbered 5 and 6 with T_NUMBER T0 and T1.
void ItemCommandsTest::makeTools(const QStringList &numbers, const QStringList &toolNumbers)
{
    TW::create(program_->home());
    QString sql = QStringLiteral("INSERT INTO programs(P_ID, P_PART_NUMBER) VALUES(1, 'PN-1');");
    for (int i = 0; i < numbers.size(); ++i)
        sql += QStringLiteral("INSERT INTO Tools(S_ID, S_NUMBER, T_NUMBER) VALUES(1, %1, '%2');")
                   .arg(numbers[i], i < toolNumbers.size() ? toolNumbers[i] : QStringLiteral("T%1").arg(i));
    TW::exec(plan(), sql);
}

// Writes the tab captions before startup so the main window builds its tabs from them; a clean
// start must show no prompts.
void ItemCommandsTest::start()
{
    TW::writeIni(program_->home(), QString::fromLatin1(TabIni));
    QVERIFY(runStartup());
    QVERIFY(MainForm && Settings);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

// The rows show the rule the moves follow. A move down, or a move up on any row but the first,
// renumbers the list to 0, 1, 2 and then swaps the two rows. Moving the last row down only
// renumbers. Moving the first row up leaves the stored numbers as they were.
void ItemCommandsTest::moves_data()
{
    QTest::addColumn<QString>("numbers"); // in display order, rows made in that order
    QTest::addColumn<int>("current");     // display position
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("after");    // numbers of the rows in the order they were made
    QTest::addColumn<QString>("shown");    // rows (by making order) as the list shows them
    QTest::addColumn<int>("currentAfter"); // row (by making order) current afterwards

    QTest::newRow("down on 0") << "0,1,2" << 0 << "down"
                               << "1,0,2"
                               << "1,0,2" << 0;
    QTest::newRow("down on 1") << "0,1,2" << 1 << "down"
                               << "0,2,1"
                               << "0,2,1" << 1;
    QTest::newRow("down on 2, the last") << "0,1,2" << 2 << "down"
                                         << "0,1,2"
                                         << "0,1,2" << 2;
    QTest::newRow("up on 1") << "0,1,2" << 1 << "up"
                             << "1,0,2"
                             << "1,0,2" << 1;
    // Nothing changes in the database: 3,7,8 stays, and the list still shows the rows in making
    // order.
    QTest::newRow("first row up") << "3,7,8" << 0 << "up"
                                  << "3,7,8"
                                  << "0,1,2" << 0;
    QTest::newRow("3 7 8: down on first") << "3,7,8" << 0 << "down"
                                          << "1,0,2"
                                          << "1,0,2" << 0;
    // The last row has nowhere to go, yet 3,7,8 still becomes 0,1,2.
    QTest::newRow("3 7 8: last down renumbers") << "3,7,8" << 2 << "down"
                                                << "0,1,2"
                                                << "0,1,2" << 2;
    QTest::newRow("3 7 8: up on last") << "3,7,8" << 2 << "up"
                                       << "0,2,1"
                                       << "0,2,1" << 2;
    QTest::newRow("3 7 8: up on middle") << "3,7,8" << 1 << "up"
                                         << "1,0,2"
                                         << "1,0,2" << 1;
    // The gap to 5 does not matter: 0,1,5 becomes 0,1,2 and rows 1 and 2 then swap numbers.
    QTest::newRow("gap after the row") << "0,1,5" << 1 << "down"
                                       << "0,2,1"
                                       << "0,2,1" << 1;
    QTest::newRow("fractions renumbered") << "0.5,1,5.5,6" << 2 << "renumber"
                                          << "0,1,2,3"
                                          << "0,1,2,3" << 2;
    QTest::newRow("single row down") << "4" << 0 << "down"
                                     << "0"
                                     << "0" << 0;
}

// Moves the current position to the row under test before the command, since each command acts on
// the dataset's current row.
void ItemCommandsTest::moves()
{
    QFETCH(QString, numbers);
    QFETCH(int, current);
    QFETCH(QString, command);
    makeTools(split(numbers));
    Module m(plan());
    Dataset &tools = m.dm.ToolTable;
    tools.moveTo(current);
    if (command == QLatin1String("down"))
        ItemCommands::MoveItemDown(tools);
    else if (command == QLatin1String("up"))
        ItemCommands::MoveItemUp(tools);
    else
        ItemCommands::RenumberItems(tools);
    QTEST(m.numbers().join(QLatin1Char(',')), "after");
    QTEST(m.shown().join(QLatin1Char(',')), "shown");
    QTEST(m.current(), "currentAfter");
    // A command that leaves the dataset in edit or insert state would hold changes unposted; every
    // case must end browsing.
    QVERIFY(!tools.isEditing());
}

// InsertItem numbers the new row as the current number plus 0.5. The first insert sits on row 5
// and gets 5.5. The second insert sits on that new row, gets 6, and posts the first along the way.
void ItemCommandsTest::insertBelowAndRenumber()
{
    makeTools({"5", "6"});
    Module m(plan());
    Dataset &tools = m.dm.ToolTable;
    // Two rows inserted one after the other below the row numbered 5.
    ItemCommands::InsertItem(m.dm);
    tools.setValue(QStringLiteral("T_DESCRIPTION"), QStringLiteral("first"));
    ItemCommands::InsertItem(m.dm);
    tools.setValue(QStringLiteral("T_DESCRIPTION"), QStringLiteral("second"));
    tools.post();
    QCOMPARE(m.numbers(), QStringList({"5", "6", "5.5", "6"}));
    // Both new rows (S_COUNTER 3 and 4) belong to operation 1, the current operation.
    QCOMPARE(texts(m.conn(), QStringLiteral("select S_ID from Tools where S_COUNTER > 2")), QStringList({"1", "1"}));

    // The next renumbering makes them whole and distinct, keeping the order.
    tools.refresh();
    ItemCommands::RenumberItems(tools);
    QStringList all = m.numbers();
    // The original 5 and the inserted 5.5 must come first, in that order. The two rows numbered 6
    // may come back in either order, so the remaining numbers are only checked as a set.
    QCOMPARE(all.mid(0, 1) + all.mid(2, 1), QStringList({"0", "1"}));
    all.sort();
    QCOMPARE(all, QStringList({"0", "1", "2", "3"}));
}

void ItemCommandsTest::insertItemShowsBelowCurrent_data()
{
    QTest::addColumn<int>("current");    // row of T0, T1, T2 (numbered 0, 1, 2) made current
    QTest::addColumn<QString>("number"); // the new row's S_NUMBER
    QTest::addColumn<QString>("shown");  // the list with the new row, typed and stored
    QTest::addColumn<QString>("moved");  // after Move Down on the new row

    // Each stored number is the current row's number plus 0.5: row 0 gives 0.5, row 1 gives 1.5,
    // and the last row 2 gives 2.5.
    QTest::newRow("first row") << 0 << "0.5" << "T0,NEW,T1,T2"
                               << "T0,T1,NEW,T2";
    QTest::newRow("middle row") << 1 << "1.5" << "T0,T1,NEW,T2"
                                << "T0,T1,T2,NEW";
    QTest::newRow("last row") << 2 << "2.5" << "T0,T1,T2,NEW"
                              << "T0,T1,T2,NEW";
}

// Insert Item shows the new row directly below the current one while it is typed into,
// and it stays there once stored (left with a click); Move Down goes by that order.
void ItemCommandsTest::insertItemShowsBelowCurrent()
{
    QFETCH(int, current);
    QFETCH(QString, number);
    makeTools({"0", "1", "2"}, {"T0", "T1", "T2"});
    start();
    // The grid needs a shown, active window before the clicks and typing below can reach it.
    QVERIFY(UI::showActive(MainForm));
    DBGrid *grid = MainForm->itemGrid(5);
    QCOMPARE(ActiveItemGrid(), grid);
    Dataset &tools = DataModule1->ToolTable;
    auto shownNow = [&] {
        QStringList out;
        const int column = UI::columnOf(grid, QStringLiteral("T_NUMBER"));
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, column).data().toString();
        return out.join(QLatin1Char(','));
    };
    UI::clickCell(grid, current, QStringLiteral("T_NUMBER"));
    QCOMPARE(tools.position(), current);

    // The new row takes the position right below the clicked one and stays in insert state until
    // another row is clicked.
    trigger("CustomItem13"); // Insert Item
    QCOMPARE(tools.state(), DatasetState::Insert);
    QCOMPARE(tools.position(), current + 1);
    QFETCH(QString, shown);
    // Typed into, not yet stored: the row shows empty where it stands.
    QCOMPARE(shownNow(), QString(shown).replace(QLatin1String("NEW"), QString()));
    QVERIFY(UI::typeIntoCell(grid, current + 1, QStringLiteral("T_NUMBER"), QStringLiteral("NEW")));
    QCOMPARE(tools.position(), current + 1);
    // Clicking a different row posts the insert, leaving the dataset browsing.
    UI::clickCell(grid, current == 0 ? 3 : 0, QStringLiteral("T_NUMBER")); // another row stores it
    QCOMPARE(tools.state(), DatasetState::Browse);
    QCOMPARE(texts(DataModule1->ADOConnection1, QStringLiteral("select S_NUMBER from Tools where T_NUMBER='NEW'")),
             QStringList({number}));
    QCOMPARE(shownNow(), shown);

    // The new row is selected again so Move Down acts on it; the database order must then match
    // the order the grid shows.
    UI::clickCell(grid, current + 1, QStringLiteral("T_NUMBER"));
    QCOMPARE(tools.text(QStringLiteral("T_NUMBER")), QStringLiteral("NEW"));
    click("TeThemeButton1"); // move down
    QTEST(shownNow(), "moved");
    QTEST(texts(DataModule1->ADOConnection1, QStringLiteral("select T_NUMBER from Tools order by S_NUMBER"))
              .join(QLatin1Char(',')),
          "moved");
    QCOMPARE(tools.text(QStringLiteral("T_NUMBER")), QStringLiteral("NEW"));
    QCOMPARE(program_->prompts.texts(), QStringList());
}

// Rows are numbered 10, 13, …, 757 across 250 rows. Moving the last row down only renumbers them
// to 0..249 and keeps row 249 current. Moving row 230 up then swaps its number with row 229's.
void ItemCommandsTest::longListRenumberedWhole()
{
    QStringList numbers;
    QStringList expected;
    for (int i = 0; i < 250; ++i) {
        numbers << QString::number(10 + 3 * i);
        expected << QString::number(i);
    }
    makeTools(numbers);
    Module m(plan());
    Dataset &tools = m.dm.ToolTable;
    tools.moveTo(249);
    ItemCommands::MoveItemDown(tools); // the last row: renumbers only
    QCOMPARE(m.numbers(), expected);
    QCOMPARE(m.current(), 249);
    tools.moveTo(230);
    ItemCommands::MoveItemUp(tools);
    QCOMPARE(m.numbers().at(229), QStringLiteral("230"));
    QCOMPARE(m.numbers().at(230), QStringLiteral("229"));
}

// Rows whose tool number is * or empty keep that text; the other rows get new numbers, as the
// after column shows.
void ItemCommandsTest::renumberTools_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("star and empty") << "4,*,,9"
                                    << "1,*,,3";
    QTest::newRow("star first") << "*,5,5"
                                << "*,1,2";
    QTest::newRow("already numbered") << "1,2,3"
                                      << "1,2,3";
}

void ItemCommandsTest::renumberTools()
{
    QFETCH(QString, before);
    // QString::split keeps empty parts, so "4,*,,9" makes four rows, one with an empty T_NUMBER;
    // each row's S_NUMBER is its position.
    const QStringList tools = before.split(QLatin1Char(','));
    QStringList numbers;
    for (int i = 0; i < tools.size(); ++i)
        numbers << QString::number(i);
    makeTools(numbers, tools);
    Module m(plan());
    // A true return means the list has tool numbers and was renumbered.
    QVERIFY(ItemCommands::RenumberTools(m.dm.ToolTable));
    QTEST(texts(m.conn(), QStringLiteral("select T_NUMBER from Tools order by S_COUNTER")).join(QLatin1Char(',')),
          "after");
    // A list without tool numbers is left alone.
    QVERIFY(!ItemCommands::RenumberTools(m.dm.FixtureTable));
}

// Each row lists the pasted values after S_COUNTER. S_ID is 2 because operation 2 is current at
// paste time. A column the target lacks is dropped, and a target column the source lacks stays
// empty. From fixtures, T_LINK and T_NUMBER are empty; from gages, T_USE_LINK is empty too.
void ItemCommandsTest::pasteAcrossLists_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("row"); // the pasted row of operation 2 (S_ID ... last column)

    // Tools: S_COUNTER S_ID S_NUMBER T_LINK T_USE_LINK T_NUMBER T_DESCRIPTION;
    // the other lists have no T_NUMBER.
    QTest::newRow("tools to tools") << "ToolTable"
                                    << "ToolTable"
                                    << "2|3|42|True|T9|Drill";
    // Within one table by position; between two tables by column name.
    QTest::newRow("tools to fixtures") << "ToolTable"
                                       << "FixtureTable"
                                       << "2|3|42|True|Drill";
    QTest::newRow("fixtures to tools") << "FixtureTable"
                                       << "ToolTable"
                                       << "2|4||False||Vise";
    QTest::newRow("gages to process") << "GageTable"
                                      << "ProcessTable"
                                      << "2|5|||Plug";
}

void ItemCommandsTest::pasteAcrossLists()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    TW::create(program_->home());
    // Lists of the shapes spelled out above: the five key columns, then T_NUMBER and
    // T_DESCRIPTION in Tools and T_DESCRIPTION alone in the others.
    const QStringList keys = {QStringLiteral("S_COUNTER"), QStringLiteral("S_ID"), QStringLiteral("S_NUMBER"),
                              QStringLiteral("T_LINK"), QStringLiteral("T_USE_LINK")};
    // The tables are cut down to known columns, so pasting by position or by name gives
    // predictable values.
    TW::keepColumns(plan(), QStringLiteral("Tools"), keys + QStringList{"T_NUMBER", "T_DESCRIPTION"});
    for (const char *table : {"Fixtures", "Gages", "Process"})
        TW::keepColumns(plan(), QString::fromLatin1(table), keys + QStringList{"T_DESCRIPTION"});
    TW::exec(plan(),
             QStringLiteral("INSERT INTO programs(P_ID, P_PART_NUMBER) VALUES(1, 'PN-1'), (2, 'PN-2');"
                            "INSERT INTO Tools(S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_NUMBER, T_DESCRIPTION) VALUES(1, "
                            "3, 42, 1, 'T9', 'Drill');"
                            "INSERT INTO Fixtures(S_ID, S_NUMBER, T_USE_LINK, T_DESCRIPTION) VALUES(1, 4, 0, 'Vise');"
                            "INSERT INTO Gages(S_ID, S_NUMBER, T_DESCRIPTION) VALUES(1, 5, 'Plug');"));
    Module m(plan());
    Dataset *source = m.dm.dataset(from);
    Dataset *target = m.dm.dataset(to);
    // The clipboard holds one entry per field plus one, with an empty first and last entry, as the
    // checks require.
    ItemCommands::CopyItem(*source, ItemClipboard);
    QCOMPARE(ItemClipboard.size(), source->fieldCount() + 1);
    QCOMPARE(ItemClipboard.first(), QString());
    QCOMPARE(ItemClipboard.last(), QString());

    // Row 1 is operation 2, so the pasted rows belong to it rather than to operation 1, which owns
    // the source rows.
    m.dm.ProgQuery.moveTo(1);
    ItemCommands::PasteItem(*target, ItemClipboard, m.dm.ProgQuery);
    ItemCommands::PasteItem(*target, ItemClipboard, m.dm.ProgQuery); // the clipboard stays
    QVERIFY(!target->isEditing());
    QCOMPARE(target->recordCount(), 2);
    for (int p = 0; p < 2; ++p) {
        QStringList row;
        // Field 0 is S_COUNTER, which the database assigns anew, so the comparison starts at field
        // 1.
        for (int f = 1; f < target->fieldCount(); ++f)
            row << target->textAt(p, f);
        QTEST(row.join(QLatin1Char('|')), "row");
    }
    // Nothing copied: nothing pasted.
    ItemClipboard.clear();
    ItemCommands::PasteItem(*target, ItemClipboard, m.dm.ProgQuery);
    QCOMPARE(target->recordCount(), 2);
}

// The clipboard is set by hand: after its empty first entry, "LATHE" falls on a numeric column,
// and the paste throws ConversionError.
void ItemCommandsTest::pasteRejectedText()
{
    makeTools({"1"});
    Module m(plan());
    // A row copied elsewhere whose text lands in the number column.
    ItemClipboard = QStringList({QString(), QStringLiteral("LATHE"), QStringLiteral("Boring bar")});
    QVERIFY_THROWS_EXCEPTION(ConversionError, ItemCommands::PasteItem(m.dm.ToolTable, ItemClipboard, m.dm.ProgQuery));
    // The failed paste leaves the row in insert state; cancel() drops it, and the table still
    // holds only the one original row.
    QCOMPARE(m.dm.ToolTable.state(), DatasetState::Insert);
    m.dm.ToolTable.cancel();
    QCOMPARE(count(m.conn(), QStringLiteral("select count(*) from Tools")), 1);
}

// Yes and No are tried from both the button and direct automation calls; -1 pushes no reply at
// all.
void ItemCommandsTest::deleteOperation_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("originator");
    QTest::newRow("yes") << int(Button::Yes) << int(CommandOriginator::User);
    QTest::newRow("no") << int(Button::No) << int(CommandOriginator::User);
    QTest::newRow("automation, yes") << int(Button::Yes) << int(CommandOriginator::Automation);
    QTest::newRow("automation, no") << int(Button::No) << int(CommandOriginator::Automation);
    // A run that cannot show the question (no display) takes the default: No.
    QTest::newRow("nobody answers") << -1 << int(CommandOriginator::User);
}

// As the counts below check, each of the seven item tables holds two rows per operation for three
// operations.
void ItemCommandsTest::deleteOperation()
{
    QFETCH(int, answer);
    QFETCH(int, originator);
    TW::create(program_->home());
    TW::addOperations(plan(), 3, 2);
    TW::exec(plan(), QStringLiteral("INSERT INTO routerheading(router_id, routernumber) VALUES(1, 'R1');"
                                    "INSERT INTO RouterOpLink(Router_ID, P_ID, SeqOrder) VALUES(1, 2, 1), (1, 3, 2);"
                                    "INSERT INTO changed(p_id) VALUES(2);"));
    start();
    SqlConnection &conn = DataModule1->ADOConnection1;
    // Position 1 is operation PN-0002 (P_ID 2), the one the question must name.
    DataModule1->ProgQuery.moveTo(1);
    if (answer >= 0)
        program_->prompts.push(Button(answer));
    // The User path goes through the tool-bar button; the Automation path calls MainForm directly,
    // and both must ask the same Yes/No question.
    if (CommandOriginator(originator) == CommandOriginator::User) {
        click("TeThemeSpeedButton6");
    } else {
        MainForm->DeleteOperation(CommandOriginator::Automation);
    }
    QCOMPARE(program_->prompts.texts(), QStringList({"Delete PN-0002 and all its Processes?"}));
    QCOMPARE(program_->prompts.prompts().front().kind, Prompter::Kind::YesNo);

    // Only Yes deletes; No and an unanswered question leave every row in place.
    const bool deleted = answer == int(Button::Yes);
    QCOMPARE(count(conn, QStringLiteral("select count(*) from programs where P_ID=2")), deleted ? 0 : 1);
    for (const char *table : {"Tools", "Fixtures", "Gages", "Process", "Control", "Setup", "Inspection"}) {
        QCOMPARE(count(conn, QStringLiteral("select count(*) from %1 where S_ID=2").arg(QLatin1String(table))),
                 deleted ? 0 : 2);
        // The other two operations keep their 2 rows each (4 in all) in every item table, whatever
        // the answer.
        QCOMPARE(count(conn, QStringLiteral("select count(*) from %1 where S_ID<>2").arg(QLatin1String(table))), 4);
    }
    // Router links and the changed list stay; the router no longer lists the operation.
    QCOMPARE(count(conn, QStringLiteral("select count(*) from RouterOpLink")), 2);
    QCOMPARE(count(conn, QStringLiteral("select count(*) from changed")), 1);
    QCOMPARE(DataModule1->ProgQuery.recordCount(), deleted ? 2 : 3);
    // The tabs show the operation now current.
    QCOMPARE(DataModule1->ToolTable.asInteger(QStringLiteral("S_ID")),
             DataModule1->ProgQuery.asInteger(QStringLiteral("P_ID")));
}

// With no operations the question still appears, naming an empty part number (hence the double
// space). After Yes, the dataset's own error text is shown as a second prompt.
void ItemCommandsTest::deleteOnEmptyList()
{
    TW::create(program_->home());
    start();
    program_->prompts.push(Button::Yes);
    trigger("CustomItem4");
    const QStringList shown = program_->prompts.texts();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], QStringLiteral("Delete  and all its Processes?"));
    QCOMPARE(shown[1], QStringLiteral("ProgQuery: Cannot perform this operation on an empty dataset"));
}

void ItemCommandsTest::ctrlDeleteInOperationGrid_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("editing"); // the key goes to the cell editor open on the row
    QTest::newRow("yes") << true << false;
    QTest::newRow("no") << false << false;
    QTest::newRow("yes, in the cell editor") << true << true;
}

// Ctrl+Delete in the operation grid is Delete Operation: its question, and on Yes the
// items go with the operation (its router links stay, as with the tool-bar button).
void ItemCommandsTest::ctrlDeleteInOperationGrid()
{
    QFETCH(bool, yes);
    QFETCH(bool, editing);
    TW::create(program_->home());
    TW::addOperations(plan(), 3, 2);
    TW::exec(plan(), QStringLiteral("INSERT INTO routerheading(router_id, routernumber) VALUES(1, 'R1');"
                                    "INSERT INTO RouterOpLink(Router_ID, P_ID, SeqOrder) VALUES(1, 2, 1);"));
    start();
    QVERIFY(UI::showActive(MainForm));
    // The grid must own the focus before the key press, since Ctrl+Delete goes to whichever widget
    // has it; the wait allows up to 60 seconds.
    DBGrid *grid = mainChild<DBGrid>("Grid1");
    grid->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(grid->hasFocusWithin(), 60000);
    // Row 1 is PN-0002, so the question and the delete concern operation 2.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    QCOMPARE(DataModule1->ProgQuery.position(), 1);
    // When Edit Always is on, the cell editor is already open; otherwise it is opened, so the key
    // press lands in the editor rather than the grid.
    if (editing) {
        if (!grid->cellEditor()) // open already when Edit Always is on
            grid->edit(grid->currentIndex());
        QVERIFY(grid->cellEditor());
    }
    program_->prompts.push(yes ? Button::Yes : Button::No);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(program_->prompts.texts(), QStringList({"Delete PN-0002 and all its Processes?"}));
    QCOMPARE(program_->prompts.prompts().front().kind, Prompter::Kind::YesNo);
    SqlConnection &conn = DataModule1->ADOConnection1;
    QCOMPARE(count(conn, QStringLiteral("select count(*) from programs where P_ID=2")), yes ? 0 : 1);
    for (const char *table : {"Tools", "Fixtures", "Gages", "Process", "Control", "Setup", "Inspection"})
        QCOMPARE(count(conn, QStringLiteral("select count(*) from %1 where S_ID=2").arg(QLatin1String(table))),
                 yes ? 0 : 2);
    // The single router link to operation 2 remains after either answer.
    QCOMPARE(count(conn, QStringLiteral("select count(*) from RouterOpLink")), 1);
    QCOMPARE(grid->model()->rowCount(), yes ? 2 : 3);
}

// Should the current operation move while the question is open, the operation the
// question named is the only one Yes may delete: here none is.
void ItemCommandsTest::deleteOperationOnlyTheNamedRow()
{
    // MovingPrompter records the question through the base class. It then moves the operation list
    // to row 2 while the question is open and answers Yes. DeleteOperation must see that PN-0001
    // is no longer current, report it, return false and delete nothing.
    TW::create(program_->home());
    TW::addOperations(plan(), 3, 1);
    Module m(plan());
    struct MovingPrompter : ScriptedPrompter {
        Dataset *operations = nullptr;
        Reply answer(const Prompt &prompt) override
        {
            ScriptedPrompter::answer(prompt);
            if (prompt.kind == Kind::YesNo)
                operations->moveTo(2);
            return {Button::Yes, {}};
        }
    } prompter;
    prompter.operations = &m.dm.ProgQuery;
    m.dm.ProgQuery.moveTo(0);
    QVERIFY(!ItemCommands::DeleteOperation(m.dm, prompter, CommandOriginator::Automation));
    QCOMPARE(prompter.texts(), QStringList({"Delete PN-0001 and all its Processes?",
                                            "PN-0001 is no longer the current operation: nothing was deleted."}));
    QCOMPARE(count(m.conn(), QStringLiteral("select count(*) from programs")), 3);
}

// A row the database refuses ends the command; what was written before stays written.
void ItemCommandsTest::errorsKeepWhatWasWritten()
{
    // The triggers refuse two things: deleting Process row number 2 of operation 1, and updating a
    // Control row to number 1. Operation 2's control rows are shifted by 5 first.
    TW::create(program_->home());
    TW::addOperations(plan(), 2, 2);
    TW::exec(plan(), QStringLiteral("CREATE TRIGGER locked BEFORE DELETE ON Process WHEN old.S_ID=1 AND old.S_NUMBER=2 "
                                    "BEGIN SELECT RAISE(ABORT, 'row is locked'); END;"
                                    "CREATE TRIGGER blocked BEFORE UPDATE ON Control WHEN new.S_NUMBER=1 "
                                    "BEGIN SELECT RAISE(ABORT, 'number is blocked'); END;"
                                    "UPDATE Control SET S_NUMBER = S_NUMBER + 5 WHERE S_ID=2;"));
    Module m(plan());
    ScriptedPrompter yes;
    yes.push(Button::Yes);
    try {
        // DeleteOperation stops at the locked Process row. Tools of operation 1 are already gone
        // and one of its Process rows was removed. Its Setup rows and the operation itself remain.
        ItemCommands::DeleteOperation(m.dm, yes, CommandOriginator::User);
        QFAIL("the delete went through");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("row is locked")), qPrintable(e.message()));
    }
    SqlConnection &conn = m.conn();
    // A nonzero autocommit flag means no transaction is left open on the connection after the
    // error.
    QVERIFY(sqlite3_get_autocommit(conn.handle())); // nothing left pending
    QCOMPARE(count(conn, QStringLiteral("select count(*) from Tools where S_ID=1")), 0);
    QCOMPARE(count(conn, QStringLiteral("select count(*) from Process where S_ID=1")), 1);
    QCOMPARE(count(conn, QStringLiteral("select count(*) from Setup where S_ID=1")), 2);
    QCOMPARE(count(conn, QStringLiteral("select count(*) from programs")), 2);
    QCOMPARE(count(conn, QStringLiteral("select count(*) from Tools where S_ID=2")), 2);
    // The lists show what the error left.
    QCOMPARE(m.dm.ProgQuery.recordCount(), 2);
    QCOMPARE(m.dm.ToolTable.recordCount(), 0);
    QCOMPARE(m.dm.ProcessTable.recordCount(), 1);
    QCOMPARE(m.dm.ProcessTable.text(QStringLiteral("S_NUMBER")), QStringLiteral("2"));
    QCOMPARE(m.dm.SetupTable.recordCount(), 2);

    // Renumbering operation 2's control rows (6, 7) stops at the refused number 1.
    m.dm.ProgQuery.moveTo(1);
    Dataset &control = m.dm.ControlTable;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, ItemCommands::RenumberItems(control));
    QCOMPARE(texts(conn, QStringLiteral("select S_NUMBER from Control where S_ID=2 order by S_COUNTER")),
             QStringList({"0", "7"}));
    QCOMPARE(control.textAt(0, control.fieldIndex(QStringLiteral("S_NUMBER"))), QStringLiteral("0"));
    QCOMPARE(control.textAt(1, control.fieldIndex(QStringLiteral("S_NUMBER"))), QStringLiteral("7"));
}

// Gages is tab index 6. Cutting asks an Ok/Cancel question named by the tab caption. Cancel keeps
// the row, but the copy into ItemClipboard has already happened, so index 5 holds the description
// copied into T_GAGE_NO.
void ItemCommandsTest::cutAsksWithTabCaption()
{
    TW::create(program_->home());
    TW::addOperations(plan(), 1, 2);
    // The clipboard is read by position below: the first data column carries the
    // description too.
    TW::exec(plan(), QStringLiteral("UPDATE Gages SET T_GAGE_NO=T_DESCRIPTION"));
    start();
    mainChild<QTabWidget>("MainPageControl")->setCurrentIndex(6);
    Dataset &gages = DataModule1->GageTable;
    gages.moveTo(1);
    program_->prompts.push(Button::Cancel);
    click("TeThemeSpeedButton3");
    QCOMPARE(program_->prompts.texts(), QStringList({"Delete Gages item?"}));
    QCOMPARE(program_->prompts.prompts().front().kind, Prompter::Kind::OkCancel);
    QCOMPARE(gages.recordCount(), 2);
    QCOMPARE(ItemClipboard.value(5), QStringLiteral("Gages 1.2")); // copied all the same

    // Ok deletes the current gage row from both the list and the table.
    program_->prompts.push(Button::Ok);
    click("TeThemeSpeedButton3");
    QCOMPARE(gages.recordCount(), 1);
    QCOMPARE(count(DataModule1->ADOConnection1, QStringLiteral("select count(*) from Gages")), 1);
}

void ItemCommandsTest::itemCommandsFromWindow()
{
    makeTools({"1", "2"}, {"A", "B"});
    start();
    Dataset &tools = DataModule1->ToolTable;
    SqlConnection &conn = DataModule1->ADOConnection1;
    auto shown = [&] {
        QStringList out;
        for (int p = 0; p < tools.recordCount(); ++p)
            out << tools.textAt(p, tools.fieldIndex(QStringLiteral("T_NUMBER")));
        return out;
    };
    QCOMPARE(shown(), QStringList({"A", "B"}));

    // Moving down keeps row A current, so the following move up brings it back.
    click("TeThemeButton1"); // down
    QCOMPARE(shown(), QStringList({"B", "A"}));
    QCOMPARE(tools.text(QStringLiteral("T_NUMBER")), QStringLiteral("A"));
    click("TeThemeButton2"); // up
    QCOMPARE(shown(), QStringList({"A", "B"}));

    // Copying A once and pasting it twice, by button and by menu, gives three rows with T_NUMBER
    // A.
    click("TeThemeSpeedButton1"); // copy
    click("TeThemeSpeedButton2"); // paste
    trigger("CustomItem15");      // paste again, from the menu
    QCOMPARE(count(conn, QStringLiteral("select count(*) from Tools where T_NUMBER='A'")), 3);

    // A row written behind the program appears only after the tab's refresh button reloads the
    // list.
    TW::exec(plan(), QStringLiteral("INSERT INTO Tools(S_ID, S_NUMBER, T_NUMBER) VALUES(1, 9, 'X')"));
    click("RefreshTabButton");
    QCOMPARE(tools.recordCount(), 5);

    // Renumber Tools: the texts become 1 .. 5 down the list.
    click("TeThemeSpeedButton12");
    QCOMPARE(texts(conn, QStringLiteral("select T_NUMBER from Tools order by S_NUMBER, S_COUNTER")),
             QStringList({"1", "2", "3", "4", "5"}));

    // The item delete asks nothing; the removed row's values go to the clipboard, where index 5
    // holds its renumbered T_NUMBER "5".
    tools.moveTo(4);
    trigger("CustomItem12"); // delete item: no question
    QCOMPARE(tools.recordCount(), 4);
    QCOMPARE(ItemClipboard.value(5), QStringLiteral("5"));

    // Insert Item always inserts a tool row, whatever tab is shown.
    mainChild<QTabWidget>("MainPageControl")->setCurrentIndex(0);
    tools.moveTo(0);
    trigger("CustomItem13");
    QCOMPARE(tools.state(), DatasetState::Insert);
    tools.setValue(QStringLiteral("T_NUMBER"), QStringLiteral("NEW"));
    tools.post();
    QCOMPARE(texts(conn, QStringLiteral("select S_NUMBER from Tools where T_NUMBER='NEW'")), QStringList({"0.5"}));
    QCOMPARE(DataModule1->ProcessTable.recordCount(), 0);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

// Add Operation inserts at the current position 1. The item lists are empty for the unsaved row,
// and posting gets P_ID 3 from the database.
void ItemCommandsTest::operationCommandsFromWindow()
{
    TW::create(program_->home());
    TW::addOperations(plan(), 2, 1);
    start();
    Dataset &list = DataModule1->ProgQuery;
    list.moveTo(1);
    click("TeThemeSpeedButton4"); // Add Operation
    QCOMPARE(list.state(), DatasetState::Insert);
    QCOMPARE(list.position(), 1);
    for (Dataset *items : DataModule1->itemTables())
        QCOMPARE(items->recordCount(), 0);
    list.setValue(QStringLiteral("P_PART_NUMBER"), QStringLiteral("NEW-1"));
    list.post();
    QCOMPARE(list.recordCount(), 3);
    QCOMPARE(list.asInteger(QStringLiteral("P_ID")), 3); // the key comes from the database
    // The menu action also starts a new operation row, again without any prompt.
    trigger("CustomItem10");
    QCOMPARE(list.state(), DatasetState::Insert);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

// After the fifth tab's name is typed over in the settings form, none of the item buttons or the
// delete action changes the tools or the clipboard or shows a question, as the checks below
// require.
void ItemCommandsTest::unknownTabDoesNothing()
{
    makeTools({"3", "7"});
    start();
    ItemClipboard = QStringList({QString(), QStringLiteral("1"), QStringLiteral("9")});
    Settings->TabName5->setText(QStringLiteral("Cutters")); // typed, not saved
    for (const char *b : {"TeThemeButton1", "TeThemeButton2", "TeThemeSpeedButton3", "TeThemeSpeedButton1",
                          "TeThemeSpeedButton2", "TeThemeSpeedButton12"})
        click(b);
    trigger("CustomItem12");
    QCOMPARE(ItemClipboard.size(), 3);
    QCOMPARE(texts(DataModule1->ADOConnection1, QStringLiteral("select S_NUMBER from Tools order by S_COUNTER")),
             QStringList({"3", "7"}));
    QCOMPARE(program_->prompts.texts(), QStringList());
}

// Builds the test runner's main(), which creates the application object that the windows in these
// tests need.
QTEST_MAIN(ItemCommandsTest)
#include "tst_itemcommands.moc"
