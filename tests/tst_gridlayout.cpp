/*
 * Qt Test cases check four things: how grid columns are built from a layout table in the settings
 * database, how the picklist pass fills their value lists, how the main window lays out its eight
 * numbered grids, and how configured grid options reach the main and router grids. init gives each
 * test a fresh TestProgram and cleanup drops it. Tests that need the running program call
 * startProgram, which builds a workspace, seeds optional settings SQL and ini text, then runs
 * start-up. The rules test instead opens its own connections and datasets and calls
 * buildColumnsFromLayout and withPicklists directly. The helpers turn compact separated rows into
 * INSERT statements and turn built columns back into comparable strings.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "grid/gridlayout.h"
#include "plan/maingrids.h"
#include "router/router.h"
#include "shell/prompter.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"

#include <QHeaderView>
#include <QtTest>

namespace TW = TestWorkspace;

namespace {

// "show|order|width|heading|field|read_only" as an insert into a layout table.
QString layoutInsert(const QString &table, const QString &row)
{
    // Each row must carry six fields, since p[0] to p[5] are indexed without a check. For example,
    // "1|2|90|Operation|p_operation|1" becomes VALUES(1, 2, 90, 'Operation', 'p_operation', 1).
    const QStringList p = row.split(QLatin1Char('|'));
    // show, order, width and read_only go in unquoted and so must be numeric literals, while
    // heading and field are quoted. "order" is double-quoted because it is an SQL keyword.
    return QStringLiteral("INSERT INTO %1(show, \"order\", width, heading, field, read_only) "
                          "VALUES(%2, %3, %4, '%5', '%6', %7);")
        .arg(table, p[0], p[1], p[2], p[3], p[4], p[5]);
}

// "fieldname=item"
QString picklistInsert(const QString &row)
{
    // "p_operation=10" becomes VALUES('p_operation', '10'). Everything after the first '=' other
    // than the second part is ignored.
    const QStringList p = row.split(QLatin1Char('='));
    return QStringLiteral("INSERT INTO picklist(fieldname, item) VALUES('%1', '%2');").arg(p[0], p[1]);
}

// "field|title|width|read_only|item,item"
QStringList describe(const QVector<GridColumn> &columns)
{
    // readOnly prints as 0 or 1, and an empty pick list leaves the last field empty. For example,
    // a boolean column gives "T_USE_LINK|Link|40|0|True,False" and a plain one gives
    // "S_NUMBER|Kept|60|0|".
    QStringList out;
    for (const GridColumn &c : columns)
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(c.fieldName, c.title)
                   .arg(c.width)
                   .arg(int(c.readOnly))
                   .arg(c.pickList.join(QLatin1Char(',')));
    return out;
}

// Gives one string per column, with an empty string where there are no values, so the list length
// always equals the column count.
QStringList pickLists(const QVector<GridColumn> &columns)
{
    QStringList out;
    for (const GridColumn &c : columns)
        out << c.pickList.join(QLatin1Char(','));
    return out;
}

// Reads the header titles from the view's model rather than from the GridColumn list, so it checks
// what the grid actually shows.
QStringList titles(const QAbstractItemView *grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

} // namespace

// Each data-driven slot runs once per row of its _data slot, and init and cleanup wrap every run.
class GridLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rules_data();
    void rules();
    void closedLayoutTableIsAnError();
    void mainWindowGrids();
    void designedOptions();
    void gridOptions_data();
    void gridOptions();

private:
    // Builds the full workspace in the program's home, seeds it, and runs start-up. An empty
    // settingsSql or ini skips that step.
    void startProgram(const QString &settingsSql, const QString &ini = {});

    // Holds one program per test run and is recreated in init.
    std::unique_ptr<TestProgram> program_;
};

void GridLayoutTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
}

void GridLayoutTest::cleanup()
{
    // Releases the program before the next init creates a new one.
    program_.reset();
}

void GridLayoutTest::startProgram(const QString &settingsSql, const QString &ini)
{
    TW::create(program_->home(), TW::All);
    TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 2, 1);
    if (!settingsSql.isEmpty())
        TW::exec(program_->home() + QStringLiteral("settings.mdb"), settingsSql);
    if (!ini.isEmpty())
        TW::writeIni(program_->home(), ini);
    QVERIFY(runStartup());
    // Start-up sets the MainForm and Router globals that the later checks dereference.
    QVERIFY(MainForm && Router);
}

void GridLayoutTest::rules_data()
{
    // Each row is a layoutInsert string for grid2, the Tools layout.
    QTest::addColumn<QStringList>("layout");   // rows of the Tools layout table
    QTest::addColumn<QStringList>("picklist"); // rows of picklist, in table order
    QTest::addColumn<QStringList>("built");    // columns after the build
    QTest::addColumn<QStringList>("lists");    // their value lists after the picklist pass

    // Built columns keep the layout's spelling of the field, but picklist matching is
    // case-sensitive, so only "t_number=T9" attaches and "T_NUMBER=T1" is ignored.
    QTest::newRow("field in another case")
        << QStringList{"1|1|80|Tool|t_number|0"} << QStringList{"T_NUMBER=T1", "t_number=T9"}
        << QStringList{"t_number|Tool|80|0|"} << QStringList{"T9"};
    // Two layout rows for one field give two columns, each with its own title, width and read-only
    // flag. Both columns receive the full picklist, in table order.
    QTest::newRow("one field twice") << QStringList{"1|1|80|Desc A|T_DESCRIPTION|0", "1|2|120|Desc B|T_DESCRIPTION|1"}
                                     << QStringList{"T_DESCRIPTION=Drill", "T_DESCRIPTION=Tap"}
                                     << QStringList{"T_DESCRIPTION|Desc A|80|0|", "T_DESCRIPTION|Desc B|120|1|"}
                                     << QStringList{"Drill,Tap", "Drill,Tap"};
    // Rows are dropped for an empty heading, for show=0, and for T_NOTHING, which Tools lacks.
    // Only S_NUMBER survives, and its list stays empty because the only picklist entry is for
    // T_NOTHING.
    QTest::newRow("skipped rows") << QStringList{"1|1|50||T_NUMBER|0", "0|2|50|Hidden|T_NUMBER|0",
                                                 "1|3|50|Nowhere|T_NOTHING|0", "1|4|60|Kept|S_NUMBER|0"}
                                  << QStringList{"T_NOTHING=x"} << QStringList{"S_NUMBER|Kept|60|0|"}
                                  << QStringList{""};
    // Rows are inserted in the order 3, 1, 2 but come out sorted by the order column, A, B, C,
    // each keeping its own width.
    QTest::newRow("ascending order") << QStringList{"1|3|10|C|T_NUMBER|0", "1|1|11|A|S_NUMBER|0",
                                                    "1|2|12|B|T_DESCRIPTION|0"}
                                     << QStringList{}
                                     << QStringList{"S_NUMBER|A|11|0|", "T_DESCRIPTION|B|12|0|", "T_NUMBER|C|10|0|"}
                                     << QStringList{"", "", ""};
    // A boolean field gets True,False at build time. With no picklist rows, the picklist pass
    // leaves it empty.
    QTest::newRow("boolean without picklist") << QStringList{"1|1|40|Link|T_USE_LINK|0"} << QStringList{}
                                              << QStringList{"T_USE_LINK|Link|40|0|True,False"} << QStringList{""};
    // Here the pass replaces True,False with the table's Yes,No.
    QTest::newRow("boolean with picklist")
        << QStringList{"1|1|40|Link|T_USE_LINK|0"} << QStringList{"T_USE_LINK=Yes", "T_USE_LINK=No"}
        << QStringList{"T_USE_LINK|Link|40|0|True,False"} << QStringList{"Yes,No"};
    // Entries for one field join in insertion order, B before A, and S_NUMBER's entry does not
    // leak in.
    QTest::newRow("picklist in table order")
        << QStringList{"1|1|40|Tool|T_NUMBER|0"} << QStringList{"T_NUMBER=B", "S_NUMBER=x", "T_NUMBER=A"}
        << QStringList{"T_NUMBER|Tool|40|0|"} << QStringList{"B,A"};
    // With no layout rows no columns are built, so the picklist pass has nothing to fill.
    QTest::newRow("empty layout") << QStringList{} << QStringList{"T_NUMBER=A"} << QStringList{} << QStringList{};
}

void GridLayoutTest::rules()
{
    QFETCH(QStringList, layout);
    QFETCH(QStringList, picklist);
    QFETCH(QStringList, built);
    QFETCH(QStringList, lists);

    const QString planFile = program_->home() + QStringLiteral("Verodan.mdb");
    const QString settingsFile = program_->home() + QStringLiteral("settings.mdb");
    TW::createPlan(planFile);
    TW::createSettings(settingsFile);
    QString sql;
    for (const QString &row : layout)
        sql += layoutInsert(QStringLiteral("grid2"), row);
    for (const QString &row : picklist)
        sql += picklistInsert(row);
    // Skips exec when both lists are empty, as in the "empty layout" row.
    if (!sql.isEmpty())
        TW::exec(settingsFile, sql);

    SqlConnection plan, settings;
    plan.open(planFile);
    settings.open(settingsFile);
    Dataset tools(QStringLiteral("ToolTable"), &plan);
    tools.setTableName(QStringLiteral("Tools"));
    tools.open();
    Dataset layoutTable(QStringLiteral("SettingsGrid2Table"), &settings);
    layoutTable.setTableName(QStringLiteral("grid2"));
    // Indexing on "order" makes the dataset return layout rows in ascending order.
    layoutTable.setIndexFieldNames(QStringLiteral("order"));
    layoutTable.open();
    Dataset picklistTable(QStringLiteral("MainPicklistTable"), &settings);
    picklistTable.setTableName(QStringLiteral("picklist"));
    picklistTable.open();

    const QVector<GridColumn> columns = buildColumnsFromLayout(layoutTable, tools);
    QCOMPARE(describe(columns), built);
    // withPicklists gets the built columns as a value, so `columns` itself still holds the
    // build-time lists checked just above.
    QCOMPARE(pickLists(withPicklists(columns, picklistTable)), lists);
}

// Without the settings database the layout tables stay closed: building is an
// error for the caller to show, not a silent grid without columns.
void GridLayoutTest::closedLayoutTableIsAnError()
{
    // settings is never opened, so the layout dataset cannot open either.
    SqlConnection plan, settings;
    TW::createPlan(program_->home() + QStringLiteral("Verodan.mdb"));
    plan.open(program_->home() + QStringLiteral("Verodan.mdb"));
    Dataset tools(QStringLiteral("ToolTable"), &plan);
    tools.setTableName(QStringLiteral("Tools"));
    tools.open();
    Dataset layout(QStringLiteral("SettingsGrid2Table"), &settings);
    layout.setTableName(QStringLiteral("grid2"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, buildColumnsFromLayout(layout, tools));
}

// The real main window: each builder number lays out its own grid from its own
// table, the picklist pass fills them, and typing marks the two grids Save rebuilds.
void GridLayoutTest::mainWindowGrids()
{
    // Index n-1 gives the layout table for builder number n.
    const char *const tables[8] = {"grid1",       "grid2",       "FixtureGrid",    "GagesGrid",
                                   "ProcessGrid", "ControlGrid", "InspectionGrid", "SetupGrid"};
    // Part is inserted after Operation but has the lower order value, and P_NOTHING does not exist
    // in the plan, so the grid should show Part then Operation. T_DESCRIPTION and T_CHARACTERISTIC
    // both get "Deburr" so that whichever description column an item table uses finds a value.
    QString sql = layoutInsert(QStringLiteral("grid1"), QStringLiteral("1|2|90|Operation|p_operation|1"))
                  + layoutInsert(QStringLiteral("grid1"), QStringLiteral("1|1|120|Part|P_PART_NUMBER|0"))
                  + layoutInsert(QStringLiteral("grid1"), QStringLiteral("1|3|50|Gone|P_NOTHING|0"))
                  + picklistInsert(QStringLiteral("p_operation=10")) + picklistInsert(QStringLiteral("p_operation=20"))
                  + picklistInsert(QStringLiteral("T_DESCRIPTION=Deburr"))
                  + picklistInsert(QStringLiteral("T_CHARACTERISTIC=Deburr"));
    // The item tables the layouts above lay out, in the same order.
    const char *const itemTables[8] = {"programs", "Tools",   "Fixtures",   "Gages",
                                       "Process",  "Control", "Inspection", "Setup"};
    // Starts at 2 because grid1 was seeded above. Each grid gets a number column, a boolean Link
    // column, and the description column that TW::descriptionColumn names for its item table.
    for (int n = 2; n <= 8; ++n) {
        const QString text = TW::descriptionColumn(QString::fromLatin1(itemTables[n - 1]));
        sql += layoutInsert(QString::fromLatin1(tables[n - 1]), QStringLiteral("1|1|70|No %1|S_NUMBER|0").arg(n));
        sql += layoutInsert(QString::fromLatin1(tables[n - 1]), QStringLiteral("1|2|70|Link|T_USE_LINK|0"));
        sql += layoutInsert(QString::fromLatin1(tables[n - 1]), QStringLiteral("1|3|70|Text|%1|0").arg(text));
    }
    startProgram(sql);

    DBGrid *grid1 = mainChild<DBGrid>("Grid1");
    QCOMPARE(titles(grid1), (QStringList{"Part", "Operation"}));
    QCOMPARE(grid1->columnWidth(0), 120);
    QCOMPARE(grid1->columns()[1].fieldName, QStringLiteral("p_operation"));
    QVERIFY(grid1->columns()[1].readOnly);
    QCOMPARE(grid1->columns()[1].pickList, (QStringList{"10", "20"}));
    // The first row's Part cell comes from the operations seeded in startProgram.
    QCOMPARE(grid1->model()->index(0, 0).data().toString(), QStringLiteral("PN-0001"));

    // Maps builder number n, at index n-1, to the grid's object name; for example, number 5 is
    // TabGrid1.
    const QStringList gridNames = {"Grid1",    "TabGrid5", "TabGrid6", "TabGrid7",
                                   "TabGrid1", "TabGrid2", "TabGrid4", "TabGrid3"};
    for (int n = 2; n <= 8; ++n) {
        DBGrid *grid = MainForm->gridByNumber(n);
        QVERIFY(grid);
        QCOMPARE(grid->objectName(), gridNames[n - 1]);
        QCOMPARE(titles(grid), (QStringList{QStringLiteral("No %1").arg(n), "Link", "Text"}));
        // The boolean column's True/False went with the picklist pass.
        QCOMPARE(grid->columns()[1].pickList, QStringList());
        QCOMPARE(grid->columns()[2].pickList, QStringList{"Deburr"});
    }
    // Builder numbers run from 1 to 8; 0 and 9 give no grid.
    QCOMPARE(MainForm->gridByNumber(1), grid1);
    QCOMPARE(MainForm->gridByNumber(0), nullptr);
    QCOMPARE(MainForm->gridByNumber(9), nullptr);

    // Rebuilding one grid later (as Save does) gives it back its layout without the
    // picklist values, apart from True/False.
    MainForm->BuildGridColumns(2);
    // These checks read the rebuilt grid through itemGrid(5).
    QCOMPARE(MainForm->itemGrid(5)->columns()[1].pickList, (QStringList{"True", "False"}));
    QCOMPARE(MainForm->itemGrid(5)->columns()[2].pickList, QStringList());

    QVERIFY(!MainForm->Grid1KeyPressed && !MainForm->ToolGridKeyPressed);
    MainForm->show();
    MainForm->activateWindow();
    // Key clicks reach the grids only once the window is active. The wait allows up to 60 seconds.
    QVERIFY(QTest::qWaitForWindowActive(MainForm, 60000));
    // Shows the tab page that holds the grid typed into below.
    mainChild<QTabWidget>("MainPageControl")->setCurrentIndex(4);
    DBGrid *tools = MainForm->itemGrid(5);
    // Column 2 is the writable Text column, so the key press goes to an editable cell.
    tools->setCurrentIndex(tools->model()->index(0, 2));
    QTest::keyClick(tools, Qt::Key_A);
    QVERIFY(MainForm->ToolGridKeyPressed && !MainForm->Grid1KeyPressed);
    QTest::keyClick(grid1, Qt::Key_B);
    QVERIFY(MainForm->Grid1KeyPressed);
}

void GridLayoutTest::designedOptions()
{
    // The form is built without start-up, so the grids still carry the options set at
    // construction, with no ini applied.
    TMainForm form;
    QCOMPARE(form.findChild<DBGrid *>(QStringLiteral("Grid1"))->options(), GridOptionRules::designedOperationGrid());
    for (int tab = 1; tab <= 7; ++tab) {
        const DBGrid *grid = form.itemGrid(tab);
        const GridOptions o = grid->options();
        QVERIFY(!(o & GridOption::AlwaysShowSelection));
        QVERIFY((o & GridOption::ConfirmDelete) && (o & GridOption::CancelOnExit) && (o & GridOption::MultiSelect));
        // Every tab grid except TabGrid3 has AlwaysShowEditor.
        QCOMPARE(bool(o & GridOption::AlwaysShowEditor), grid->objectName() != QLatin1String("TabGrid3"));
    }
}

void GridLayoutTest::gridOptions_data()
{
    QTest::addColumn<bool>("editAlways");
    QTest::addColumn<bool>("highlightLine");
    // Covers all four combinations of the two ini flags.
    QTest::newRow("both on") << true << true;
    QTest::newRow("edit always off") << false << true;
    QTest::newRow("highlight off") << true << false;
    QTest::newRow("both off") << false << false;
}

void GridLayoutTest::gridOptions()
{
    QFETCH(bool, editAlways);
    QFETCH(bool, highlightLine);
    // The flags are written as 0 or 1 under the [Tarnel] section.
    startProgram(
        {}, QStringLiteral("[Tarnel]\nEditAlways=%1\nHighlightLine=%2\n").arg(int(editAlways)).arg(int(highlightLine)));

    // Start-up applied the configured options; each tab grid now has exactly the
    // operation grid's set, the designed differences gone.
    GridOptions expected = GridOptionRules::designedOperationGrid();
    // EditAlways maps to AlwaysShowEditor and HighlightLine maps to MultiSelect; every other flag
    // stays as designed for the operation grid.
    expected.setFlag(GridOption::AlwaysShowEditor, editAlways);
    expected.setFlag(GridOption::MultiSelect, highlightLine);
    for (DBGrid *grid : MainForm->grids())
        QCOMPARE(grid->options(), expected);
    // Only MultiSelect is checked on the router grids, since their other flags are not set from
    // the main form's set.
    for (DBGrid *grid : {Router->RouterGrid, Router->RouterItemsGrid})
        QCOMPARE(bool(grid->options() & GridOption::MultiSelect), highlightLine);
    // The Qt selection mode follows MultiSelect: extended when on, single when off.
    QCOMPARE(MainForm->itemGrid(3)->selectionMode(),
             highlightLine ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);

    // Switched the other way (as Save does): router grids that had the multi-row
    // selection keep it when the option goes off.
    const GridOptions routerBefore = Router->RouterGrid->options();
    MainForm->EditAlways = !editAlways;
    MainForm->HighlightLine = !highlightLine;
    // Re-applies the flipped fields just as start-up did, without reading the ini again.
    MainForm->ApplyGridOptions();
    expected.setFlag(GridOption::AlwaysShowEditor, !editAlways);
    expected.setFlag(GridOption::MultiSelect, !highlightLine);
    for (DBGrid *grid : MainForm->grids())
        QCOMPARE(grid->options(), expected);
    for (DBGrid *grid : {Router->RouterGrid, Router->RouterItemsGrid})
        QCOMPARE(grid->options(), highlightLine ? routerBefore : expected);
}

// Creates the application object and runs every private slot, with the _data rows, in declaration
// order.
QTEST_MAIN(GridLayoutTest)
#include "tst_gridlayout.moc"
