/*
 * Drives a started program through the three windows that offer stored queries: the main form, the
 * router and the process library. init builds a fresh workspace holding parts, router headings,
 * library processes and the StoredQueries rows, runs start-up and drops its prompts. cleanup
 * destroys that workspace, so each test function starts from a new program. target maps a window
 * name to its list, the dataset a chosen entry replaces, and the controls whose texts fill [*1]
 * onward. setParams fills those controls, pickFromPopup opens the list and acts as a user would,
 * and each test then checks the dataset's statement, whether it is open, and the prompts shown.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "library/librarywindow.h"
#include "router/router.h"
#include "settings/settingsform.h"
#include "shell/prompter.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

namespace TW = TestWorkspace;

namespace {

// Groups: 1 is main, 2 is library, 97 is router, 99 is both main and library, and 3 is no window.
// Row 8 has an empty title. Quotes inside the statements are doubled for SQL.
const char *const StoredQueries =
    // Inserted out of id order: the lists follow the ids.
    "INSERT INTO SQLTable(SQL_ID, \"Group\", Title, SQLStatement) VALUES"
    "(9, 2, 'Lib upper', 'select * from libraryprocess where t_description <> ''[*1]'''),"
    "(1, 1, 'Main filter', 'select * from programs where P_PART_NUMBER like ''[*1]%'' order by P_PART_NUMBER'),"
    "(2, 1, 'Main keep case', 'select * from programs where P_OPERATION <> ''[*1]'''),"
    "(3, 97, 'Router filter', 'select * from routerheading where routernumber like ''[*1]%'''),"
    "(4, 2, 'Lib desc', 'select * from libraryprocess where t_description like ''[*1]%'''),"
    "(5, 2, 'Lib machine', 'select * from libraryprocess where t_machine = ''[*3]'''),"
    "(6, 99, 'Both', 'select * from programs'),"
    "(7, 3, 'Nowhere', 'select 7'),"
    "(8, 1, '', 'select 8');";

// These two values are sentinels for run's sql column: the statement must stay as it was, or the
// dataset must end up closed with no statement.
const QString Unchanged = QStringLiteral("<unchanged>");
const QString Closed = QStringLiteral("<closed>");

// Returns the texts of all items in order, including the leading empty entry.
QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Chooses text in a read-only list, adding it when the list lacks it.
void choose(QComboBox *combo, const QString &text)
{
    // The match is exact and case-sensitive, so Lathe and LATHE count as different items.
    int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        combo->addItem(text);
        index = combo->count() - 1;
    }
    // Changing the index emits currentIndexChanged, so handlers connected to it run here, just as
    // they would for a user's choice.
    combo->setCurrentIndex(index);
}

// Sets how pickFromPopup leaves the opened list: Return on the entry, a click on it, or Escape.
enum class Pick { Keyboard, Mouse, Escape };

// What the user does: a click opens the list; the arrow keys move to the entry and
// Return takes it, or a click on the entry takes it, or Escape leaves the list.
void pickFromPopup(QComboBox *combo, const QString &text, Pick how)
{
    // An entry the list lacks, such as an id with no row, is added first so that it can be picked.
    if (combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        combo->addItem(text);
    const int target = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A click on the closed combo opens its popup, which appears asynchronously, hence the wait
    // that follows.
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    if (how == Pick::Mouse) {
        // A release too soon after the opening click is taken as part of it.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // Finds the centre of the target row in viewport coordinates; the move and the click both
        // land there.
        const QPoint at = view->visualRect(view->model()->index(target, 0)).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    } else {
        // Takes at most count steps, each moving one row toward the target. The check after the
        // loop fails if the highlight never reaches it.
        for (int step = 0; step < combo->count() && view->currentIndex().row() != target; ++step)
            QTest::keyClick(view, view->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(view->currentIndex().row(), target);
        // With Escape the arrow keys have still moved the highlight, but the list closes without
        // taking that entry.
        QTest::keyClick(view, how == Pick::Keyboard ? Qt::Key_Return : Qt::Key_Escape);
    }
    // The popup must be closed before the caller inspects the outcome.
    QTRY_VERIFY(!view->isVisible());
}

// One window's stored-query list, the dataset it replaces and the controls whose
// texts fill the placeholders, in placeholder order.
struct Target {
    QComboBox *list = nullptr;
    Dataset *dataset = nullptr;
    // Only the main window has a grid to check; the router and library leave this null.
    DBGrid *grid = nullptr;
    // Holds line edits or combo boxes, with index 0 filling [*1], index 1 filling [*2], and so on.
    QList<QWidget *> controls;
};

// Any name other than main or router selects the process library.
Target target(const QString &window)
{
    TDataModule1 &dm = *DataModule1;
    Target t;
    if (window == QLatin1String("main")) {
        t = {mainChild<QComboBox>("SQLComboBox"),
             &dm.ProgQuery,
             mainChild<DBGrid>("Grid1"),
             {mainChild<QLineEdit>("PartFilterEdit"), mainChild<QLineEdit>("ToolFilterEdit"),
              mainChild<QComboBox>("PartSortCombo"), mainChild<QComboBox>("ToolSortCombo")}};
    } else if (window == QLatin1String("router")) {
        // The router has three controls, matching the three placeholders it fills.
        t = {Router->SQLComboBox, &dm.RouterQuery, nullptr, {Router->TeEdit1, Router->TeEdit2, Router->PartFilterEdit}};
    } else {
        t = {ProcessLibrary->LibrarySQLComboBox,
             &dm.ProcessQuery,
             nullptr,
             {ProcessLibrary->Param1, ProcessLibrary->Param2, ProcessLibrary->TeComboBox2, ProcessLibrary->TeComboBox1,
              ProcessLibrary->TeComboBox3}};
        // Something else than the whole table, so that a change shows.
        t.dataset->setSql(QStringLiteral("select * from libraryprocess where s_counter=1"));
        t.dataset->open();
    }
    return t;
}

void setParams(const Target &t, const QStringList &params)
{
    for (int i = 0; i < t.controls.size(); ++i) {
        const QString text = params.value(i);
        // value() gives an empty string past the end of params, so a short list clears the
        // remaining controls. An empty text clears a combo's selection instead of adding an empty
        // item.
        if (auto *edit = qobject_cast<QLineEdit *>(t.controls[i]))
            edit->setText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(t.controls[i]))
            text.isEmpty() ? combo->setCurrentIndex(-1) : choose(combo, text);
    }
}

} // namespace

// Stored queries chosen in the three windows that offer them, on a started program.
class StoredQueryRunTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lists();
    void run_data();
    void run();
    void runByMouse_data();
    void runByMouse();
    void escapeRunsNothing_data();
    void escapeRunsNothing();
    void hidingRunsNothing_data();
    void hidingRunsNothing();
    void destroyingRunsNothing_data();
    void destroyingRunsNothing();

private:
    // Owns the started program for a single test function.
    std::unique_ptr<TestProgram> program_;
};

void StoredQueryRunTest::init()
{
    // A new program for each test function, so a window deleted or a flag changed in one test does
    // not reach the next.
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());

    TW::create(program_->home(), TW::All);
    TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 3, 1);
    TW::exec(program_->home() + QStringLiteral("Verodan.mdb"),
             QStringLiteral(
                 "INSERT INTO routerheading(routernumber, partnumber) VALUES('R-1', 'PN-0001'), ('S-2', 'PN-0002')"));
    TW::exec(program_->home() + QStringLiteral("ProcessLibrary.mdb"),
             QStringLiteral(
                 "INSERT INTO libraryprocess(t_machine, t_description) VALUES('LATHE', 'ABC turn'), ('MILL', 'Face')"));
    // Inserts the StoredQueries rows into settings.mdb before start-up, which fills the lists from
    // them.
    TW::exec(program_->home() + QStringLiteral("settings.mdb"), QString::fromLatin1(StoredQueries));
    // Start-up must succeed and leave all four windows in place, since the tests reach them
    // through these globals.
    QVERIFY(runStartup());
    QVERIFY(MainForm && Router && ProcessLibrary && Settings);
    // The gate must be open after start-up; run closes it for its gate-closed rows.
    QVERIFY(Flags::StoredQueryGate);
    // Prompts from start-up are dropped so that each test sees only its own.
    program_->prompts.clear();
}

void StoredQueryRunTest::cleanup()
{
    program_.reset();
}

void StoredQueryRunTest::lists()
{
    // Filled at the end of start-up; each list begins with one empty entry.
    auto check = [](const QStringList &router) {
        QCOMPARE(items(mainChild<QComboBox>("SQLComboBox")),
                 (QStringList{"", "Main filter {1}", "Main keep case {2}", "Both {6}"}));
        QCOMPARE(items(ProcessLibrary->LibrarySQLComboBox),
                 (QStringList{"", "Lib desc {4}", "Lib machine {5}", "Both {6}", "Lib upper {9}"}));
        QCOMPARE(items(Router->SQLComboBox), router);
    };
    check({"", "Router filter {3}"});
    // The library list carries a tag property of 2, the same number as the library's group.
    QCOMPARE(ProcessLibrary->LibrarySQLComboBox->property("tag").toInt(), 2);

    // A row still being typed into the stored-query editor is stored first.
    Dataset &editor = Settings->SettingsSQLTable;
    // When stored, the new row gets id 10, one past the highest inserted id of 9.
    editor.append();
    editor.setValue(QStringLiteral("Group"), 97);
    editor.setValue(QStringLiteral("Title"), QStringLiteral("Typed"));
    editor.setValue(QStringLiteral("SQLStatement"), QStringLiteral("select * from routerheading"));
    MainForm->FillSQLComboBoxes();
    // Refilling posts the pending edit, so the editor is back in browse state and the row is now
    // in the table.
    QCOMPARE(editor.state(), DatasetState::Browse);
    check({"", "Router filter {3}", "Typed {10}"});
    QCOMPARE(DataModule1->Settings.scalar(QStringLiteral("SELECT Title FROM SQLTable WHERE SQL_ID=10")).toString(),
             QStringLiteral("Typed"));

    // Without the settings window only the empty entries are left.
    TSettings *settings = Settings;
    // The global is cleared only for this call and restored at once, so the settings window is
    // still found afterwards.
    Settings = nullptr;
    MainForm->FillSQLComboBoxes();
    Settings = settings;
    // Each list keeps just its leading empty entry.
    for (QComboBox *combo :
         {mainChild<QComboBox>("SQLComboBox"), ProcessLibrary->LibrarySQLComboBox, Router->SQLComboBox})
        QCOMPARE(items(combo), QStringList{QString()});
    // Neither refill prompts the user.
    QVERIFY(program_->prompts.prompts().empty());
}

void StoredQueryRunTest::run_data()
{
    QTest::addColumn<QString>("window"); // main, router, library
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("params"); // the window's parameter controls, in placeholder order
    // gate sets Flags::StoredQueryGate just before the pick; false must run nothing and show no
    // prompt.
    QTest::addColumn<bool>("gate");
    QTest::addColumn<QString>("sql"); // the dataset's statement afterwards
    // The single prompt expected, or an empty string when no prompt is expected.
    QTest::addColumn<QString>("message");

    const QString mainFilter =
        QStringLiteral("select * from programs where P_PART_NUMBER like '[*1]%' order by P_PART_NUMBER");
    const QStringList none;
    // Picking the empty entry leaves the main query as it is.
    QTest::newRow("main blank") << "main"
                                << "" << none << true << Unchanged << "";
    QTest::newRow("main filled") << "main"
                                 << "Main filter {1}" << QStringList{"PN-0002"} << true
                                 << "select * from programs where P_PART_NUMBER like 'PN-0002%' order by P_PART_NUMBER"
                                 << "";
    // An unfilled placeholder prompts with the unsubstituted statement and closes the main
    // dataset.
    QTest::newRow("main [*1] left") << "main"
                                    << "Main filter {1}" << none << true << Closed
                                    << QStringLiteral("Bad Parameter in ") + mainFilter;
    QTest::newRow("main keeps case") << "main"
                                     << "Main keep case {2}" << QStringList{"abc"} << true
                                     << "select * from programs where P_OPERATION <> 'abc'"
                                     << "";
    // An entry whose id has no row closes the main dataset without a prompt.
    QTest::newRow("main id with no row") << "main"
                                         << "Gone {999}" << none << true << Closed << "";
    QTest::newRow("main gate closed") << "main"
                                      << "Main filter {1}" << QStringList{"PN"} << false << Unchanged << "";

    const QString routerDefault = QStringLiteral("select * from routerheading order by partnumber");
    // In the router both the empty entry and an id with no row restore its default statement.
    QTest::newRow("router blank") << "router"
                                  << "" << none << true << routerDefault << "";
    QTest::newRow("router filled") << "router"
                                   << "Router filter {3}" << QStringList{"S-"} << true
                                   << "select * from routerheading where routernumber like 'S-%'"
                                   << "";
    // Only [*1] is empty here; x and y fill the router's other two controls.
    QTest::newRow("router [*1] left") << "router"
                                      << "Router filter {3}" << QStringList{"", "x", "y"} << true << Closed
                                      << "Bad Parameter in select * from routerheading where routernumber like '[*1]%'";
    QTest::newRow("router id with no row") << "router"
                                           << "Gone {999}" << none << true << routerDefault << "";
    QTest::newRow("router gate closed") << "router"
                                        << "" << none << false << Unchanged << "";

    QTest::newRow("library blank") << "library"
                                   << "" << none << true << "select * from libraryprocess"
                                   << "";
    // In the library an empty Param1 becomes nothing, so the pattern becomes '%', which matches
    // every description.
    QTest::newRow("library empty Param1 replaced")
        << "library"
        << "Lib desc {4}" << none << true << "select * from libraryprocess where t_description like '%'"
        << "";
    QTest::newRow("library upper-cases") << "library"
                                         << "Lib upper {9}" << QStringList{"abc"} << true
                                         << "select * from libraryprocess where t_description <> 'ABC'"
                                         << "";
    QTest::newRow("library machine") << "library"
                                     << "Lib machine {5}" << QStringList{"", "", "Lathe"} << true
                                     << "select * from libraryprocess where t_machine = 'LATHE'"
                                     << "";
    // A machine of all leaves [*3], so the library prompts. Unlike the main window, it keeps its
    // dataset as it was.
    QTest::newRow("library machine all") << "library"
                                         << "Lib machine {5}" << QStringList{"", "", "all"} << true << Unchanged
                                         << "Bad Parameter in select * from libraryprocess where t_machine = '[*3]'";
    // In the library an id with no row changes nothing and shows no prompt.
    QTest::newRow("library id with no row") << "library"
                                            << "Gone {999}" << none << true << Unchanged << "";
    QTest::newRow("library gate closed") << "library"
                                         << "" << none << false << Unchanged << "";
}

void StoredQueryRunTest::run()
{
    QFETCH(QString, window);
    QFETCH(QString, entry);
    QFETCH(QStringList, params);
    QFETCH(bool, gate);
    QFETCH(QString, sql);
    QFETCH(QString, message);

    const Target t = target(window);
    QComboBox *list = t.list;
    Dataset *dataset = t.dataset;
    DBGrid *grid = t.grid;
    // Parameters are set before the library's statement is replaced, for the reason given below.
    setParams(t, params);
    if (window == QLatin1String("library")) {
        // Something else than the whole table, so that a change shows (set after the
        // machine and sort boxes, whose changes query the library themselves).
        dataset->setSql(QStringLiteral("select * from libraryprocess where s_counter=1"));
        dataset->open();
    }
    // The statement and row count are recorded after every setup step, so that only the pick
    // itself can change them.
    const QString before = dataset->sql();
    const int rowsBefore = dataset->recordCount();
    QVERIFY(dataset->isOpen());
    Flags::StoredQueryGate = gate;

    // The popup opens only on a window that is shown and exposed.
    list->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    pickFromPopup(list, entry, Pick::Keyboard);
    // The list shows the picked entry even in rows where nothing runs.
    QCOMPARE(list->currentText(), entry);

    // Expects exactly the expected prompt, or no prompt at all.
    QCOMPARE(program_->prompts.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (sql == Unchanged) {
        QCOMPARE(dataset->sql(), before);
        QVERIFY(dataset->isOpen());
        QCOMPARE(dataset->recordCount(), rowsBefore);
    } else if (sql == Closed) {
        QVERIFY(!dataset->isOpen());
        QCOMPARE(dataset->sql(), QString());
        // Only the main window has a grid, and it must be emptied along with its dataset.
        if (grid)
            QCOMPARE(grid->model()->rowCount(), 0);
    } else {
        QCOMPARE(dataset->sql(), sql);
        QVERIFY(dataset->isOpen());
    }
    // The main grid must show the rows of the new statement.
    if (window == QLatin1String("main") && sql.startsWith(QLatin1String("select")))
        QCOMPARE(grid->model()->rowCount(), dataset->recordCount());
}

void StoredQueryRunTest::runByMouse_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("sql");

    QTest::newRow("main") << "main"
                          << "Main keep case {2}" << QStringList{"abc"}
                          << "select * from programs where P_OPERATION <> 'abc'";
    QTest::newRow("router") << "router"
                            << "Router filter {3}" << QStringList{"S-"}
                            << "select * from routerheading where routernumber like 'S-%'";
    QTest::newRow("library") << "library"
                             << "Lib upper {9}" << QStringList{"abc"}
                             << "select * from libraryprocess where t_description <> 'ABC'";
}

// A click on the entry in the open list runs that entry, once.
void StoredQueryRunTest::runByMouse()
{
    QFETCH(QString, window);
    QFETCH(QString, entry);
    QFETCH(QStringList, params);
    QFETCH(QString, sql);

    const Target t = target(window);
    setParams(t, params);
    t.list->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.list->window()));
    pickFromPopup(t.list, entry, Pick::Mouse);
    QCOMPARE(t.list->currentText(), entry);
    // A mouse pick runs the entry exactly as Return does.
    QCOMPARE(t.dataset->sql(), sql);
    QVERIFY(t.dataset->isOpen());
    // A filled entry runs without any prompt.
    QVERIFY(program_->prompts.prompts().empty());
}

void StoredQueryRunTest::escapeRunsNothing_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main") << "main";
    QTest::newRow("router") << "router";
    QTest::newRow("library") << "library";
}

// Escape leaves the list as it was: no entry is chosen and nothing runs.
void StoredQueryRunTest::escapeRunsNothing()
{
    QFETCH(QString, window);
    const Target t = target(window);
    t.list->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.list->window()));
    const QString shown = t.list->currentText();
    const QString before = t.dataset->sql();
    // The last item is the target, so the arrow keys move the highlight before Escape closes the
    // list.
    pickFromPopup(t.list, t.list->itemText(t.list->count() - 1), Pick::Escape);
    QCOMPARE(t.list->currentText(), shown);
    QCOMPARE(t.dataset->sql(), before);
    QVERIFY(t.dataset->isOpen());
    QVERIFY(program_->prompts.prompts().empty());
}

void StoredQueryRunTest::hidingRunsNothing_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("params");
    // Each entry lacks a parameter: every run of it asks the user about it.
    QTest::newRow("main") << "main"
                          << "Main filter {1}" << QStringList();
    // The router's [*1] and the library's all machine are the parameters left unfilled in the rows
    // below.
    QTest::newRow("router") << "router"
                            << "Router filter {3}" << QStringList();
    QTest::newRow("library") << "library"
                             << "Lib machine {5}" << QStringList{"", "", "all"};
}

// The chosen entry ran once; hiding, showing and closing the window run nothing.
void StoredQueryRunTest::hidingRunsNothing()
{
    QFETCH(QString, window);
    QFETCH(QString, entry);
    QFETCH(QStringList, params);

    const Target t = target(window);
    setParams(t, params);
    QWidget *w = t.list->window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    pickFromPopup(t.list, entry, Pick::Keyboard);
    // A single prompt from the pick shows that the entry ran exactly once; it is cleared so that
    // any later run would show up.
    QCOMPARE(program_->prompts.texts().size(), 1);
    QVERIFY(program_->prompts.texts().constFirst().startsWith(QLatin1String("Bad Parameter in ")));
    program_->prompts.clear();

    // Hiding, re-showing and then closing must not run the entry again.
    w->hide();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->close();
    // Events from the close are handled before the prompts are checked.
    QCoreApplication::processEvents();
    // The list still shows the chosen entry after the close.
    QCOMPARE(t.list->currentText(), entry);
    QVERIFY(program_->prompts.prompts().empty());
}

void StoredQueryRunTest::destroyingRunsNothing_data()
{
    // Uses the same rows, each with an unfilled parameter, so that any extra run would show up as
    // a prompt.
    hidingRunsNothing_data();
}

// A window destroyed while shown (its list hides on the way) runs nothing either.
void StoredQueryRunTest::destroyingRunsNothing()
{
    QFETCH(QString, window);
    QFETCH(QString, entry);
    QFETCH(QStringList, params);

    const Target t = target(window);
    setParams(t, params);
    QWidget *w = t.list->window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    pickFromPopup(t.list, entry, Pick::Keyboard);
    QCOMPARE(program_->prompts.texts().size(), 1);
    program_->prompts.clear();

    // Deleting the main form must leave MainForm null on its own, which the check requires. The
    // router and library globals are cleared here after their deletion.
    if (w == MainForm) {
        delete MainForm;
        QVERIFY(!MainForm);
    } else if (w == Router) {
        delete Router;
        Router = nullptr;
    } else {
        delete ProcessLibrary;
        ProcessLibrary = nullptr;
    }
    // Events queued by the destruction, such as the list hiding, are handled before the prompts
    // are checked.
    QCoreApplication::processEvents();
    QVERIFY(program_->prompts.prompts().empty());
}

QTEST_MAIN(StoredQueryRunTest)
#include "tst_storedqueryrun.moc"
