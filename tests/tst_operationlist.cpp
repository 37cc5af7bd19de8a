/*
 * Tests how the operation list is filtered, sorted and searched. Pure functions of OperationList
 * and ItemTabs are checked row by row from QTest data tables. The other tests drive MainForm's
 * combos, edits, buttons and grid headers against a workspace, then read back the dataset's SQL
 * and rows. init gives each test function a fresh TestProgram, and cleanup drops it. The UI tests
 * must first call start(), or build their own workspace and call runStartup(), because MainForm,
 * DataModule1 and Settings only exist after start-up has run.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "library/librarywindow.h"
#include "plan/itemtabs.h"
#include "plan/operationlist.h"
#include "settings/settingsform.h"
#include "shell/prompter.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace TW = TestWorkspace;
using OperationList::Inputs;

// Lets Inputs travel through QTest::addColumn and QFETCH as a data-table column type.
Q_DECLARE_METATYPE(Inputs)

namespace {

// The [Tarnel] section names the seven item tabs, with Tools as the fifth. Tab=4 has start-up open
// that fifth tab, which tabChangeRefillsFindList checks.
const char *const TabIni = "[Tarnel]\nTabName1=Process\nTabName2=Control\nTabName3=Setup\nTabName4=Op. Detail\n"
                           "TabName5=Tools\nTabName6=Fixtures\nTabName7=Gages\nTab=4\n";

// Collects one field's text from every record of d, in dataset order, so that whole lists can be
// compared at once. An empty dataset gives an empty list.
QStringList column(Dataset &d, const QString &field)
{
    QStringList out;
    for (int p = 0; p < d.recordCount(); ++p)
        out << d.textAt(p, d.fieldIndex(field));
    return out;
}

} // namespace

class OperationListTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function.
    void init();
    void cleanup();

    void filterStatement_data();
    void filterStatement();
    void searchStatement_data();
    void searchStatement();
    void operationsOption_data();
    void operationsOption();
    void tabLookups_data();
    void tabLookups();

    // The tests below need the UI and a workspace, so each begins with start() or its own set-up.
    void filterFromControls();
    void titleClick();
    void searchItemsListsEachOnce();
    void rejectedStatementLeavesListClosed();
    void tabChangeRefillsFindList();
    void lookupsFollowTypedTabName();

private:
    void start();
    QComboBox *combo(const char *name) const { return MainForm->findChild<QComboBox *>(QLatin1String(name)); }
    QLineEdit *edit(const char *name) const { return MainForm->findChild<QLineEdit *>(QLatin1String(name)); }
    // Selects the entry whose text equals text. A failed QVERIFY here records the failure and
    // returns from this helper only, and the calling test carries on.
    void choose(const char *comboName, const QString &text) const
    {
        QComboBox *c = combo(comboName);
        QVERIFY(c);
        const int i = c->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        c->setCurrentIndex(i);
    }

    // Owns the home folder and the prompt recorder for one test function. It is replaced in init
    // and released in cleanup.
    std::unique_ptr<TestProgram> program_;
};

void OperationListTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
}

void OperationListTest::cleanup()
{
    program_.reset();
}

// Operations PN-0001 .. PN-0003 (operation 10), then O'BRIEN (20) and 12-A (30); each
// of the first three has tools T1 and T2, O'BRIEN has tools T15, T16 and T5.
void OperationListTest::start()
{
    // Builds the workspace in the program's home folder before the plan database inside it is
    // edited.
    TW::create(program_->home());
    const QString plan = program_->home() + QStringLiteral("Verodan.mdb");
    // tabChangeRefillsFindList spells out the find list, which holds every column of
    // Fixtures.
    TW::keepColumns(plan, QStringLiteral("Fixtures"),
                    {QStringLiteral("S_COUNTER"), QStringLiteral("S_ID"), QStringLiteral("S_NUMBER"),
                     QStringLiteral("T_LINK"), QStringLiteral("T_USE_LINK"), QStringLiteral("T_DESCRIPTION")});
    // Three operations PN-0001 .. PN-0003, with two tool rows each.
    TW::addOperations(plan, 3, 2);
    TW::exec(
        plan,
        QStringLiteral(
            "INSERT INTO programs(P_ID, P_PART_NUMBER, P_OPERATION, T_MACHINE) VALUES(4, 'O''BRIEN', '20', 'MILL');"
            "INSERT INTO programs(P_ID, P_PART_NUMBER, P_OPERATION, T_MACHINE) VALUES(5, '12-A', '30', 'MILL');"
            "INSERT INTO Tools(S_ID, S_NUMBER, T_NUMBER) VALUES(4, 1, 'T15'), (4, 2, 'T16'), (4, 3, 'T5');"));
    // Writes the tab names before start-up reads them.
    TW::writeIni(program_->home(), QString::fromLatin1(TabIni));
    QVERIFY(runStartup());
    QVERIFY(MainForm && Settings);
    // Start-up must raise no prompt, so the later prompt checks count only what each test itself
    // causes.
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void OperationListTest::filterStatement_data()
{
    // The rows fill Inputs in the order sort field, filter value, clicked title, find field, find
    // value, as the row names show.
    QTest::addColumn<Inputs>("in");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("statement");

    // The expected statements are compared character for character, so their doubled and tripled
    // spaces are part of what is checked.
    QTest::newRow("nothing chosen") << Inputs{} << 0 << "select * from programs   order by p_part_number";
    // A filter value without a sort field gives mode 0, and the default order by p_part_number is
    // used.
    QTest::newRow("value without field") << Inputs{{}, "12", {}, {}, {}} << 0
                                         << "select * from programs   order by p_part_number";
    QTest::newRow("title alone") << Inputs{{}, {}, "P_OPERATION", {}, {}} << 0
                                 << "select * from programs   order by P_OPERATION";
    // Mode 1 orders by the sort field with no where clause. Once a title is set, it replaces the
    // sort field in the order by.
    QTest::newRow("field alone") << Inputs{"P_OPERATION", {}, {}, {}, {}} << 1
                                 << "select * from programs   order by P_OPERATION";
    QTest::newRow("field and title") << Inputs{"P_OPERATION", {}, "T_MACHINE", {}, {}} << 1
                                     << "select * from programs   order by T_MACHINE";
    // Mode 2 adds a prefix like condition on the sort field, with the value followed by %.
    QTest::newRow("field and value") << Inputs{"P_PART_NUMBER", "12", {}, {}, {}} << 2
                                     << "select * from programs  where P_PART_NUMBER like '12%' order by P_PART_NUMBER";
    // A single quote in the value is doubled inside the SQL literal, so O'B becomes 'O''B%'.
    QTest::newRow("quote in value")
        << Inputs{"P_PART_NUMBER", "O'B", {}, {}, {}} << 2
        << "select * from programs  where P_PART_NUMBER like 'O''B%' order by P_PART_NUMBER";
    QTest::newRow("value and title") << Inputs{"P_PART_NUMBER", "12", "P_OPERATION", {}, {}} << 2
                                     << "select * from programs  where P_PART_NUMBER like '12%' order by P_OPERATION";
    // Without a title, the find pair is ignored and the result stays mode 1.
    QTest::newRow("find filled, no title")
        << Inputs{"P_OPERATION", {}, {}, "T_NUMBER", "5"} << 1 << "select * from programs   order by P_OPERATION";
    // Mode 3 joins programs to the item table on p_id = s_id and keeps only the find condition.
    // The part-number value 12 is dropped, and the order comes from the title.
    QTest::newRow("title with find") << Inputs{"P_PART_NUMBER", "12", "P_OPERATION", "T_NUMBER", "5"} << 3
                                     << "select * from programs,Tools where programs.p_id = Tools.s_id and "
                                        "T_NUMBER like '5%' order by P_OPERATION";
    QTest::newRow("title with quoted find") << Inputs{{}, {}, "P_ID", "T_NUMBER", "O'B"} << 3
                                            << "select * from programs,Tools where programs.p_id = Tools.s_id and "
                                               "T_NUMBER like 'O''B%' order by P_ID";
    // A title with a find field but no find value falls back to mode 0 with the title's order.
    QTest::newRow("title, find field only")
        << Inputs{{}, {}, "P_ID", "T_NUMBER", {}} << 0 << "select * from programs   order by P_ID";
}

void OperationListTest::filterStatement()
{
    QFETCH(Inputs, in);
    QFETCH(int, mode);
    QFETCH(QString, statement);
    QCOMPARE(OperationList::filterMode(in), mode);
    // The item table name is passed in, and the statement uses it in both the join and the
    // condition.
    QCOMPARE(OperationList::filterStatement(in, QStringLiteral("Tools")), statement);
}

void OperationListTest::searchStatement_data()
{
    QTest::addColumn<Inputs>("in");
    QTest::addColumn<QString>("statement");

    // The search needs both a find field and a find value. Without them it gives the plain list by
    // part number.
    QTest::newRow("nothing") << Inputs{} << "select * from programs   order by p_part_number";
    QTest::newRow("field only") << Inputs{"P_OPERATION", "1", "P_ID", "T_NUMBER", {}}
                                << "select * from programs   order by p_part_number";
    QTest::newRow("value only") << Inputs{{}, {}, {}, {}, "5"} << "select * from programs   order by p_part_number";
    QTest::newRow("find") << Inputs{{}, {}, {}, "T_NUMBER", "5"}
                          << "select * from programs   where p_id in (select s_id from Tools where T_NUMBER like "
                             "'5%') order by p_part_number";
    // With a sort field set, the order becomes programs.<field>. The title and the filter value do
    // not appear in the statement.
    QTest::newRow("find, sorted, title ignored") << Inputs{"P_OPERATION", "9", "P_ID", "T_NUMBER", "5"}
                                                 << "select * from programs   where p_id in (select s_id from Tools "
                                                    "where T_NUMBER like '5%')  order by programs.P_OPERATION";
    QTest::newRow("quote") << Inputs{{}, {}, {}, "T_NUMBER", "O'B"}
                           << "select * from programs   where p_id in (select s_id from Tools where T_NUMBER like "
                              "'O''B%') order by p_part_number";
}

void OperationListTest::searchStatement()
{
    QFETCH(Inputs, in);
    QFETCH(QString, statement);
    QCOMPARE(OperationList::searchStatement(in, QStringLiteral("Tools")), statement);
}

void OperationListTest::operationsOption_data()
{
    QTest::addColumn<QString>("option");
    // The expected sort field and start value are joined by '|', so one string checks both members
    // of Inputs.
    QTest::addColumn<QString>("field"); // S, and F after '|'; empty when refused
    QTest::addColumn<QString>("message");
    // Every refusal ends with this list of accepted columns.
    const QString columns = QStringLiteral("FIELD is one of: P_ID, P_PART_NUMBER, P_OPERATION");
    QTest::newRow("field and start") << "P_PART_NUMBER=PN-1001"
                                     << "P_PART_NUMBER|PN-1001" << "";
    // The field keeps the letter case it was typed in.
    QTest::newRow("letter case of the field") << "p_operation=1"
                                              << "p_operation|1" << "";
    // An empty start after the '=' is accepted.
    QTest::newRow("empty start") << "P_ID="
                                 << "P_ID|" << "";
    QTest::newRow("no equals sign")
        << "PN-1001"
        << "" << "--operations takes FIELD=START (for example P_PART_NUMBER=PN-1001), not \"PN-1001\". " + columns;
    QTest::newRow("no such column") << "PN=1001"
                                    << "" << "The operation list has no column PN (--operations takes FIELD=START). "
                                                 + columns;
    // Text before the '=' that is not an allowed column name is refused and quoted back as it was
    // typed.
    QTest::newRow("not a column name") << "P_ID is not null;--=1"
                                       << "" << "The operation list has no column P_ID is not null;-- "
                                                "(--operations takes FIELD=START). "
                                                    + columns;
}

// verodan --print's --operations: a refusal says the form and the columns it takes.
void OperationListTest::operationsOption()
{
    QFETCH(QString, option);
    QFETCH(QString, field);
    QFETCH(QString, message);
    OperationList::Inputs in;
    const QString problem = OperationList::parseOperationsOption(
        option, {QStringLiteral("P_ID"), QStringLiteral("P_PART_NUMBER"), QStringLiteral("P_OPERATION")}, in);
    QCOMPARE(problem, message);
    // Inputs is only compared when nothing was refused.
    QCOMPARE(problem.isEmpty() ? in.sortField + QLatin1Char('|') + in.filterText : QString(), field);
}

void OperationListTest::tabLookups_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("tab");

    // Seven names, one per tab. The loop below reads ItemTabs::Count of them.
    const QStringList tabs = {"Process", "Control", "Setup", "Op. Detail", "Tools", "Fixtures", "Gages"};
    // Tab numbers count from 1, and 0 means that no tab matched.
    QTest::newRow("tools") << tabs << "Tools" << 5;
    QTest::newRow("first") << tabs << "Process" << 1;
    // The match is case sensitive.
    QTest::newRow("exact only") << tabs << "tools" << 0;
    QTest::newRow("none") << tabs << "Holders" << 0;
    QStringList twice = tabs;
    twice[1] = QStringLiteral("Tools");
    // When two tabs share a name, the higher-numbered tab is returned.
    QTest::newRow("shared name: the higher tab") << twice << "Tools" << 5;
    twice[6] = QStringLiteral("Tools");
    QTest::newRow("shared name: the last tab") << twice << "Tools" << 7;
}

void OperationListTest::tabLookups()
{
    QFETCH(QStringList, names);
    QFETCH(QString, caption);
    QFETCH(int, tab);
    ItemTabs::Names n, sorts;
    // Every tab's sort column is set to s_number, so sortsByNumber should be true exactly when a
    // tab matched.
    for (int i = 0; i < ItemTabs::Count; ++i) {
        n[size_t(i)] = names[i];
        sorts[size_t(i)] = QStringLiteral("s_number");
    }
    QCOMPARE(ItemTabs::matchingTab(caption, n), tab);
    QCOMPARE(ItemTabs::sortsByNumber(caption, n, sorts), tab > 0);
    // Once no tab sorts by s_number, no caption can make sortsByNumber true.
    sorts.fill(QStringLiteral("T_NUMBER"));
    QVERIFY(!ItemTabs::sortsByNumber(caption, n, sorts));
}

void OperationListTest::filterFromControls()
{
    start();
    // ProgQuery is the dataset behind the operation list. Each check reads its SQL or its rows
    // after an action.
    Dataset &list = DataModule1->ProgQuery;

    // The part number is chosen from the start: a value typed at once applies.
    edit("PartFilterEdit")->setText(QStringLiteral("PN-0002"));
    QTest::keyClick(edit("PartFilterEdit"), Qt::Key_Return);
    // Only the exact part matches, because no other part number starts with PN-0002.
    QCOMPARE(column(list, QStringLiteral("P_PART_NUMBER")), QStringList({"PN-0002"}));

    // S and F with the Enter key in the value field.
    choose("PartSortCombo", QStringLiteral("P_PART_NUMBER"));
    edit("PartFilterEdit")->setText(QStringLiteral("O'B"));
    QTest::keyClick(edit("PartFilterEdit"), Qt::Key_Return);
    QCOMPARE(list.sql(),
             QStringLiteral("select * from programs  where P_PART_NUMBER like 'O''B%' order by P_PART_NUMBER"));
    QCOMPARE(column(list, QStringLiteral("P_PART_NUMBER")), QStringList({"O'BRIEN"}));
    // The item tabs follow the first operation of the new list.
    QCOMPARE(column(DataModule1->ToolTable, QStringLiteral("T_NUMBER")), QStringList({"T15", "T16", "T5"}));

    // The button, ordered by another field; letter case does not matter.
    choose("PartSortCombo", QStringLiteral("P_OPERATION"));
    // The prefix '1%' matches operation 10 of the PN parts. O'BRIEN (20) and 12-A (30) fall out.
    edit("PartFilterEdit")->setText(QStringLiteral("1"));
    click("TeSpeedButton2");
    QStringList found = column(list, QStringLiteral("P_PART_NUMBER"));
    found.sort(); // equal operation numbers come in no particular order
    QCOMPARE(found, QStringList({"PN-0001", "PN-0002", "PN-0003"}));
    QCOMPARE(list.sql(), QStringLiteral("select * from programs  where P_OPERATION like '1%' order by P_OPERATION"));

    // F without S is not used, and the user is told so.
    choose("PartSortCombo", QString());
    click("TeSpeedButton2");
    QCOMPARE(column(list, QStringLiteral("P_PART_NUMBER")),
             QStringList({"12-A", "O'BRIEN", "PN-0001", "PN-0002", "PN-0003"}));
    QCOMPARE(program_->prompts.texts(),
             QStringList{QStringLiteral("No field is chosen in the Sort list: the filter value is not used.")});
    // Clears the prompt so that the next check sees only new prompts.
    program_->prompts.clear();
    // Enter in the item value field does nothing.
    choose("ToolSortCombo", QStringLiteral("T_NUMBER"));
    edit("ToolFilterEdit")->setText(QStringLiteral("T5"));
    const QString before = list.sql();
    // Only the Enter key in the part filter edit rebuilds the list, so this key press should leave
    // the statement as it was.
    QTest::keyClick(edit("ToolFilterEdit"), Qt::Key_Return);
    QCOMPARE(list.sql(), before);
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void OperationListTest::titleClick()
{
    start();
    Dataset &list = DataModule1->ProgQuery;
    DBGrid *grid = MainForm->findChild<DBGrid *>(QStringLiteral("Grid1"));
    QVERIFY(grid);
    // Finds the grid column of a field without regard to letter case, or returns -1 when no column
    // shows it.
    auto titleOf = [&](const QString &field) {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->datasetModel()->fieldName(c).compare(field, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    choose("PartSortCombo", QStringLiteral("P_PART_NUMBER"));
    edit("PartFilterEdit")->setText(QStringLiteral("PN"));
    click("TeSpeedButton2");

    // The operation condition stays, the order is the clicked column's.
    const int operation = titleOf(QStringLiteral("P_OPERATION"));
    QVERIFY(operation >= 0);
    // The header must be on screen before it can take a real mouse click.
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QHeaderView *header = grid->horizontalHeader();
    // Clicks the middle of the operation column's header section.
    const QPoint title(header->sectionViewportPosition(operation) + header->sectionSize(operation) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(list.sql(), QStringLiteral("select * from programs  where P_PART_NUMBER like 'PN%' order by P_OPERATION"));
    // The clicked title is not kept. The next rebuild with the button orders by the sort field
    // again.
    QVERIFY(MainForm->TitleSortField.isEmpty());
    click("TeSpeedButton2");
    QCOMPARE(list.sql(),
             QStringLiteral("select * from programs  where P_PART_NUMBER like 'PN%' order by P_PART_NUMBER"));

    // With the "Find" group filled: one row per matching item row.
    choose("ToolSortCombo", QStringLiteral("T_NUMBER"));
    edit("ToolFilterEdit")->setText(QStringLiteral("T1"));
    // The signal is emitted directly, with no mouse click.
    grid->horizontalHeader()->sectionClicked(titleOf(QStringLiteral("P_PART_NUMBER")));
    QCOMPARE(list.sql(), QStringLiteral("select * from programs,Tools where programs.p_id = Tools.s_id and "
                                        "T_NUMBER like 'T1%' order by P_PART_NUMBER"));
    // 'T1%' matches T1 of each PN part, and both T15 and T16 of O'BRIEN, so the join gives O'BRIEN
    // twice. 12-A has no tools and is missing.
    QCOMPARE(column(list, QStringLiteral("P_PART_NUMBER")),
             QStringList({"O'BRIEN", "O'BRIEN", "PN-0001", "PN-0002", "PN-0003"}));
    QCOMPARE(program_->prompts.texts(), QStringList());
}

void OperationListTest::searchItemsListsEachOnce()
{
    start();
    Dataset &list = DataModule1->ProgQuery;
    choose("ToolSortCombo", QStringLiteral("T_NUMBER"));
    // The lower-case value still finds the T1, T15 and T16 rows.
    edit("ToolFilterEdit")->setText(QStringLiteral("t1"));
    edit("PartFilterEdit")->setText(QStringLiteral("zzz")); // not used by the search
    click("TeSpeedButton1");
    // The subquery lists each operation once, even though O'BRIEN has two matching tools.
    QCOMPARE(column(list, QStringLiteral("P_PART_NUMBER")), QStringList({"O'BRIEN", "PN-0001", "PN-0002", "PN-0003"}));

    choose("PartSortCombo", QStringLiteral("P_OPERATION"));
    edit("ToolFilterEdit")->setText(QStringLiteral("T5"));
    click("TeSpeedButton1");
    QCOMPARE(list.sql(), QStringLiteral("select * from programs   where p_id in (select s_id from Tools where "
                                        "T_NUMBER like 'T5%')  order by programs.P_OPERATION"));
    // Only O'BRIEN has tool T5.
    QCOMPARE(column(list, QStringLiteral("P_PART_NUMBER")), QStringList({"O'BRIEN"}));

    // Nothing to search for: every operation by part number.
    edit("ToolFilterEdit")->clear();
    click("TeSpeedButton1");
    // With no find value, the search returns all five operations, with 12-A first in part-number
    // order.
    QCOMPARE(list.recordCount(), 5);
    QCOMPARE(list.textAt(0, list.fieldIndex(QStringLiteral("P_PART_NUMBER"))), QStringLiteral("12-A"));
}

void OperationListTest::rejectedStatementLeavesListClosed()
{
    // A column both joined tables have makes the item condition ambiguous.
    TW::create(program_->home());
    const QString plan = program_->home() + QStringLiteral("Verodan.mdb");
    TW::addOperations(plan, 3, 2);
    // Once programs also has T_DESCRIPTION, the join condition's column name fits both tables.
    TW::exec(plan, QStringLiteral("ALTER TABLE programs ADD COLUMN T_DESCRIPTION TEXT"));
    TW::writeIni(program_->home(), QString::fromLatin1(TabIni));
    QVERIFY(runStartup());
    Dataset &list = DataModule1->ProgQuery;
    DBGrid *grid = mainChild<DBGrid>("Grid1");

    choose("ToolSortCombo", QStringLiteral("T_DESCRIPTION"));
    edit("ToolFilterEdit")->setText(QStringLiteral("T"));
    // Uses the dataset's field index as the grid column index. The emitted title click builds a
    // mode-3 join.
    grid->horizontalHeader()->sectionClicked(list.fieldIndex(QStringLiteral("P_PART_NUMBER")));
    // The engine's error reaches the user as exactly one prompt.
    QCOMPARE(program_->prompts.texts().size(), 1);
    QVERIFY2(program_->prompts.texts().first().contains(QStringLiteral("ambiguous column name")),
             qPrintable(program_->prompts.texts().first()));
    // After the refusal the list stays closed but keeps the refused statement. The grid and the
    // item rows are empty.
    QVERIFY(!list.isOpen());
    QVERIFY(list.sql().endsWith(QStringLiteral("T_DESCRIPTION like 'T%' order by P_PART_NUMBER")));
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(DataModule1->ToolTable.recordCount(), 0);

    // The rejected title does not stay: the next rebuild works.
    click("TeSpeedButton2");
    QVERIFY(list.isOpen());
    // Three operations, and two item rows for the current one.
    QCOMPARE(list.recordCount(), 3);
    QCOMPARE(DataModule1->ToolTable.recordCount(), 2);
    QCOMPARE(program_->prompts.texts().size(), 1);
}

void OperationListTest::tabChangeRefillsFindList()
{
    start();
    QTabWidget *tabs = mainChild<QTabWidget>("MainPageControl");
    // Set by Tab=4 in the ini file written by start().
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Tools"));
    // The tab-change handling at the end of start-up already gave the list the tool
    // columns, without the empty entry.
    QCOMPARE(combo("ToolSortCombo")->count(), DataModule1->ToolTable.fieldCount());
    QCOMPARE(combo("ToolSortCombo")->currentText(), QString());

    ToolLibrary->show();
    FixtureLibrary->show();
    // Index 5 is the sixth tab, Fixtures, which is tab number 6 in the 1-based look-ups.
    tabs->setCurrentIndex(5); // Fixtures
    QStringList entries;
    for (int i = 0; i < combo("ToolSortCombo")->count(); ++i)
        entries << combo("ToolSortCombo")->itemText(i);
    // The six columns kept by start(), listed in alphabetical order and with no empty entry.
    QCOMPARE(entries, QStringList({"S_COUNTER", "S_ID", "S_NUMBER", "T_DESCRIPTION", "T_LINK", "T_USE_LINK"}));
    QCOMPARE(combo("ToolSortCombo")->currentText(), QString());
    // Switching tabs hides the tool library window and keeps the fixture library window shown.
    QVERIFY(!ToolLibrary->isVisible());
    QVERIFY(FixtureLibrary->isVisible());
    QCOMPARE(mainChild<QToolButton>("LibraryButton")->toolTip(), QStringLiteral("Fixtures Library"));
    QCOMPARE(ActiveItemTableName(), QStringLiteral("Fixtures"));
    QCOMPARE(ActiveItemGrid(), MainForm->itemGrid(6));
    QCOMPARE(ActiveLibraryQuery(), &DataModule1->FixtureQuery);

    // The search now looks in the fixture rows.
    choose("ToolSortCombo", QStringLiteral("T_DESCRIPTION"));
    edit("ToolFilterEdit")->setText(QStringLiteral("Fixtures 2"));
    click("TeSpeedButton1");
    QCOMPARE(column(DataModule1->ProgQuery, QStringLiteral("P_PART_NUMBER")), QStringList({"PN-0002"}));
    // Hides the window opened above before the test ends.
    FixtureLibrary->hide();
}

void OperationListTest::lookupsFollowTypedTabName()
{
    start();
    // The look-ups go by the caption text in the settings window, not by the tab's index.
    QCOMPARE(ActiveTabCaption(), QStringLiteral("Tools"));
    QVERIFY(ActiveTabSortsByNumber());
    // Typed in the settings window, not saved: the caption stays, the look-ups fail.
    Settings->TabName5->setText(QStringLiteral("Cutters"));
    QCOMPARE(ActiveItemGrid(), nullptr);
    QCOMPARE(ActiveItemTableName(), QString());
    QCOMPARE(ActiveLibraryQuery(), nullptr);
    QVERIFY(!ActiveTabSortsByNumber());
    // Another tab of the same name wins by its higher number.
    Settings->TabName7->setText(QStringLiteral("Tools"));
    // Tab 7 is now named Tools. Grid and table follow that tab number, which is why the table is
    // Gages.
    QCOMPARE(ActiveItemGrid(), MainForm->itemGrid(7));
    QCOMPARE(ActiveItemTableName(), QStringLiteral("Gages"));
}

QTEST_MAIN(OperationListTest)
#include "tst_operationlist.moc"
