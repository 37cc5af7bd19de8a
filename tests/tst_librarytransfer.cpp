/*
 * Tests how library rows are taken into an operation's item lists: how inserted rows are numbered,
 * which columns are copied (matched by name regardless of case), the tool library window's Insert
 * and Replace buttons, and the grid popup's jump from an item to its library row. makeWorkspace()
 * writes a plan database with programs PN-1 and PN-2 and tool rows for program 1, plus a tool
 * library with rows L1 onwards. Most tests then call startProgram() and drive the windows;
 * numbering() calls LibraryCommands::insertItems on its own TDataModule1 instead. Results are read
 * back from the databases with SQL through column().
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "library/librarycommands.h"
#include "library/librarywindow.h"
#include "shell/prompter.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace TW = TestWorkspace;
namespace UI = UiDriver;

namespace {

// Names the seven tabs from 1 to 7 and opens tab index 4, which is ToolsTab; tab indexes count
// from 0, so TabName5 has index 4.
const char *const TabIni = "[Tarnel]\nTabName1=Process\nTabName2=Control\nTabName3=Setup\nTabName4=Op. Detail\n"
                           "TabName5=Tools\nTabName6=Fixtures\nTabName7=Gages\nTab=4\n";

// Each index is one less than its TabName number, and the tab's grid is named TabGrid<index+1>.
constexpr int ToolsTab = 4; // tab index of Tools
constexpr int FixturesTab = 5;
constexpr int GagesTab = 6;

// One column of a statement's rows, as text.
QStringList column(SqlConnection &conn, const QString &sql)
{
    // Opens a throwaway dataset on conn and reads column 0 of every record as text; a statement
    // with no rows gives an empty list.
    Dataset q(QStringLiteral("check"), &conn);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (int p = 0; p < q.recordCount(); ++p)
        out << q.textAt(p, 0);
    return out;
}

QList<double> numbers(SqlConnection &conn, const QString &sql)
{
    QList<double> out;
    for (const QString &t : column(conn, sql))
        out << t.toDouble();
    return out;
}

// labels("L", 1, 3) gives L1, L2, L3; from greater than to gives an empty list.
QStringList labels(const QString &prefix, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << prefix + QString::number(i);
    return out;
}

} // namespace

// Library rows taken into operations: numbering, copied columns, Replace and the jump
// from an item to its library row.
class LibraryTransferTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void numbering_data();
    void numbering();
    void columnsCopiedByName();
    void insertFromTheWindow();
    void transferStoresANewOperation_data();
    void transferStoresANewOperation();
    void replaceCopiesEveryField();
    void replaceAddsARowToAnEmptyList();
    void replaceOnAnotherTabDoesNothing();
    void jumpToLibraryRow_data();
    void jumpToLibraryRow();

private:
    QString plan() const { return program_->home() + QStringLiteral("Verodan.mdb"); }
    QString library() const { return program_->home() + QStringLiteral("ProcessLibrary.mdb"); }
    // Operation 1 ("PN-1") with tool rows labelled a, b, c ... and numbered as given;
    // library tool rows L1 .. LlibraryRows.
    void makeWorkspace(const QList<double> &items, int libraryRows, const QString &extraPlan = {},
                       const QString &extraLibrary = {});
    void startProgram(const QString &ini = {});
    void selectItem(int row);
    // Uses the global data module, so it is valid only after startProgram() has run startup.
    SqlConnection &planConn() { return DataModule1->ADOConnection1; }

    std::unique_ptr<TestProgram> program_;
};

void LibraryTransferTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
}

void LibraryTransferTest::cleanup()
{
    program_.reset();
}

void LibraryTransferTest::makeWorkspace(const QList<double> &items, int libraryRows, const QString &extraPlan,
                                        const QString &extraLibrary)
{
    TW::create(program_->home(), TW::All);
    QString sql = QStringLiteral("INSERT INTO programs(P_ID, P_PART_NUMBER) VALUES(1, 'PN-1'), (2, 'PN-2');");
    // Tool row i is labelled by the i-th letter from 'a' and numbered items[i]; {3, 4, 5} gives
    // a=3, b=4, c=5.
    for (int i = 0; i < items.size(); ++i)
        sql += QStringLiteral("INSERT INTO Tools(S_ID, S_NUMBER, T_NUMBER) VALUES(1, %1, '%2');")
                   .arg(items[i])
                   .arg(QChar(QLatin1Char('a').unicode() + i));
    // Both machines exist in the plan, but every library row is a LATHE row, so choosing GRINDER
    // leaves the library list empty.
    sql += QStringLiteral("INSERT INTO Machines(T_MACHINE) VALUES('LATHE'), ('GRINDER');");
    // extraPlan runs after the inserts, so a column added with a DEFAULT fills the rows already
    // there.
    TW::exec(plan(), sql + extraPlan);
    // The tests spell out which library columns are copied: the tool library starts
    // with three, spelled as they spell them.
    TW::keepColumns(library(), QStringLiteral("librarytools"),
                    {QStringLiteral("s_counter"), QStringLiteral("t_machine"), QStringLiteral("t_description")});
    // The library rows are inserted without s_counter, and the tests expect L1, L2, ... to get
    // keys 1, 2, ...; L2's T_LINK of 2 is checked below.
    QString lib = QStringLiteral("ALTER TABLE librarytools ADD COLUMN t_number TEXT;BEGIN;");
    for (int i = 1; i <= libraryRows; ++i)
        lib += QStringLiteral(
                   "INSERT INTO librarytools(t_machine, t_description, t_number) VALUES('LATHE', 'Tool %1', 'L%1');")
                   .arg(i);
    // extraLibrary runs after COMMIT, so its own statements need no transaction.
    TW::exec(library(), lib + QStringLiteral("COMMIT;") + extraLibrary);
}

void LibraryTransferTest::startProgram(const QString &ini)
{
    // The extra keys are appended after TabIni and therefore land in its [Tarnel] section.
    TW::writeIni(program_->home(), QString::fromLatin1(TabIni) + ini);
    QVERIFY(runStartup());
    QVERIFY(MainForm && ToolLibrary);
    QVERIFY(UI::showActive(MainForm));
    // Prompts raised during startup are dropped, so tests that expect no prompts look only at
    // their own steps.
    program_->prompts.clear();
}

// Makes a row of the Tools tab current, as a click does.
void LibraryTransferTest::selectItem(int row)
{
    DBGrid *grid = mainChild<DBGrid>("TabGrid5");
    UI::clickCell(grid, row, QStringLiteral("T_NUMBER"));
    // The click must make that row the Tools dataset's current record.
    QCOMPARE(grid->dataset()->position(), row);
}

// ---------------------------------------------------------------------------

void LibraryTransferTest::numbering_data()
{
    QTest::addColumn<QList<double>>("items");
    QTest::addColumn<int>("current"); // item row current before the insert, -1 for none
    QTest::addColumn<int>("count");   // library rows L1 .. Lcount inserted
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QList<double>>("numbers");

    // With item 4 current and item 5 after it, the new rows go 0.001, 0.002 and 0.003 further on:
    // 4.001, 4.003, 4.006.
    QTest::newRow("three rows below item 4")
        << QList<double>{3, 4, 5} << 1 << 3 << QStringList{"a", "b", "L1", "L2", "L3", "c"}
        << QList<double>{3, 4, 4.001, 4.003, 4.006, 5};
    // With no item current and no rows, numbering starts from 0.
    QTest::newRow("no item rows") << QList<double>{} << -1 << 3 << QStringList{"L1", "L2", "L3"}
                                  << QList<double>{0.001, 0.003, 0.006};

    QList<double> below;
    // The k-th new row is 4+0.001·k(k+1)/2. Row 44 gets 4+0.990 = 4.990, which still lies below
    // item 5.
    for (int k = 1; k <= 44; ++k)
        below << 4 + 0.001 * (k * (k + 1) / 2);
    QTest::newRow("44 rows in thousandths")
        << QList<double>{4, 5} << 0 << 44 << QStringList{"a"} + labels(QStringLiteral("L"), 1, 44) + QStringList{"b"}
        << QList<double>{4} + below + QList<double>{5};

    QList<double> whole;
    // Sixty rows after item 1 would reach 1+0.001·1830 = 2.830, past item 2. Instead every row is
    // renumbered in whole numbers: a=0, b=1, L1..L60=2..61, c=62.
    for (int i = 0; i < 63; ++i)
        whole << i;
    QTest::newRow("60 rows stay below the next item")
        << QList<double>{0, 1, 2} << 1 << 60
        << QStringList{"a", "b"} + labels(QStringLiteral("L"), 1, 60) + QStringList{"c"} << whole;
}

void LibraryTransferTest::numbering()
{
    QFETCH(QList<double>, items);
    QFETCH(int, current);
    QFETCH(int, count);
    QFETCH(QStringList, order);
    QFETCH(QList<double>, numbers);

    // The library always holds 60 rows; count picks how many of the first ones are inserted.
    makeWorkspace(items, 60);
    TDataModule1 dm;
    dm.ADOConnection1.open(plan());
    dm.LibraryConnection.open(library());
    dm.ProgQuery.open();
    dm.ToolTable.open();
    dm.ToolQuery.setSql(QStringLiteral("select * from librarytools order by s_counter"));
    dm.ToolQuery.open();
    if (current >= 0)
        dm.ToolTable.moveTo(current);
    QList<int> positions;
    for (int p = 0; p < count; ++p)
        positions << p;

    // insertItems must report as many inserted rows as positions were given, here with s_counter
    // as the library key.
    QCOMPARE(
        LibraryCommands::insertItems(dm.ToolQuery, positions, dm.ToolTable, dm.ProgQuery, QStringLiteral("s_counter")),
        count);

    const QString rows = QStringLiteral(" from Tools where S_ID=1 order by S_NUMBER");
    QCOMPARE(column(dm.ADOConnection1, QStringLiteral("select T_NUMBER") + rows), order);
    const QList<double> stored = ::numbers(dm.ADOConnection1, QStringLiteral("select S_NUMBER") + rows);
    QCOMPARE(stored.size(), numbers.size());
    // Numbers are compared within 1e-9 because fractions such as 4.001 are stored as floating
    // point.
    for (int i = 0; i < stored.size(); ++i)
        QVERIFY2(qAbs(stored[i] - numbers[i]) < 1e-9, qPrintable(QStringLiteral("row %1: %2").arg(i).arg(stored[i])));
    // The list shows them in that order, the last new row current.
    QStringList listed;
    for (int p = 0; p < dm.ToolTable.recordCount(); ++p)
        listed << dm.ToolTable.textAt(p, dm.ToolTable.fieldIndex(QStringLiteral("T_NUMBER")));
    QCOMPARE(listed, order);
    // The last row inserted becomes the current row.
    QCOMPARE(dm.ToolTable.text(QStringLiteral("T_NUMBER")), QStringLiteral("L%1").arg(count));
    // Every row copied from L2 must have T_LINK 2 (its library key) and T_USE_LINK 1; distinct
    // folds them into one value.
    QCOMPARE(column(dm.ADOConnection1, QStringLiteral("select distinct T_LINK || '/' || T_USE_LINK from Tools "
                                                      "where S_ID=1 and T_NUMBER='L2'")),
             QStringList{"2/1"});
}

void LibraryTransferTest::columnsCopiedByName()
{
    // The library spells T_NUMBER in lower case and has columns the items lack
    // (t_machine, lib_only) and one named like the item's link; the items have one
    // the library lacks.
    makeWorkspace(
        {1}, 0, QStringLiteral("ALTER TABLE Tools ADD COLUMN item_only TEXT DEFAULT 'kept';"),
        QStringLiteral("ALTER TABLE librarytools ADD COLUMN lib_only TEXT;"
                       "ALTER TABLE librarytools ADD COLUMN T_LINK INTEGER;"
                       "INSERT INTO librarytools(s_counter, t_machine, t_description, t_number, lib_only, T_LINK) "
                       "VALUES(7, 'LATHE', 'Reamer 8', 'R8', 'library only', 999);"));
    startProgram();
    QVERIFY(UI::showActive(ToolLibrary));
    TDataModule1 &dm = *DataModule1;
    QStringList copied;
    for (const LibraryCommands::ColumnPair &c : LibraryCommands::copiedColumns(dm.ToolQuery, dm.ToolTable))
        copied << dm.ToolQuery.fields()[c.library].name + QLatin1Char('>') + dm.ToolTable.fields()[c.item].name;
    // Only names present on both sides are copied, matched regardless of case. s_counter,
    // t_machine, lib_only and the library's own T_LINK are not copied.
    QCOMPARE(copied, (QStringList{"t_description>T_DESCRIPTION", "t_number>T_NUMBER"}));

    UI::clickCell(ToolLibrary->LibraryGrid, 0, QStringLiteral("t_description"));
    UI::clickButton(ToolLibrary->TeThemeButton2);
    // item_only keeps its default, and T_LINK takes the library key 7 rather than the library's
    // T_LINK value 999.
    QCOMPARE(column(planConn(), QStringLiteral("select S_ID || '|' || T_NUMBER || '|' || T_DESCRIPTION || '|' || "
                                               "item_only || '|' || T_LINK || '|' || T_USE_LINK "
                                               "from Tools where T_NUMBER='R8'")),
             QStringList{"1|R8|Reamer 8|kept|7|1"});
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryTransferTest::insertFromTheWindow()
{
    makeWorkspace({3, 4, 5}, 4);
    startProgram();
    selectItem(1);
    UI::clickButton(mainChild<QToolButton>("LibraryButton"));
    QVERIFY(UI::showActive(ToolLibrary));
    DBGrid *grid = ToolLibrary->LibraryGrid;
    const QString field = QStringLiteral("t_description");
    UI::clickCell(grid, 0, field);
    UI::clickCell(grid, 2, field, Qt::ControlModifier);
    UI::clickCell(grid, 3, field, Qt::ControlModifier);
    // Ctrl+click adds to the selection, so positions 0, 2 and 3 (L1, L3, L4) are inserted.
    QCOMPARE(grid->selectedPositions(), (QList<int>{0, 2, 3}));
    UI::clickButton(ToolLibrary->TeThemeButton2);

    const QString rows = QStringLiteral(" from Tools where S_ID=1 order by S_NUMBER");
    QCOMPARE(column(planConn(), QStringLiteral("select T_NUMBER") + rows),
             (QStringList{"a", "b", "L1", "L3", "L4", "c"}));
    QCOMPARE(column(planConn(), QStringLiteral("select S_NUMBER") + rows),
             (QStringList{"3", "4", "4.001", "4.003", "4.006", "5"}));
    DBGrid *tools = mainChild<DBGrid>("TabGrid5");
    QStringList shown;
    for (int r = 0; r < tools->model()->rowCount(); ++r)
        shown << tools->model()->index(r, UI::columnOf(tools, QStringLiteral("T_NUMBER"))).data().toString();
    QCOMPARE(shown, (QStringList{"a", "b", "L1", "L3", "L4", "c"}));
    // Row 4 is L4, the last row inserted.
    QCOMPARE(tools->currentIndex().row(), 4);

    // A machine without library rows leaves nothing to insert.
    QVERIFY(UI::chooseInPopup(ToolLibrary->TeComboBox2, QStringLiteral("GRINDER")));
    UI::clickButton(ToolLibrary->TeThemeButton2);
    QCOMPARE(program_->prompts.texts(), QStringList{"No Library Item Selected"});
    // Six rows means the three items and the three inserted; the failed Insert added nothing.
    QCOMPARE(column(planConn(), QStringLiteral("select count(*) from Tools")), QStringList{"6"});
}

void LibraryTransferTest::transferStoresANewOperation_data()
{
    QTest::addColumn<QString>("button"); // of the tool library
    QTest::addColumn<QString>("number"); // S_NUMBER of the row it adds
    // Insert puts the first row of an empty list at 0.001, while Replace numbers it at
    // current+0.5, as replaceAddsARowToAnEmptyList shows.
    QTest::newRow("Insert") << "TeThemeButton2"
                            << "0.001";
    QTest::newRow("Replace") << "TeButton3"
                             << "0.5";
}

// Insert (or Replace) while a new operation is still being typed into the operation
// grid stores the operation first, as leaving its row would, then adds the row to it.
void LibraryTransferTest::transferStoresANewOperation()
{
    QFETCH(QString, button);
    QFETCH(QString, number);
    makeWorkspace({3, 4}, 2);
    startProgram();
    mainChild<QTabWidget>("MainPageControl")->setCurrentIndex(ToolsTab);
    UI::clickButton(mainChild<QToolButton>("TeThemeSpeedButton4")); // Add Operation
    Dataset &operations = DataModule1->ProgQuery;
    // Add Operation leaves the operations dataset in insert mode, and typing the part number keeps
    // it there.
    QCOMPARE(operations.state(), DatasetState::Insert);
    QVERIFY(UI::typeIntoCell(mainChild<DBGrid>("Grid1"), operations.position(), QStringLiteral("P_PART_NUMBER"),
                             QStringLiteral("NEW-1")));

    UI::clickButton(mainChild<QToolButton>("LibraryButton"));
    QVERIFY(UI::showActive(ToolLibrary));
    UI::clickCell(ToolLibrary->LibraryGrid, 1, QStringLiteral("t_description"));
    UI::clickButton(ToolLibrary->findChild<QAbstractButton *>(button));

    QCOMPARE(operations.state(), DatasetState::Browse);
    // The new operation is stored as P_ID 3, after the two programs of the workspace.
    QCOMPARE(column(planConn(), QStringLiteral("select P_ID from programs where P_PART_NUMBER='NEW-1'")),
             QStringList{"3"});
    QCOMPARE(column(planConn(), QStringLiteral("select T_NUMBER || '|' || T_LINK || '|' || S_NUMBER "
                                               "from Tools where S_ID=3")),
             QStringList{QStringLiteral("L2|2|") + number});
    QCOMPARE(operations.text(QStringLiteral("P_PART_NUMBER")), QStringLiteral("NEW-1"));
    // The tool list now shows only the new operation's single row.
    QCOMPARE(DataModule1->ToolTable.recordCount(), 1);
    QCOMPARE(column(planConn(), QStringLiteral("select count(*) from Tools where S_ID is null or S_ID <> 1")),
             QStringList{"1"});
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryTransferTest::replaceCopiesEveryField()
{
    // 120 library fields: the key, t_machine, t_description, t_number and c1 .. c116.
    QString items, lib, values;
    for (int i = 1; i <= 116; ++i) {
        items += QStringLiteral("ALTER TABLE Tools ADD COLUMN c%1 TEXT;").arg(i);
        lib += QStringLiteral("ALTER TABLE librarytools ADD COLUMN c%1 TEXT;").arg(i);
        values += QStringLiteral(", c%1='v%1'").arg(i);
    }
    makeWorkspace({3, 4}, 2, items,
                  lib + QStringLiteral("UPDATE librarytools SET t_description='New'") + values
                      + QStringLiteral(" WHERE s_counter=2;"));
    startProgram();
    QCOMPARE(DataModule1->ToolQuery.fieldCount(), 120);
    selectItem(1);
    UI::clickButton(mainChild<QToolButton>("LibraryButton"));
    QVERIFY(UI::showActive(ToolLibrary));
    UI::clickCell(ToolLibrary->LibraryGrid, 1, QStringLiteral("t_description"));
    UI::clickButton(ToolLibrary->TeButton3);

    QString all = QStringLiteral("S_COUNTER || '|' || S_NUMBER || '|' || T_LINK || '|' || T_USE_LINK || '|' || "
                                 "T_NUMBER || '|' || T_DESCRIPTION");
    QString expected = QStringLiteral("2|4.0|2|1|L2|New");
    // The expected row keeps item b's key 2 and its number 4, takes L2's key as T_LINK, and takes
    // every other field from L2 up to c116.
    for (int i = 1; i <= 116; ++i) {
        all += QStringLiteral(" || '|' || c%1").arg(i);
        expected += QStringLiteral("|v%1").arg(i);
    }
    QCOMPARE(column(planConn(), QStringLiteral("select ") + all + QStringLiteral(" from Tools where S_COUNTER=2")),
             QStringList{expected});
    // Two rows remain, so Replace overwrote item b rather than adding a row.
    QCOMPARE(column(planConn(), QStringLiteral("select count(*) from Tools")), QStringList{"2"});
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryTransferTest::replaceAddsARowToAnEmptyList()
{
    makeWorkspace({}, 2);
    startProgram();
    UI::clickButton(mainChild<QToolButton>("LibraryButton"));
    QVERIFY(UI::showActive(ToolLibrary));
    UI::clickCell(ToolLibrary->LibraryGrid, 1, QStringLiteral("t_description"));
    UI::clickButton(ToolLibrary->TeButton3);
    // Numbered as any new tool row: the (missing) current number + 0.5.
    QCOMPARE(column(planConn(), QStringLiteral("select S_ID || '|' || S_NUMBER || '|' || T_LINK || '|' || "
                                               "T_USE_LINK || '|' || T_NUMBER from Tools")),
             QStringList{"1|0.5|2|1|L2"});
}

void LibraryTransferTest::replaceOnAnotherTabDoesNothing()
{
    makeWorkspace({3}, 2);
    startProgram();
    QTabBar *tabs = mainChild<QTabWidget>("MainPageControl")->tabBar();
    // Clicking the Fixtures tab's centre makes it current the way a user's click does.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(FixturesTab).center());
    QVERIFY(UI::showActive(ToolLibrary));
    UI::clickCell(ToolLibrary->LibraryGrid, 1, QStringLiteral("t_description"));
    UI::clickButton(ToolLibrary->TeButton3);
    // Tool row a is unchanged and its T_LINK is still null.
    QCOMPARE(column(planConn(), QStringLiteral("select T_NUMBER || '|' || ifnull(T_LINK, '') from Tools")),
             QStringList{"a|"});
    QVERIFY(program_->prompts.prompts().empty());
}

void LibraryTransferTest::jumpToLibraryRow_data()
{
    QTest::addColumn<QString>("link"); // the item's T_LINK
    QTest::addColumn<bool>("gageControl");
    QTest::addColumn<QString>("sql");     // the library list's statement afterwards
    QTest::addColumn<QString>("current"); // description of its current row

    // link is put into the SQL as it stands, so "NULL" gives a null T_LINK.
    QTest::newRow("matching row") << "3" << false << "select * from LibraryTools"
                                  << "Tool 3";
    // Without a match, the jump lands on the library's first row.
    QTest::newRow("no matching row") << "99" << false << "select * from LibraryTools"
                                     << "Tool 1";
    QTest::newRow("empty link") << "NULL" << false << "select * from LibraryTools"
                                << "Tool 1";
    QTest::newRow("gage control by Gage_ID") << "9" << true << "select * from GageMaster"
                                             << "Caliper";
}

void LibraryTransferTest::jumpToLibraryRow()
{
    QFETCH(QString, link);
    QFETCH(bool, gageControl);
    QFETCH(QString, sql);
    QFETCH(QString, current);

    const QString gages = program_->home() + QStringLiteral("gages.mdb");
    // The gage-control library is a separate database keyed by Gage_ID; link 9 is the Caliper row.
    TW::exec(gages,
             QStringLiteral("CREATE TABLE gagemaster(Gage_ID INTEGER PRIMARY KEY, t_machine TEXT, description TEXT);"
                            "INSERT INTO gagemaster VALUES(7, 'LATHE', 'Bore gage'), (9, 'LATHE', 'Caliper')"));
    // The same link goes to the tool row and to a new gage row, so either tab's item points at it.
    makeWorkspace({1}, 4,
                  QStringLiteral("UPDATE Tools SET T_LINK=%1;"
                                 "INSERT INTO Gages(S_ID, S_NUMBER, T_LINK) VALUES(1, 0, %1);")
                      .arg(link));
    startProgram(gageControl ? QStringLiteral("UseGageControl=1\nGageControlDatabase=%1\n").arg(gages) : QString());
    const int tab = gageControl ? GagesTab : ToolsTab;
    TLibraryWindow *window = gageControl ? static_cast<TLibraryWindow *>(GageLibrary) : ToolLibrary;
    QTabBar *tabs = mainChild<QTabWidget>("MainPageControl")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    // The library is narrowed and sorted first: the jump drops both.
    QVERIFY(UI::showActive(window));
    QVERIFY(UI::chooseInPopup(window->TeComboBox2, QStringLiteral("GRINDER")));
    window->close();

    // The tab's grid is TabGrid<tab+1>: TabGrid5 for Tools, TabGrid7 for Gages.
    DBGrid *grid = mainChild<DBGrid>(QStringLiteral("TabGrid%1").arg(tab + 1).toLatin1().constData());
    const QModelIndex cell = grid->model()->index(0, 0);
    const QPoint at = grid->visualRect(cell).center();
    // Right-clicking the first cell opens GridPopup, and the entry reached with one Down arrow is
    // taken with Return.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    QTRY_VERIFY(mainChild<QMenu>("GridPopup")->isVisible());
    QTest::keyClick(mainChild<QMenu>("GridPopup"), Qt::Key_Down);
    QTest::keyClick(mainChild<QMenu>("GridPopup"), Qt::Key_Return);

    QTRY_VERIFY(window->isVisible());
    Dataset *list = window->libraryDataset();
    // The list is back on its unfiltered statement, yet the machine combo box still shows GRINDER.
    QCOMPARE(list->sql(), sql);
    QCOMPARE(list->text(gageControl ? QStringLiteral("description") : QStringLiteral("t_description")), current);
    QCOMPARE(window->TeComboBox2->currentText(), QStringLiteral("GRINDER"));
    // The library grid's current row follows the dataset to the row it jumped to.
    QCOMPARE(window->LibraryGrid->currentIndex().row(), list->position());
    QVERIFY(program_->prompts.prompts().empty());
}

QTEST_MAIN(LibraryTransferTest)
#include "tst_librarytransfer.moc"
