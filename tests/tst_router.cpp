/*
 * Tests the router window at three levels. The numbering functions of RouterLinks run directly on
 * a temporary plan database, without the program. The pure geometry of routerLayout and
 * clampRouterSplit is checked with fixed numbers. The full program, started by runStartup over a
 * fresh workspace, is driven through UiDriver clicks and key presses. Each test gets its own
 * TestProgram fixture in init, builds the workspace in start before touching any window, and
 * answers modal prompts from the fixture's queue, which must be filled before the command that
 * asks. Results are read back with SQL through the program's own connection and from what the
 * grids display.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "reports/engine/preview.h"
#include "reports/previewreport.h"
#include "reports/printreport.h"
#include "reports/reportrun.h"
#include "router/copyprogram.h"
#include "router/router.h"
#include "router/routerlinks.h"
#include "shell/busycursor.h"
#include "shell/prompter.h"
#include "shell/splitterbar.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cmath>

namespace TW = TestWorkspace;
namespace UI = UiDriver;
using Button = Prompter::Button;

namespace {

// Turns each "-" into the SQL literal NULL and keeps every other value as written, so {"1","-"}
// gives "1,NULL"; linkRows passes a single value at a time.
QString seqValues(const QStringList &values)
{
    QStringList out;
    for (const QString &v : values)
        out << (v == QLatin1String("-") ? QStringLiteral("NULL") : v);
    return out.join(QLatin1Char(','));
}

// Links of router 1, from seqs ("1,2,-") with operations 1, 2, 3 ... unless ops
// names them ("1,2,1").
QString linkRows(const QString &seqs, const QString &ops = {}, int router = 1)
{
    // Example: linkRows("1,-") gives "INSERT INTO RouterOpLink(Router_ID, P_ID, SeqOrder) VALUES
    // (1, 1, 1),(1, 2, NULL);".
    const QStringList s = seqs.split(QLatin1Char(','));
    // When ops is given it must name at least as many operations as seqs has values, because o[i]
    // is read for every seq without a bounds check.
    const QStringList o = ops.isEmpty() ? QStringList() : ops.split(QLatin1Char(','));
    QStringList rows;
    for (int i = 0; i < s.size(); ++i)
        rows << QStringLiteral("(%1, %2, %3)")
                    .arg(router)
                    .arg(o.isEmpty() ? QString::number(i + 1) : o[i])
                    .arg(seqValues({s[i]}));
    return QStringLiteral("INSERT INTO RouterOpLink(Router_ID, P_ID, SeqOrder) VALUES ") + rows.join(QLatin1Char(','))
           + QLatin1Char(';');
}

QString seqsOf(SqlConnection &c, int router = 1)
{
    // Ordering by OpLink_ID lists the seqs in the order the links were inserted, so the expected
    // strings in the tests read link by link, with added links last.
    Statement st =
        c.prepareFresh(QStringLiteral("SELECT SeqOrder FROM RouterOpLink WHERE Router_ID=? ORDER BY OpLink_ID"));
    st.bind(1, router);
    QStringList out;
    while (st.next())
        out << (st.columnIsNull(0) ? QStringLiteral("-") : QString::number(st.columnDouble(0), 'g', 15));
    return out.join(QLatin1Char(','));
}

qint64 count(const QString &sql)
{
    // Uses the running program's own connection, so the count sees rows the program has just
    // written through its datasets.
    return DataModule1->ADOConnection1.scalar(sql).toLongLong();
}

QStringList shown(const DBGrid *grid, const QString &field)
{
    // Reads the display text of the grid's model, row by row, in the column that UiDriver maps to
    // the field, so the result is what the user sees rather than what is stored.
    QStringList out;
    const int column = UI::columnOf(grid, field);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, column).data().toString();
    return out;
}

// Runs fn once the delete-all loop lets window messages run.
void whileDeletingAll(std::function<void()> fn)
{
    // Each zero timer fires only when an event loop runs, which during a delete-all happens inside
    // its own message pumping; until the progress dialog exists the lambda reschedules itself, and
    // using Router as the context drops the timer if the window is destroyed.
    QTimer::singleShot(0, Router, [fn] {
        if (Router->findChild<QProgressDialog *>(QStringLiteral("DeleteAllProgress")))
            fn();
        else
            whileDeletingAll(fn);
    });
}

} // namespace

// The router window: its numbering logic on a real database, and the window driven as
// the user drives it (buttons clicked, rows clicked, lists chosen through their popups).
class RouterTest : public QObject {
    Q_OBJECT

private slots:
    // Flags::StopRequest is global and deleteAllStops leaves it set, so every test starts with it
    // cleared.
    void init();
    // Destroying the fixture ends the program's windows and workspace before the next test builds
    // its own.
    void cleanup();

    void numbering_data();
    void numbering();
    void moreThan201Links();
    void layout_data();
    void layout();

    void createdWithLayouts();
    void routerButtonOpensWindow();
    void buttons_data();
    void buttons();
    void operationEditShowsInMainWindow();
    void deleteRecord_data();
    void deleteRecord();
    void commandUnderBusyCursor();
    void deleteAllStops_data();
    void deleteAllStops();
    void filterParts_data();
    void filterParts();
    void storedQueryList();
    void insertNewRouter();
    void duplicateRouter();
    void seqShownToItsPrecision();
    void previewRouterPreselects();
    void printAndPreview_data();
    void printAndPreview();
    void splitterKeepsBothGrids();

private:
    // home() ends with a separator, since every path here is formed by appending a file name to it
    // directly.
    QString home() const { return program_->home(); }
    QString plan() const { return home() + QStringLiteral("Verodan.mdb"); }
    // Six operations with one row in every item table; routers R1 (id 1) .. R3.
    void start(const QString &planSql = {}, const QString &settingsSql = {}, const QString &ini = {});
    void clickRouterButton(QAbstractButton *button) { UI::clickButton(button); }
    // Makes the operation of grid row current in the router's operations grid.
    void selectItemRow(int row);

    // Owns the program's workspace for one test and records the prompts it was asked and the
    // commands it launched; init recreates it and cleanup releases it.
    std::unique_ptr<TestProgram> program_;
};

void RouterTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
    Flags::StopRequest = false;
}

void RouterTest::cleanup()
{
    program_.reset();
}

void RouterTest::start(const QString &planSql, const QString &settingsSql, const QString &ini)
{
    // The workspace and its six operations must exist before runStartup, which opens the databases
    // and creates MainForm and Router.
    TW::create(home(), TW::All);
    TW::addOperations(plan(), 6, 1);
    // planSql runs after the three router headings are inserted, so link rows may refer to routers
    // 1, 2 and 3; S3 is the only number not starting with R, which the filter tests rely on.
    TW::exec(plan(), QStringLiteral("INSERT INTO routerheading(router_id, routernumber, partnumber, customer, "
                                    "router_date) VALUES (1, 'R1', 'PN-A', 'ACME', '2024-03-01 00:00:00'), "
                                    "(2, 'R2', 'PN-B', 'O''BRIEN', '2024-03-02 14:30:00'), "
                                    "(3, 'S3', 'PN-C', 'ACME', '2024-03-03 00:00:00');")
                         + planSql);
    // settings.mdb is touched only when a test brings rows for it, for example grid layouts or
    // report packages.
    if (!settingsSql.isEmpty())
        TW::exec(home() + QStringLiteral("settings.mdb"), settingsSql);
    // Every ini line a test passes lands in the [Tarnel] section.
    TW::writeIni(home(), QStringLiteral("[Tarnel]\n") + ini);
    QVERIFY(runStartup());
    QVERIFY(MainForm && Router);
    // Prompts raised during startup are cleared, so the checks that no prompt appeared cover only
    // the test's own actions.
    program_->prompts.clear();
}

void RouterTest::selectItemRow(int row)
{
    // The comparison after the click proves the dataset cursor followed the grid, which the button
    // commands act on.
    UI::clickCell(Router->RouterItemsGrid, row, QStringLiteral("P_PART_NUMBER"));
    QCOMPARE(DataModule1->RouterItemsQuery.position(), row);
}

// ---------------------------------------------------------------------------
// Numbering, on the links of one router (link ids follow the seqs given)

void RouterTest::numbering_data()
{
    QTest::addColumn<QString>("seqs");
    QTest::addColumn<QString>("ops");      // operation of each link; 1, 2, 3 ... when empty
    QTest::addColumn<QString>("command");  // up, down, add, add twice, renumber
    QTest::addColumn<int>("selected");     // operation acted on (0: none)
    QTest::addColumn<QString>("expected"); // seqs by link id, added links last

    // Both adds after operation 3 get the same seq 3.1: the second add does not move past the
    // first one.
    QTest::newRow("add after 3, twice") << "1,2,3,4"
                                        << ""
                                        << "add twice" << 3 << "1,2,3,4,3.1,3.1";
    QTest::newRow("add with nothing selected") << "1,2"
                                               << ""
                                               << "add" << 0 << "1,2,0.1";
    // The expected seqs show that an unnumbered link or one numbered 0 makes the router numbered
    // first: the two NULL links take 1 and 2, the 0 link becomes 3, and the new link follows
    // operation 2 at 3.1.
    QTest::newRow("add after a link numbered 0") << "-,0,-"
                                                 << ""
                                                 << "add" << 2 << "1,3,2,3.1";
    // The fraction is numbered away first (1,2,3,4), then operation 4 at 4 swaps with the link at
    // 3, giving 1,2,4,3.
    QTest::newRow("up 1,2,3.1,4 with 4") << "1,2,3.1,4"
                                         << ""
                                         << "up" << 4 << "1,2,4,3";
    QTest::newRow("up in order") << "1,2,3"
                                 << ""
                                 << "up" << 2 << "2,1,3";
    // The gap is closed before the move: 1,2,5 becomes 1,2,3, then operation 3 moves up to 2.
    QTest::newRow("up after a gap") << "1,2,5"
                                    << ""
                                    << "up" << 3 << "1,3,2";
    QTest::newRow("first up numbered 1") << "1,2,3"
                                         << ""
                                         << "up" << 1 << "1,2,3";
    // The first link cannot move up, but its 0 still makes the router renumbered to 1,2,3.
    QTest::newRow("first up numbered 0") << "0,2,3"
                                         << ""
                                         << "up" << 1 << "1,2,3";
    QTest::newRow("last down numbered 3") << "1,2,3"
                                          << ""
                                          << "down" << 3 << "1,2,3";
    QTest::newRow("last down numbered 0") << "-,-,0"
                                          << ""
                                          << "down" << 3 << "1,2,3";
    QTest::newRow("down in order") << "1,2,3,4"
                                   << ""
                                   << "down" << 2 << "1,3,2,4";
    // Renumbering turns 1,2,2.1,3 into 1,2,3,4; operation 2 then trades places with the link that
    // was at 2.1.
    QTest::newRow("down before a fraction") << "1,2,2.1,3"
                                            << ""
                                            << "down" << 2 << "1,3,2,4";
    // A copied router has no seqs at all; they are numbered 1..4 in link order before the move
    // swaps operations 2 and 3.
    QTest::newRow("copied router, up on the third") << "-,-,-,-"
                                                    << ""
                                                    << "up" << 3 << "1,3,2,4";
    QTest::newRow("copied router, down on the second") << "-,-,-,-"
                                                       << ""
                                                       << "down" << 2 << "1,3,2,4";
    QTest::newRow("copied router, first up") << "-,-,-"
                                             << ""
                                             << "up" << 1 << "1,2,3";
    QTest::newRow("copied router, last down") << "-,-,-"
                                              << ""
                                              << "down" << 3 << "1,2,3";
    // Operation 5 is linked twice; only its first link (seq 1) moves down, swapping with operation
    // 6.
    QTest::newRow("twice on the router: its first link") << "1,2,3"
                                                         << "5,6,5"
                                                         << "down" << 5 << "2,1,3";
    // An operation with no link on the router leaves every seq as it was.
    QTest::newRow("operation not on the router") << "1,2,3"
                                                 << ""
                                                 << "up" << 6 << "1,2,3";
    // NULL sorts first, then 0.5, then the two 7s in link order, giving 1,2,3,4.
    QTest::newRow("renumber") << "-,0.5,7,7"
                              << ""
                              << "renumber" << 0 << "1,2,3,4";
}

void RouterTest::numbering()
{
    QFETCH(QString, seqs);
    QFETCH(QString, ops);
    QFETCH(QString, command);
    QFETCH(int, selected);
    QFETCH(QString, expected);

    // Every row gets a fresh plan in its own temporary folder, so the links given are the only
    // ones on router 1.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Verodan.mdb"));
    TW::createPlan(file);
    TW::exec(file, linkRows(seqs, ops));
    SqlConnection c;
    c.open(file);
    namespace RL = RouterLinks;
    if (command == QLatin1String("up") || command == QLatin1String("down"))
        RL::moveOperation(c, 1, selected, command == QLatin1String("up") ? RL::Direction::Up : RL::Direction::Down);
    else if (command.startsWith(QLatin1String("add")))
        for (int n = command == QLatin1String("add twice") ? 2 : 1; n > 0; --n)
            RL::addOperation(c, 1, selected, 9);
    else
        RL::renumberRouter(c, 1);
    // Every command leaves the router with the seqs shown, so one comparison covers both the
    // renumbering and the move.
    QCOMPARE(seqsOf(c), expected);
}

void RouterTest::moreThan201Links()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Verodan.mdb"));
    TW::createPlan(file);
    QStringList seqs, expected;
    for (int i = 1; i <= 250; ++i) {
        // Seqs run 1.5, 3.5, ..., 499.5, so none is an integer and every one of the 250 links must
        // be renumbered before operation 250 moves up.
        seqs << QString::number(i * 2 - 0.5);
        expected << QString::number(i);
    }
    TW::exec(file, linkRows(seqs.join(QLatin1Char(','))));
    SqlConnection c;
    c.open(file);
    RouterLinks::moveOperation(c, 1, 250, RouterLinks::Direction::Up);
    // After renumbering to 1..250, operation 250 swaps with operation 249, so only the last two
    // positions differ from the plain count.
    expected[248] = QStringLiteral("250");
    expected[249] = QStringLiteral("249");
    QCOMPARE(seqsOf(c), expected.join(QLatin1Char(',')));
}

void RouterTest::layout_data()
{
    QTest::addColumn<int>("split");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("expectedSplit");

    // Top panel ends at 60, bottom panel 40 high, splitter 12.
    QTest::newRow("first pass: 80 below the panel") << 0 << 348 << 140;
    QTest::newRow("a split in range stays") << 170 << 348 << 170;
    QTest::newRow("too low: 100 above the bottom panel") << 300 << 348 << 208;
    // With height 250, the first pass would give 140, but the limit of 100 above the bottom panel
    // is 250 - 40 - 100 = 110, which wins.
    QTest::newRow("window too small: the lower limit wins") << 0 << 250 << 110;
}

void RouterTest::layout()
{
    QFETCH(int, split);
    QFETCH(int, height);
    QFETCH(int, expectedSplit);
    // The fields are split, panel bottom 60, window height, bottom panel height 40, width 508 and
    // splitter height 12, the same 508 by 348 window that splitterKeepsBothGrids uses.
    const RouterLayoutInput in{split, 60, height, 40, 508, 12};
    const RouterLayout r = routerLayout(in);
    QCOMPARE(r.split, expectedSplit);
    QCOMPARE(r.routerGridTop, 60);
    QCOMPARE(r.routerGridHeight, qMax(0, expectedSplit - 60));
    QCOMPARE(r.splitterTop, expectedSplit);
    QCOMPARE(r.itemsGridTop, expectedSplit + 12);
    // For height 348 and split 140, the items grid starts at 152 and is 348 - 40 - 140 - 12 = 156
    // high; the heights never go below 0.
    QCOMPARE(r.itemsGridHeight, qMax(0, height - 40 - expectedSplit - 12));
    // A drag keeps 40 pixels for each grid.
    QCOMPARE(clampRouterSplit(0, in), 100);
    // Dragging to 0 stops at 60 + 40 = 100; dragging to 10000 stops at 348 - 40 - 12 - 40 = 256,
    // or 158 for height 250, never below 100.
    QCOMPARE(clampRouterSplit(10000, in), qMax(100, height - 40 - 12 - 40));
}

// ---------------------------------------------------------------------------
// The window

void RouterTest::createdWithLayouts()
{
    // Of the four RouterGrid rows, the hidden one and the one naming nosuchfield are both left
    // out, leaving two columns, with no prompt about the unknown field.
    start(linkRows(QStringLiteral("2,1"), QStringLiteral("3,1")),
          QStringLiteral("INSERT INTO RouterGrid(show, \"order\", width, heading, field, read_only) VALUES "
                         "(1, 1, 80, 'Router', 'routernumber', 0), (1, 2, 60, 'Date', 'router_date', 1), "
                         "(0, 3, 60, 'Hidden', 'partnumber', 0), (1, 4, 60, 'Gone', 'nosuchfield', 0);"
                         "INSERT INTO RouterItemsGrid(show, \"order\", width, heading, field, read_only) VALUES "
                         "(1, 1, 40, 'Seq', 'SeqOrder', 0), (1, 2, 100, 'Part', 'P_PART_NUMBER', 1);"));
    QCOMPARE(Router->windowTitle(), QStringLiteral("Router"));
    QVERIFY(!(Router->windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(Router->RouterGrid->columns().size(), 2);
    QCOMPARE(Router->RouterGrid->columns()[0].title, QStringLiteral("Router"));
    QCOMPARE(Router->RouterGrid->columns()[1].readOnly, true);
    QCOMPARE(Router->RouterItemsGrid->columns().size(), 2);
    QVERIFY(Router->RouterItemsGrid->columns()[1].pickList.isEmpty());
    // The router list's fields, sorted, none chosen.
    QCOMPARE(Router->PartSortCombo->itemText(0), QStringLiteral("customer"));
    QCOMPARE(Router->PartSortCombo->currentIndex(), -1);
    // The first router's operations, in SeqOrder order.
    QCOMPARE(shown(Router->RouterItemsGrid, QStringLiteral("P_PART_NUMBER")), (QStringList{"PN-0001", "PN-0003"}));
    QVERIFY(program_->prompts.prompts().empty());
}

void RouterTest::routerButtonOpensWindow()
{
    start();
    // Startup creates the Router window but leaves it hidden until the main window's button opens
    // it.
    QVERIFY(!Router->isVisible());
    UI::clickButton(mainChild<QToolButton>("TeSpeedButton3"));
    QVERIFY(Router->isVisible());
    QVERIFY(Router->width() >= 300 && Router->height() >= 250);
}

void RouterTest::buttons_data()
{
    QTest::addColumn<QString>("seqs");      // links of R1 to operations 1, 2, 3 ...
    QTest::addColumn<int>("row");           // operations grid row clicked first
    QTest::addColumn<QString>("button");    // objectName
    QTest::addColumn<QString>("expected");  // seqs by link id
    QTest::addColumn<QStringList>("shown"); // operations grid afterwards
    QTest::addColumn<QString>("current");   // its current operation

    // Grid row 3 holds operation 4 (seq 4), which moves above the link at 3.1 once the router is
    // renumbered.
    QTest::newRow("Move Up") << "1,2,3.1,4" << 3 << "MoveUp"
                             << "1,2,4,3" << QStringList{"PN-0001", "PN-0002", "PN-0004", "PN-0003"} << "PN-0004";
    QTest::newRow("Move Down") << "1,2,3" << 0 << "MoveDown"
                               << "2,1,3" << QStringList{"PN-0002", "PN-0001", "PN-0003"} << "PN-0001";
    QTest::newRow("Move Up on the first") << "1,2" << 0 << "MoveUp"
                                          << "1,2" << QStringList{"PN-0001", "PN-0002"} << "PN-0001";
    // Operation 6 is the main window's current operation.
    QTest::newRow("Add Operation after 2")
        << "1,2,3" << 1 << "TeSpeedButton1"
        << "1,2,3,2.1" << QStringList{"PN-0001", "PN-0002", "PN-0006", "PN-0003"} << "PN-0006";
}

void RouterTest::buttons()
{
    QFETCH(QString, seqs);
    QFETCH(int, row);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    QFETCH(QStringList, shown);
    QFETCH(QString, current);

    start(linkRows(seqs));
    QVERIFY(UI::showActive(MainForm));
    // Row 5 of the main list is operation 6, the operation that the Add Operation row links into
    // the router.
    UI::clickCell(mainChild<DBGrid>("Grid1"), 5, QStringLiteral("P_PART_NUMBER"));
    QCOMPARE(DataModule1->ProgQuery.text(QStringLiteral("P_PART_NUMBER")), QStringLiteral("PN-0006"));
    QVERIFY(UI::showActive(Router));
    selectItemRow(row);
    UI::clickButton(Router->findChild<QToolButton *>(button));

    QCOMPARE(seqsOf(DataModule1->ADOConnection1), expected);
    // The leading :: reaches the helper, which the fetched QStringList named shown hides in this
    // function.
    QCOMPARE(::shown(Router->RouterItemsGrid, QStringLiteral("P_PART_NUMBER")), shown);
    QCOMPARE(DataModule1->RouterItemsQuery.text(QStringLiteral("P_PART_NUMBER")), current);
    QVERIFY(program_->prompts.prompts().empty());
}

// An operation edited in the router's operations grid shows at once in the main
// window's operation list, in its place, the list not read again.
void RouterTest::operationEditShowsInMainWindow()
{
    // The main list is left on row 4, away from the edited operation, so the test can see that its
    // position is kept while row 1 changes.
    start(linkRows(QStringLiteral("1,2,3")));
    QVERIFY(UI::showActive(MainForm));
    DBGrid *list = mainChild<DBGrid>("Grid1");
    UI::clickCell(list, 4, QStringLiteral("P_PART_NUMBER"));
    const QStringList before = ::shown(list, QStringLiteral("P_PART_NUMBER"));
    QCOMPARE(before.mid(0, 3), (QStringList{"PN-0001", "PN-0002", "PN-0003"}));
    QVERIFY(UI::showActive(Router));
    // Items row 1 is operation 2, because links 1,2,3 keep the operations in order.
    QVERIFY(UI::typeIntoCell(Router->RouterItemsGrid, 1, QStringLiteral("P_PART_NUMBER"), QStringLiteral("ZZ-2")));
    selectItemRow(0); // leaving the row stores it

    QCOMPARE(count(QStringLiteral("select count(*) from programs where P_ID=2 and P_PART_NUMBER='ZZ-2'")), 1);
    QStringList after = before;
    after[1] = QStringLiteral("ZZ-2");
    QCOMPARE(::shown(list, QStringLiteral("P_PART_NUMBER")), after);
    QCOMPARE(DataModule1->ProgQuery.textAt(1, DataModule1->ProgQuery.fieldIndex(QStringLiteral("P_PART_NUMBER"))),
             QStringLiteral("ZZ-2"));
    // The edited row is updated in place: the main dataset and the grid both stay on row 4.
    QCOMPARE(DataModule1->ProgQuery.position(), 4);
    QCOMPARE(list->currentIndex().row(), 4);
    QVERIFY(program_->prompts.prompts().empty());
}

void RouterTest::deleteRecord_data()
{
    QTest::addColumn<QString>("grid");    // the grid clicked before Delete
    QTest::addColumn<QString>("keyword"); // TeEdit2
    QTest::addColumn<bool>("ctrlDelete"); // Ctrl+Delete in the grid instead of the button
    QTest::addColumn<int>("answer");      // Button
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("routers");    // router numbers left
    QTest::addColumn<QString>("operations"); // P_IDs left
    QTest::addColumn<QString>("links");      // Router_ID:P_ID left
    QTest::addColumn<int>("items");          // item rows left in every table

    const QString one = QStringLiteral("Delete this Router and All its Operations?");
    const QString all = QStringLiteral(
        "Did you make a mistake?\nDo you want to Delete ALL these Routers and All its Operations from programs");
    // Starting links: R1 to operations 1 and 2, R2 to 3, S3 to 1 and 4.
    const QString everything = QStringLiteral("1:1,1:2,2:3,3:1,3:4");
    // Deleting one router removes only its links; all six operations and their item rows stay.
    QTest::newRow("router") << "RouterGrid"
                            << "" << false << int(Button::Ok) << one << "R2,S3"
                            << "1,2,3,4,5,6"
                            << "2:3,3:1,3:4" << 6;
    QTest::newRow("router by Ctrl+Delete") << "RouterGrid"
                                           << "" << true << int(Button::Ok) << one << "R2,S3"
                                           << "1,2,3,4,5,6"
                                           << "2:3,3:1,3:4" << 6;
    QTest::newRow("router, Cancel") << "RouterGrid"
                                    << "" << false << int(Button::Cancel) << one << "R1,R2,S3"
                                    << "1,2,3,4,5,6" << everything << 6;
    // The keyword must be typed in upper case; "deleteall" falls back to deleting the one router.
    QTest::newRow("keyword in another case") << "RouterGrid"
                                             << "deleteall" << false << int(Button::Ok) << one << "R2,S3"
                                             << "1,2,3,4,5,6"
                                             << "2:3,3:1,3:4" << 6;
    // The list shows R1 and R2 only: S3 stays, without its link to operation 1.
    QTest::newRow("DELETEALL") << "RouterGrid"
                               << "DELETEALL" << false << int(Button::Ok) << all << "S3"
                               << "4,5,6"
                               << "3:4" << 3;
    QTest::newRow("DELETEALL, Cancel") << "RouterGrid"
                                       << "DELETEALL" << false << int(Button::Cancel) << all << "R1,R2,S3"
                                       << "1,2,3,4,5,6" << everything << 6;
    // Row 0 of R1's operations is operation 1 at seq 1, so only link 1:1 is removed and no
    // operation goes.
    QTest::newRow("router operation") << "RouterItemsGrid"
                                      << "DELETEALL" << false << int(Button::Ok) << "Delete this Router Operation?"
                                      << "R1,R2,S3"
                                      << "1,2,3,4,5,6"
                                      << "1:2,2:3,3:1,3:4" << 6;
    QTest::newRow("router operation by Ctrl+Delete") << "RouterItemsGrid"
                                                     << "" << true << int(Button::Ok) << "Delete this Router Operation?"
                                                     << "R1,R2,S3"
                                                     << "1,2,3,4,5,6"
                                                     << "1:2,2:3,3:1,3:4" << 6;
    QTest::newRow("router operation, Cancel") << "RouterItemsGrid"
                                              << "" << false << int(Button::Cancel) << "Delete this Router Operation?"
                                              << "R1,R2,S3"
                                              << "1,2,3,4,5,6" << everything << 6;
}

void RouterTest::deleteRecord()
{
    QFETCH(QString, grid);
    QFETCH(QString, keyword);
    QFETCH(bool, ctrlDelete);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, routers);
    QFETCH(QString, operations);
    QFETCH(QString, links);
    QFETCH(int, items);

    start(linkRows(QStringLiteral("1,2"), QStringLiteral("1,2"), 1)
          + linkRows(QStringLiteral("1"), QStringLiteral("3"), 2)
          + linkRows(QStringLiteral("1,2"), QStringLiteral("1,4"), 3));
    // The setup below lists only R1 and R2, so a delete-all can be seen to leave S3.
    QVERIFY(UI::showActive(Router));
    // Only R1 and R2 are listed.
    UI::chooseInPopup(Router->PartSortCombo, QStringLiteral("routernumber"));
    QTest::keyClicks(Router->PartFilterEdit, QStringLiteral("R"));
    UI::clickButton(Router->TeSpeedButton6);
    QCOMPARE(DataModule1->RouterQuery.recordCount(), 2);
    QTest::keyClicks(Router->TeEdit2, keyword);
    auto *target = Router->findChild<DBGrid *>(grid);
    // Clicking row 1 then row 0 makes row 0 current through a real row change in the chosen grid.
    UI::clickCell(target, 1,
                  grid == QLatin1String("RouterGrid") ? QStringLiteral("routernumber")
                                                      : QStringLiteral("P_PART_NUMBER"));
    UI::clickCell(target, 0,
                  grid == QLatin1String("RouterGrid") ? QStringLiteral("routernumber")
                                                      : QStringLiteral("P_PART_NUMBER"));
    // The answer is queued before the command, because the prompt is modal and reads it while the
    // command runs.
    program_->prompts.push(Button(answer));
    if (ctrlDelete)
        QTest::keyClick(target->cellEditor() ? target->cellEditor() : target, Qt::Key_Delete, Qt::ControlModifier);
    else
        UI::clickButton(Router->TeSpeedButton2);

    QCOMPARE(program_->prompts.texts(), QStringList{question});
    QStringList left;
    Statement st = DataModule1->ADOConnection1.prepareFresh(
        QStringLiteral("SELECT routernumber FROM routerheading ORDER BY routernumber"));
    while (st.next())
        left << st.columnText(0);
    QCOMPARE(left.join(QLatin1Char(',')), routers);
    left.clear();
    st = DataModule1->ADOConnection1.prepareFresh(QStringLiteral("SELECT P_ID FROM programs ORDER BY P_ID"));
    while (st.next())
        left << st.columnText(0);
    QCOMPARE(left.join(QLatin1Char(',')), operations);
    left.clear();
    st = DataModule1->ADOConnection1.prepareFresh(
        QStringLiteral("SELECT Router_ID || ':' || P_ID FROM RouterOpLink ORDER BY Router_ID, P_ID"));
    while (st.next())
        left << st.columnText(0);
    QCOMPARE(left.join(QLatin1Char(',')), links);
    // Each of the seven item tables starts with one row per operation, six in all, so a table's
    // count equals the number of operations left.
    for (const char *table : {"Tools", "Process", "Setup", "Control", "Inspection", "Fixtures", "Gages"})
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), qint64(items));
    // The windows show what is left.
    QCOMPARE(DataModule1->ProgQuery.recordCount(), operations.split(QLatin1Char(',')).size());
    // After the command the grid's cursor is back to the arrow and the Add button is enabled
    // again.
    QCOMPARE(Router->RouterGrid->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(Router->TeSpeedButton1->isEnabled());
}

void RouterTest::deleteAllStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Close") << "Close";
    QTest::newRow("Cancel of the progress window") << "Cancel";
}

void RouterTest::deleteAllStops()
{
    QFETCH(QString, how);
    // Each router links one operation: R1 to 1, R2 to 2, S3 to 3.
    start(linkRows(QStringLiteral("1"), QStringLiteral("1"), 1) + linkRows(QStringLiteral("1"), QStringLiteral("2"), 2)
          + linkRows(QStringLiteral("1"), QStringLiteral("3"), 3));
    QVERIFY(UI::showActive(Router));
    QTest::keyClicks(Router->TeEdit2, QStringLiteral("DELETEALL"));
    UI::clickCell(Router->RouterGrid, 0, QStringLiteral("routernumber"));
    program_->prompts.push(Button::Ok);
    // The user stops the loop once its first router is done.
    whileDeletingAll([how] {
        if (how == QLatin1String("Close")) {
            UI::clickButton(Router->TeButton1);
            return;
        }
        auto *progress = Router->findChild<QProgressDialog *>(QStringLiteral("DeleteAllProgress"));
        QVERIFY(progress);
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        UI::clickButton(cancel);
    });
    UI::clickButton(Router->TeSpeedButton2);

    // Both ways of stopping set the global stop flag, and init clears it for the next test.
    QVERIFY(Flags::StopRequest);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM routerheading")), qint64(2));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM programs")), qint64(5));
    // The first router finished before the stop: operation 1 and its Tools row are gone and two
    // links remain.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM programs WHERE P_ID=1")), qint64(0));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Tools WHERE S_ID=1")), qint64(0));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RouterOpLink")), qint64(2));
    QCOMPARE(DataModule1->RouterQuery.recordCount(), 2);
}

void RouterTest::filterParts_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("filter"); // "" for no filter
    QTest::addColumn<QString>("shown");  // router numbers (S3 alone: the filter before stays)
    QTest::addColumn<QString>("error");  // part of the message shown

    QTest::newRow("text column") << "routernumber"
                                 << "R"
                                 << "routernumber like 'R%'"
                                 << "R1,R2"
                                 << "";
    QTest::newRow("text column, quote") << "customer"
                                        << "o'b"
                                        << "customer like 'o''b%'"
                                        << "R2"
                                        << "";
    QTest::newRow("number column") << "router_id"
                                   << "3"
                                   << "router_id = 3"
                                   << "S3"
                                   << "";
    // Text that is not a number gives a message, and the earlier filter on S stays, so only S3 is
    // listed.
    QTest::newRow("number column, ABC") << "router_id"
                                        << "ABC"
                                        << ""
                                        << "S3"
                                        << "expected a value, found 'ABC'";
    // A date alone matches the whole day; with a time, that moment.
    QTest::newRow("date column") << "router_date"
                                 << "2024-03-02"
                                 << "router_date >= '2024-03-02' and router_date < '2024-03-03'"
                                 << "R2"
                                 << "";
    // The text is read as month/day/year, giving the same whole-day range as 2024-03-02.
    QTest::newRow("date column, other spelling") << "router_date"
                                                 << "3/2/2024"
                                                 << "router_date >= '2024-03-02' and router_date < '2024-03-03'"
                                                 << "R2"
                                                 << "";
    QTest::newRow("date and time") << "router_date"
                                   << "2024-03-02 14:30"
                                   << "router_date = '2024-03-02 14:30'"
                                   << "R2"
                                   << "";
    // No router has that exact moment, so the list is empty.
    QTest::newRow("date and other time") << "router_date"
                                         << "2024-03-02 09:00"
                                         << "router_date = '2024-03-02 09:00'"
                                         << ""
                                         << "";
    // Text in brackets is used as the filter as written, without a column.
    QTest::newRow("bracket form") << ""
                                  << "[router_id>1]"
                                  << "router_id>1"
                                  << "R2,S3"
                                  << "";
    // After a chosen column, the bracket text is appended to the column name: [<3] becomes
    // router_id<3.
    QTest::newRow("bracket form after a column") << "router_id"
                                                 << "[<3]"
                                                 << "router_id<3"
                                                 << "R1,R2"
                                                 << "";
    QTest::newRow("[] switches the filter off") << "routernumber"
                                                << "[]"
                                                << ""
                                                << "R1,R2,S3"
                                                << "";
    QTest::newRow("empty text switches it off") << "routernumber"
                                                << ""
                                                << ""
                                                << "R1,R2,S3"
                                                << "";
    // Plain text with no column gives a message containing "not found", and the earlier filter
    // stays.
    QTest::newRow("no column chosen") << ""
                                      << "R"
                                      << ""
                                      << "S3"
                                      << "not found";
}

void RouterTest::filterParts()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, filter);
    QFETCH(QString, shown);
    QFETCH(QString, error);

    start();
    QVERIFY(UI::showActive(Router));
    // A filter already on: the new text replaces it, or switches it off.
    UI::chooseInPopup(Router->PartSortCombo, QStringLiteral("routernumber"));
    // The S filter shows only S3, so every row can check whether its new text replaced the filter
    // or left it.
    QTest::keyClicks(Router->PartFilterEdit, QStringLiteral("S"));
    UI::clickButton(Router->TeSpeedButton6);
    QCOMPARE(DataModule1->RouterQuery.recordCount(), 1);
    // The column choice is cleared before each row, so the no-column rows really run with none
    // chosen.
    Router->PartSortCombo->setCurrentIndex(-1);
    if (!column.isEmpty())
        QVERIFY(UI::chooseInPopup(Router->PartSortCombo, column));
    Router->PartFilterEdit->clear();
    QTest::keyClicks(Router->PartFilterEdit, text);
    UI::clickButton(Router->TeSpeedButton6);

    const Dataset &routers = DataModule1->RouterQuery;
    if (error.isEmpty()) {
        QVERIFY(program_->prompts.prompts().empty());
        QCOMPARE(routers.filtered(), !filter.isEmpty());
        if (!filter.isEmpty())
            QCOMPARE(routers.filter(), filter);
    } else {
        QCOMPARE(program_->prompts.texts().size(), 1);
        QVERIFY2(program_->prompts.texts().first().contains(error), qPrintable(program_->prompts.texts().first()));
        // On an error the dataset still holds the filter set at the start of the test.
        QCOMPARE(routers.filter(), QStringLiteral("routernumber like 'S%'"));
    }
    QStringList numbers = ::shown(Router->RouterGrid, QStringLiteral("routernumber"));
    QCOMPARE(numbers.join(QLatin1Char(',')), shown);
}

void RouterTest::storedQueryList()
{
    // Router 3 links operation 2; the stored statement's [*1] is filled from TeEdit1.
    start(linkRows(QStringLiteral("1"), QStringLiteral("2"), 3),
          QStringLiteral("INSERT INTO SQLTable(SQL_ID, \"Group\", Title, SQLStatement) VALUES "
                         "(1, 97, 'Routers from', 'select * from routerheading where routernumber >= ''[*1]'' "
                         "order by routernumber desc');"));
    QVERIFY(UI::showActive(Router));
    QTest::keyClicks(Router->TeEdit1, QStringLiteral("R2"));
    // Group 97 rows are listed by title followed by their parameter marks, here "{1}".
    QVERIFY(UI::chooseInPopup(Router->SQLComboBox, QStringLiteral("Routers from {1}")));
    QCOMPARE(DataModule1->RouterQuery.sql(),
             QStringLiteral("select * from routerheading where routernumber >= 'R2' order by routernumber desc"));
    // Descending order makes S3 the first and current router, so the items grid switches to router
    // 3.
    QCOMPARE(shown(Router->RouterGrid, QStringLiteral("routernumber")), (QStringList{"S3", "R2"}));
    // The operations follow the router now current.
    QCOMPARE(DataModule1->RouterItemsQuery.sql(), RouterLinks::itemsStatement(3));
    QCOMPARE(shown(Router->RouterItemsGrid, QStringLiteral("P_PART_NUMBER")), QStringList{"PN-0002"});
    QVERIFY(program_->prompts.prompts().empty());
}

void RouterTest::insertNewRouter()
{
    start();
    QVERIFY(UI::showActive(Router));
    // The new row is inserted at the clicked row, so it is typed into at grid row 1.
    UI::clickCell(Router->RouterGrid, 1, QStringLiteral("routernumber"));
    UI::clickButton(Router->TeSpeedButton5);
    QCOMPARE(DataModule1->RouterQuery.state(), DatasetState::Insert);
    QVERIFY(UI::typeIntoCell(Router->RouterGrid, 1, QStringLiteral("routernumber"), QStringLiteral("R9")));
    // Leaving the row stores it.
    UI::clickCell(Router->RouterGrid, 0, QStringLiteral("routernumber"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM routerheading WHERE routernumber='R9'")), qint64(1));
    QVERIFY(program_->prompts.prompts().empty());
}

// Positions reckoned in single precision show as typed, not as 0.200000001490116;
// the stored value stays as it was reckoned.
void RouterTest::seqShownToItsPrecision()
{
    // One link at seq 0.1 on operation 1; main list row 1 makes operation 2 the one Add links.
    start(linkRows(QStringLiteral("0.1"), QStringLiteral("1")));
    QVERIFY(UI::showActive(MainForm));
    UI::clickCell(mainChild<DBGrid>("Grid1"), 1, QStringLiteral("P_PART_NUMBER"));
    QVERIFY(UI::showActive(Router));
    selectItemRow(0);
    UI::clickButton(Router->TeSpeedButton1);
    // The added link is stored as reckoned, 0.200000001490116, while the grid shows it as 0.2.
    QCOMPARE(seqsOf(DataModule1->ADOConnection1), QStringLiteral("0.1,0.200000001490116"));
    QCOMPARE(shown(Router->RouterItemsGrid, QStringLiteral("SeqOrder")), (QStringList{"0.1", "0.2"}));
    QVERIFY(program_->prompts.prompts().empty());
}

void RouterTest::duplicateRouter()
{
    start(linkRows(QStringLiteral("1,2"), QStringLiteral("1,2")));
    QVERIFY(UI::showActive(MainForm));
    // Main list row 4 makes operation 5 the one Add links into R1 before the copy.
    UI::clickCell(mainChild<DBGrid>("Grid1"), 4, QStringLiteral("P_PART_NUMBER"));
    QVERIFY(UI::showActive(Router));
    // A link added here is copied too.
    selectItemRow(1);
    UI::clickButton(Router->TeSpeedButton1);
    // The handler is registered before the copy button is clicked, since the copy window opens
    // modally and blocks until it is answered.
    whenModalShows<TCopyProgram>([](TCopyProgram *copy) {
        QCOMPARE(copy->windowTitle(), QStringLiteral("Copy Router"));
        QCOMPARE(copy->TeThemeLabel2->text(), QStringLiteral("R1"));
        copy->Edit1->setText(QStringLiteral("R1-copy"));
        UI::clickButton(copy->TeThemeButton1);
    });
    UI::clickButton(Router->TeSpeedButton9);
    const qint64 copy = count(QStringLiteral("SELECT router_id FROM routerheading WHERE routernumber='R1-copy'"));
    // The copy gets a new router id above the three existing routers, and its links carry no seqs.
    QVERIFY(copy > 3);
    QCOMPARE(seqsOf(DataModule1->ADOConnection1, int(copy)), QStringLiteral("-,-,-"));
    QCOMPARE(DataModule1->RouterQuery.text(QStringLiteral("routernumber")), QStringLiteral("R1-copy"));
    QCOMPARE(shown(Router->RouterItemsGrid, QStringLiteral("P_PART_NUMBER")),
             (QStringList{"PN-0001", "PN-0002", "PN-0005"}));
    // The first move numbers the copy in its order, then moves.
    selectItemRow(2);
    UI::clickButton(Router->MoveUp);
    // The first move numbers the copy 1,2,3 in link order, then swaps operations 2 and 5.
    QCOMPARE(seqsOf(DataModule1->ADOConnection1, int(copy)), QStringLiteral("1,3,2"));
}

void RouterTest::previewRouterPreselects()
{
    // DefaultRouterReport names the package "Floor Set", which the preview window should preselect
    // from the two listed.
    start({},
          QStringLiteral("INSERT INTO Reports(PACKAGE, REPORTS_MEMO) VALUES ('Day Set', 'A.qr2'), "
                         "('Floor Set', 'B.qr2');"),
          QStringLiteral("DefaultRouterReport=Floor Set\n"));
    QString caption, chosen, button;
    whenModalShows<TPreviewReport>([&](TPreviewReport *preview) {
        caption = preview->windowTitle();
        chosen = preview->TeComboBox1->currentText();
        button = preview->TeButton1->text();
        // Clicking TeButton2 inside the handler lets the modal window return after its state has
        // been read.
        UI::clickButton(preview->TeButton2);
    });
    QVERIFY(UI::showActive(Router));
    UI::clickButton(Router->TeSpeedButton7);
    QCOMPARE(caption, QStringLiteral("Preview Router"));
    // The ampersand of the button's shortcut is removed before comparing.
    QCOMPARE(button.remove(QLatin1Char('&')), QStringLiteral("Preview"));
    QCOMPARE(chosen, QStringLiteral("Floor Set"));
}

void RouterTest::printAndPreview_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("package"); // a package makes the report list, chosen in the window
    QTest::addColumn<int>("printed");
    QTest::addColumn<int>("previews");

    QTest::addColumn<QString>("routerReport"); // DefaultRouterReport; %1 is the program's folder

    const QString inSub = QStringLiteral("sub/RouterSheet.qr2");
    // As the settings window's file chooser puts it into the field.
    const QString fullName = QStringLiteral("%1sub/RouterSheet.qr2");
    QTest::newRow("Print Router, no list: the router report") << "TeSpeedButton4" << false << 1 << 0 << inSub;
    QTest::newRow("Print Router, no list: its full file name") << "TeSpeedButton4" << false << 1 << 0 << fullName;
    QTest::newRow("Print Router, chosen in the print window") << "TeSpeedButton4" << true << 1 << 0 << inSub;
    QTest::newRow("Preview Router, no list: the router report") << "TeSpeedButton7" << false << 0 << 1 << inSub;
    QTest::newRow("Preview Router, no list: its full file name") << "TeSpeedButton7" << false << 0 << 1 << fullName;
    QTest::newRow("Preview Router, chosen in the preview window") << "TeSpeedButton7" << true << 0 << 1 << inSub;
}

void RouterTest::printAndPreview()
{
    QFETCH(QString, button);
    QFETCH(bool, package);
    QFETCH(int, printed);
    QFETCH(int, previews);
    QFETCH(QString, routerReport);

    // The report list is the report folder's: without a package it stays empty, the
    // router report lying in a folder below it (Print Router reads the report folder,
    // Preview Router the program's folder).
    QTemporaryDir current;
    const QString oldCurrent = QDir::currentPath();
    // A temporary current folder keeps relative names from resolving against the test runner's own
    // folder.
    QDir::setCurrent(current.path());
    QList<report::RenderedDocument> documents;
    const ReportPrintSink oldSink =
        setReportPrintSink([&documents](report::RenderedDocument &&doc) { documents << std::move(doc); });
    // The guard restores the print sink and the current folder even when a QVERIFY returns early.
    const auto restore = qScopeGuard([&] {
        setReportPrintSink(oldSink);
        QDir::setCurrent(oldCurrent);
    });
    QDir().mkpath(home() + QStringLiteral("reports/sub"));
    QDir().mkpath(home() + QStringLiteral("sub"));
    // The report lies below both the program folder and the report folder; with a package it also
    // lies in the report folder itself, where the list is read from.
    QStringList copies{home() + QStringLiteral("sub/RouterSheet.qr2"),
                       home() + QStringLiteral("reports/sub/RouterSheet.qr2")};
    if (package)
        copies << home() + QStringLiteral("reports/RouterSheet.qr2");
    for (const QString &to : copies)
        QVERIFY(QFile::copy(QStringLiteral(":/demoreports/RouterSheet.qr2"), to));
    start({},
          package
              ? QStringLiteral("INSERT INTO Reports(PACKAGE, REPORTS_MEMO) VALUES ('Floor Set', 'RouterSheet.qr2');")
              : QString(),
          QStringLiteral("ReportPath=%1reports/\nDefaultRouterReport=%2\n")
              .arg(home(), QString(routerReport).replace(QStringLiteral("%1"), home())));
    // The report list is filled only from packages, so it is empty exactly when the row has none.
    QCOMPARE(PrintReport->isListEmpty(), !package);
    if (package) {
        // The print or preview window with the list is modal; the handler chooses the package
        // there and confirms with TeButton1.
        whenModalShows<QDialog>([](QDialog *dialog) {
            auto *names = dialog->findChild<QComboBox *>(QStringLiteral("TeComboBox1"));
            QVERIFY(UI::chooseInPopup(names, QStringLiteral("Floor Set")));
            UI::clickButton(dialog->findChild<QPushButton *>(QStringLiteral("TeButton1")));
        });
    }
    QVERIFY(UI::showActive(Router));
    UI::clickButton(Router->findChild<QToolButton *>(button));

    QList<report::ReportPreview *> shownPreviews;
    // Previews are found among the top-level widgets and deleted afterwards, so none is left over
    // for the next row.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *preview = qobject_cast<report::ReportPreview *>(w))
            shownPreviews << preview;
    QCOMPARE(documents.size(), printed);
    QCOMPARE(shownPreviews.size(), previews);
    qDeleteAll(shownPreviews);
    QVERIFY(program_->prompts.prompts().empty());
    // Both global flags are cleared again once the command ends.
    QVERIFY(!Flags::ReportNameMissing && !Flags::PrintingReport);
}

void RouterTest::splitterKeepsBothGrids()
{
    start();
    QVERIFY(UI::showActive(Router));
    // 508 by 348 is the window the layout test traced, so the split lands 80 below the top panel.
    Router->resize(508, 348);
    QTRY_COMPARE(Router->height(), 348);
    const int top = Router->TopPanel->height();
    QCOMPARE(Router->Splitter1->y(), top + 80);
    // The router grid ends where the splitter starts, and the items grid starts 12 below it and
    // ends at the bottom panel.
    QCOMPARE(Router->RouterGrid->geometry().bottom() + 1, Router->Splitter1->y());
    QCOMPARE(Router->RouterItemsGrid->y(), Router->Splitter1->y() + 12);
    QCOMPARE(Router->RouterItemsGrid->geometry().bottom() + 1, Router->BottomPanel->y());
    // Dragged far down: the operations grid keeps 40 pixels, and the next pass keeps the split.
    const QPoint grab(20, 5);
    QTest::mousePress(Router->Splitter1, Qt::LeftButton, {}, grab);
    QTest::mouseMove(Router->Splitter1, grab + QPoint(0, 1000));
    QTest::mouseRelease(Router->Splitter1, Qt::LeftButton, {}, grab + QPoint(0, 1000));
    QVERIFY(Router->RouterItemsGrid->height() >= 40);
    // The split the window keeps is the splitter's clamped position, so the next layout pass puts
    // it back in the same place.
    QCOMPARE(Router->Split, Router->Splitter1->y());
}

// A command shows the wait cursor while it works; it goes while the command asks,
// and is gone once the command is done.
void RouterTest::commandUnderBusyCursor()
{
    start();
    QVERIFY(UI::showActive(Router));
    UI::clickCell(Router->RouterGrid, 0, QStringLiteral("routernumber"));
    CursorWatch watch;
    // The watch replaces the fixture's prompter for this scope, recording the busy state each time
    // it is asked as well as the prompt texts.
    PrompterScope scope(watch);
    watch.push(Button::Cancel);
    UI::clickButton(Router->TeSpeedButton2);
    QCOMPARE(watch.texts(), QStringList{"Delete this Router and All its Operations?"});
    QCOMPARE(watch.busy, (QList<bool>{true, false}));
    QVERIFY(!BusyCursor::showing());
    QVERIFY(!QApplication::overrideCursor());
    // The Cancel answer leaves all three routers in place.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM routerheading")), qint64(3));
}

// QTEST_MAIN builds main with an application object; the moc include is needed because both
// Q_OBJECT classes are declared in this .cpp file.
QTEST_MAIN(RouterTest)
#include "tst_router.moc"
