/*
 * Tests how library rows are pushed into the item rows linked to them, driving the library windows
 * the way a user does. start() builds a plan of three operations and a process library with two
 * tools, runs start-up and clears the prompts. A test then clicks a library button, and withModal
 * reads or dismisses the modal update list or where-used window while the click's nested event
 * loop runs. Results are checked through SQL on the plan, the propagation counters and the
 * rendered grid. init sends printed reports into printed_ and makes the home folder current, and
 * cleanup restores both and clears Flags::StopRequest.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "library/librarywindow.h"
#include "library/propagation.h"
#include "library/updatelist.h"
#include "library/whereused.h"
#include "reports/reportrun.h"
#include "shell/mainwindowhost.h"
#include "shell/prompter.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

namespace TW = TestWorkspace;
namespace UI = UiDriver;

namespace {

// The same tab names as the operation list tests. Tab=4 opens the fifth tab, Tools.
const char *const TabIni = "[Tarnel]\nTabName1=Process\nTabName2=Control\nTabName3=Setup\nTabName4=Op. Detail\n"
                           "TabName5=Tools\nTabName6=Fixtures\nTabName7=Gages\nTab=4\n";

// Builds the lines that close the update list. For example, Summary(3, 1, 2) ends with "(2 found
// but not changed)", which is found minus changed.
const QStringList Summary(int found, int changed, int unique)
{
    return {QStringLiteral("__________"), QStringLiteral("%1 items found").arg(found),
            QStringLiteral("%1 items changed").arg(changed), QStringLiteral("%1 Unique Operations").arg(unique),
            QStringLiteral("(%1 found but not changed)").arg(found - changed)};
}

// Runs action; while it runs, the first modal Window that shows is handed to fn.
// The watch ends with the call, so no later test meets it.
template <class Window>
bool withModal(const std::function<void(Window *)> &fn, const std::function<void()> &action)
{
    // Set when fn has run.
    bool seen = false;
    QTimer watch;
    watch.setInterval(10);
    // The timer fires only while action runs an event loop, such as a modal exec. It does nothing
    // until the active modal widget is a Window, then stops so that fn runs once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *w = qobject_cast<Window *>(QApplication::activeModalWidget())) {
            watch.stop();
            seen = true;
            fn(w);
        }
    });
    watch.start();
    action();
    // Stops the watch even when no modal appeared, and the return value tells the caller which
    // case happened.
    watch.stop();
    return seen;
}

QByteArray titleReport(const QString &title)
{
    // A one-band report whose title holds the given label and an expression that prints "Part "
    // and the current part number. printTarnels looks for that prefix. The title is put into the
    // XML as it is.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report format=\"verodan-report\" version=\"1\">\n"
           "<page paper=\"Letter\"/>\n<title height=\"12\"><label x=\"0\" y=\"0\" width=\"80\" height=\"6\" text=\""
           + title.toUtf8()
           + "\"/><expression x=\"90\" y=\"0\" width=\"80\" height=\"6\" expr=\"'Part ' + "
             "ProgDataSource.P_PART_NUMBER\"/></title>\n</report>\n";
}

} // namespace

// Library changes pushed into linked items the way the user does it: the library
// window's buttons clicked, the update list read and its buttons clicked.
class PropagationTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void updateItem_data();
    void updateItem();
    void updateListAboveItsLibrary();
    void refusedValueStopsTheRun();
    void gageControl_data();
    void gageControl();
    void updateAllStops_data();
    void updateAllStops();
    void updateAllEveryRow();
    void printList();
    void printTarnels();
    void whereUsed();
    void divergenceMarks_data();
    void divergenceMarks();

private:
    QString home() const { return program_->home(); }
    QString plan() const { return home() + QStringLiteral("Verodan.mdb"); }
    QString library() const { return home() + QStringLiteral("ProcessLibrary.mdb"); }
    // Operations 1 .. 3 without items; library tools 1 ("Drill 6", 6 mm, no vendor) and
    // 2 ("Mill 10", 10 mm); itemsSql adds the Tools rows, librarySql changes the library.
    void start(const QString &itemsSql, const QString &librarySql = {}, const QString &ini = {},
               const QString &settingsSql = {});
    // Reads one value from the plan through the program's own connection, so it sees what the
    // program wrote.
    QString planText(const QString &sql) const { return DataModule1->ADOConnection1.scalar(sql).toString(); }
    // Clicks a library window's button and returns the update list's lines as shown
    // ("<none>" when the list did not show); the list is closed with its button.
    QStringList clickAndRead(TLibraryWindow *window, QAbstractButton *button);

    std::unique_ptr<TestProgram> program_;
    // Every report sent to the print sink during the test, in order.
    QList<report::RenderedDocument> printed_;
    // The sink that was in place before init, put back in cleanup.
    ReportPrintSink before_;
    QString oldCurrent_;
};

void PropagationTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
    printed_.clear();
    oldCurrent_ = QDir::currentPath();
    // Report files such as list.qr2 are looked up relative to the current folder, which is the
    // test's home.
    QDir::setCurrent(home());
    before_ = setReportPrintSink([this](report::RenderedDocument &&doc) { printed_ << std::move(doc); });
}

void PropagationTest::cleanup()
{
    setReportPrintSink(before_);
    QDir::setCurrent(oldCurrent_);
    program_.reset();
    // A stop requested in one test must not carry into the next.
    Flags::StopRequest = false;
}

void PropagationTest::start(const QString &itemsSql, const QString &librarySql, const QString &ini,
                            const QString &settingsSql)
{
    // TW::All also creates the library and settings databases that the later exec calls write to.
    TW::create(home(), TW::All);
    if (!settingsSql.isEmpty())
        TW::exec(home() + QStringLiteral("settings.mdb"), settingsSql);
    TW::addOperations(plan(), 3, 0);
    // Operations get numbers 10, 20 and 30, so update list lines read like PN-0001-10.
    TW::exec(plan(), QStringLiteral("UPDATE programs SET P_OPERATION = P_ID * 10;") + itemsSql);
    // The first library tool has an empty vendor and the second has the vendor Acme. Some
    // expectations depend on this.
    TW::exec(library(), QStringLiteral("INSERT INTO librarytools(s_counter, t_machine, T_DESCRIPTION, "
                                       "T_DIAMETER, T_VENDOR) VALUES(1, 'LATHE', 'Drill 6', 6, ''),"
                                       "(2, 'LATHE', 'Mill 10', 10, 'Acme');")
                            + librarySql);
    // Extra ini lines go after the [Tarnel] block, so they belong to the same section.
    TW::writeIni(home(), QString::fromLatin1(TabIni) + ini);
    QVERIFY(runStartup());
    QVERIFY(ToolLibrary && UpdateList);
    // Start-up prompts are dropped, so a test counts only the prompts it causes itself.
    program_->prompts.clear();
}

QStringList PropagationTest::clickAndRead(TLibraryWindow *window, QAbstractButton *button)
{
    QStringList lines{QStringLiteral("<none>")};
    if (!window->isVisible())
        UI::showActive(window);
    withModal<TUpdateList>(
        [&](TUpdateList *list) {
            // Reads the list's text before closing it.
            lines = list->TeMemo1->toPlainText().split(QLatin1Char('\n'));
            UI::clickButton(list->TeButton1);
        },
        [&] { UI::clickButton(button); });
    return lines;
}

// ---------------------------------------------------------------------------

void PropagationTest::updateItem_data()
{
    // Each row's item inserts, the expected update list, the rows by S_COUNTER afterwards, and the
    // ids that "changed" should hold.
    QTest::addColumn<QString>("items");      // Tools rows: S_COUNTER, S_ID, T_LINK, T_USE_LINK, text, dia, vendor
    QTest::addColumn<QStringList>("lines");  // the update list as shown
    QTest::addColumn<QString>("stored");     // description/diameter/vendor of the rows by key afterwards
    QTest::addColumn<QString>("changedIds"); // rows of "changed"

    const QString ins =
        QStringLiteral("INSERT INTO Tools(S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_DESCRIPTION, "
                       "T_DIAMETER, T_VENDOR) VALUES");
    // Rows 1 to 3 link library row 1 and are the three found. Row 3 has T_USE_LINK 0, so it keeps
    // Drill 4 and is not listed. Row 4 links library row 2 and is untouched. Row 2 already matches
    // apart from its vendor. The expected data keeps Bolt where the library vendor is empty, so
    // row 2 is listed in parentheses as found but not changed.
    QTest::newRow("3 found, 1 changed, 1 equal, 1 detached")
        << ins
               + "(1, 1, 1, 1, 1, 'Drill 5', 5, 'Acme'), (2, 2, 1, 1, 1, 'Drill 6', 6, 'Bolt'),"
                 "(3, 3, 1, 1, 0, 'Drill 4', 4, 'Cut'), (4, 3, 2, 2, 1, 'Other', 1, 'X')"
        << (QStringList{"PN-0001-10", "(PN-0002-20)"} + Summary(3, 1, 2))
        << "Drill 6/6.0/Acme,Drill 6/6.0/Bolt,Drill 4/4.0/Cut,Other/1.0/X"
        << "1,2";
    // Both rows of operation 1 change, but the operation is listed once, and unique is 1.
    QTest::newRow("two changed rows of one operation: one line")
        << ins + "(1, 1, 1, 1, 1, 'Drill 5', 5, ''), (2, 1, 2, 1, 1, 'Drill 7', 7, '')"
        << (QStringList{"PN-0001-10"} + Summary(2, 2, 1)) << "Drill 6/6.0/,Drill 6/6.0/"
        << "1,1";
    QTest::newRow("a changed and an unchanged row of one operation: two lines")
        << ins + "(1, 1, 1, 1, 1, 'Drill 5', 5, ''), (2, 1, 2, 1, 1, 'Drill 6', 6, '')"
        << (QStringList{"PN-0001-10", "(PN-0001-10)"} + Summary(2, 1, 2)) << "Drill 6/6.0/,Drill 6/6.0/"
        << "1,1";
    // No operation has S_ID 9 or 8, so the line shows an empty P_ID. The rows are still updated
    // and their ids are still written to "changed".
    QTest::newRow("no operation of that key")
        << ins + "(1, 9, 1, 1, 1, 'Drill 5', 5, ''), (2, 8, 1, 1, 1, 'Drill 6', 6, '')"
        << (QStringList{"P_ID=", "(P_ID=)"} + Summary(2, 1, 2)) << "Drill 6/6.0/,Drill 6/6.0/"
        << "9,8";
    // Rows whose S_ID is 0 or NULL are reported as bad, with their S_COUNTER, and are left out of
    // "changed". The expected text shows they are still rewritten.
    QTest::newRow("S_ID 0 and empty")
        << ins
               + "(5, 0, 1, 1, 1, 'Drill 5', 5, 'Acme'), (6, NULL, 1, 1, 1, 'Drill 5', 5, ''),"
                 "(7, 2, 1, 1, 1, 'Drill 5', 5, '')"
        << (QStringList{"(Bad S_ID in ToolTable S_COUNTER=5)", "(Bad S_ID in ToolTable S_COUNTER=6)", "PN-0002-20"}
            + Summary(3, 1, 1))
        << "Drill 6/6.0/Acme,Drill 6/6.0/,Drill 6/6.0/"
        << "2";
}

void PropagationTest::updateItem()
{
    QFETCH(QString, items);
    QFETCH(QStringList, lines);
    QFETCH(QString, stored);
    QFETCH(QString, changedIds);

    // "changed" of an earlier run is emptied by the next one.
    start(items + QLatin1Char(';'), {}, {});
    // An id left by an earlier run, which this run must clear.
    TW::exec(plan(), QStringLiteral("INSERT INTO changed(p_id) VALUES(77)"));
    QCOMPARE(clickAndRead(ToolLibrary, ToolLibrary->TeButton1), lines);
    // Diameters come back as 6.0 and 4.0, so the expected strings carry one decimal.
    QCOMPARE(planText(QStringLiteral("SELECT group_concat(T_DESCRIPTION || '/' || T_DIAMETER || '/' || T_VENDOR) "
                                     "FROM (SELECT * FROM Tools ORDER BY S_COUNTER)")),
             stored);
    // Orders by rowid, so the ids are checked in the order the run wrote them.
    QCOMPARE(planText(QStringLiteral("SELECT group_concat(p_id) FROM (SELECT p_id FROM changed ORDER BY rowid)")),
             changedIds);
    QVERIFY(program_->prompts.prompts().empty());
    // The counters start again at 0 after the summary.
    QCOMPARE(Propagation::currentRun().found, 0);
    QCOMPARE(Propagation::currentRun().unique, 0);
}

// The library window stays above the main window only, not above other programs, and
// the update list it opens stands above the library window.
void PropagationTest::updateListAboveItsLibrary()
{
    start(QStringLiteral("INSERT INTO Tools(S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_DESCRIPTION) "
                         "VALUES(1, 1, 1, 1, 1, 'Drill 5');"));
    UI::showActive(MainForm);
    UI::showActive(ToolLibrary);
    // No top-level window may stay on top of other programs.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!(w->windowFlags() & Qt::WindowStaysOnTopHint), qPrintable(w->objectName()));
    QVERIFY(ToolLibrary->windowHandle());
    // The library window is transient for the main window, and the update list is transient for
    // the library window.
    QCOMPARE(ToolLibrary->windowHandle()->transientParent(), MainForm->windowHandle());
    QWindow *listOwner = nullptr;
    withModal<TUpdateList>(
        [&](TUpdateList *list) {
            listOwner = list->windowHandle()->transientParent();
            UI::clickButton(list->TeButton1);
        },
        [&] { UI::clickButton(ToolLibrary->TeButton1); });
    QCOMPARE(listOwner, ToolLibrary->windowHandle());
}

void PropagationTest::refusedValueStopsTheRun()
{
    // Library row 2 holds text in a number column: Update All writes row 1's items,
    // then stops with the engine's error on row 2, without a summary.
    start(QStringLiteral("INSERT INTO Tools(S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_DESCRIPTION, T_FLUTES) "
                         "VALUES(1, 1, 1, 1, 1, 'Drill 5', 2), (2, 2, 1, 2, 1, 'Mill 9', 2);"),
          QStringLiteral("UPDATE librarytools SET T_FLUTES = 'four' WHERE s_counter = 2;"));
    // The run stops before the update list is shown.
    QCOMPARE(clickAndRead(ToolLibrary, ToolLibrary->TeButton2), QStringList{QStringLiteral("<none>")});
    QCOMPARE(planText(QStringLiteral("SELECT group_concat(T_DESCRIPTION || '/' || T_FLUTES) FROM "
                                     "(SELECT * FROM Tools ORDER BY S_COUNTER)")),
             QStringLiteral("Drill 6/2,Mill 9/2"));
    QCOMPARE(program_->prompts.prompts().size(), size_t(1));
    QVERIFY(program_->prompts.prompts().front().text.contains(QLatin1String("four")));
    // The line written before the failure is still in the run.
    QCOMPARE(Propagation::currentRun().lines, QStringList{QStringLiteral("PN-0001-10")});
}

void PropagationTest::gageControl_data()
{
    QTest::addColumn<bool>("gageControl");
    QTest::addColumn<QString>("stored");
    // Without gage control, item row 1 links library gage s_counter 1. With it, item row 2 links
    // Gage_ID 7 in the gage control database.
    QTest::newRow("by s_counter") << false << "Plug gage,old 7";
    QTest::newRow("by Gage_ID") << true << "old 1,Bore gage";
}

void PropagationTest::gageControl()
{
    QFETCH(bool, gageControl);
    QFETCH(QString, stored);

    const QString gages = home() + QStringLiteral("gages.mdb");
    // The gage control database is written before start(), and start() passes its path through the
    // ini file.
    TW::exec(gages, QStringLiteral("CREATE TABLE gagemaster(Gage_ID INTEGER PRIMARY KEY, T_DESCRIPTION TEXT);"
                                   "INSERT INTO gagemaster VALUES(7, 'Bore gage')"));
    start(QStringLiteral("INSERT INTO Gages(S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_DESCRIPTION) "
                         "VALUES(1, 1, 1, 1, 1, 'old 1'), (2, 1, 2, 7, 1, 'old 7');"),
          QStringLiteral("INSERT INTO librarygages(s_counter, t_machine, T_DESCRIPTION) VALUES(1, 'LATHE', "
                         "'Plug gage');"),
          gageControl ? QStringLiteral("UseGageControl=1\nGageControlDatabase=%1\n").arg(gages) : QString());
    const QStringList lines = clickAndRead(GageLibrary, GageLibrary->TeButton1);
    QCOMPARE(lines, QStringList{QStringLiteral("PN-0001-10")} + Summary(1, 1, 1));
    QCOMPARE(planText(QStringLiteral("SELECT group_concat(T_DESCRIPTION) FROM (SELECT * FROM Gages ORDER BY "
                                     "S_COUNTER)")),
             stored);
}

void PropagationTest::updateAllStops_data()
{
    QTest::addColumn<QString>("how");
    // Two ways to stop the run: the progress dialog's Cancel button, or closing another library
    // window.
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("a library window closed") << "close";
}

void PropagationTest::updateAllStops()
{
    QFETCH(QString, how);
    start(QStringLiteral("INSERT INTO Tools(S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_DESCRIPTION) "
                         "VALUES(1, 1, 1, 1, 1, 'Drill 5'), (2, 2, 1, 2, 1, 'Mill 9');"));
    QVERIFY(UI::showActive(ToolLibrary));
    // The fixture library window is opened only so that the close case can close it.
    UI::showActive(FixtureLibrary);
    // Once the first library row is done, the user stops the run.
    QTimer poll;
    // A zero interval checks on every pass of the event loop while Update All runs.
    poll.setInterval(0);
    bool stopped = false;
    connect(&poll, &QTimer::timeout, [&] {
        auto *progress = ToolLibrary->findChild<QProgressDialog *>(QStringLiteral("UpdateProgress"));
        // Acts only once, after the progress value shows that the first library row is done.
        if (stopped || !progress || progress->value() < 1)
            return;
        stopped = true;
        if (how == QLatin1String("cancel")) {
            auto *cancel = progress->findChild<QPushButton *>();
            QVERIFY(cancel && cancel->isVisible());
            UI::clickButton(cancel);
        } else {
            FixtureLibrary->close();
        }
    });
    poll.start();
    QCOMPARE(clickAndRead(ToolLibrary, ToolLibrary->TeButton2), QStringList{QStringLiteral("<none>")});
    poll.stop();
    QVERIFY(stopped);
    QCOMPARE(planText(QStringLiteral("SELECT group_concat(T_DESCRIPTION) FROM (SELECT * FROM Tools ORDER BY "
                                     "S_COUNTER)")),
             QStringLiteral("Drill 6,Mill 9"));
    QCOMPARE(Propagation::currentRun().lines, QStringList{QStringLiteral("PN-0001-10")});
    // Stopping shows no prompt.
    QVERIFY(program_->prompts.prompts().empty());
    // The next run counts afresh, unique operations too (the library list stopped on
    // its second row).
    QCOMPARE(clickAndRead(ToolLibrary, ToolLibrary->TeButton1),
             QStringList{QStringLiteral("PN-0002-20")} + Summary(1, 1, 1));
}

void PropagationTest::updateAllEveryRow()
{
    // Library row 1 rewrites item 1. Library row 2 rewrites item 2 (Mill 9) and finds item 3
    // already equal, so Summary(3, 2, 3) is expected.
    start(QStringLiteral("INSERT INTO Tools(S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_DESCRIPTION, "
                         "T_DIAMETER, T_VENDOR) VALUES(1, 1, 1, 1, 1, 'Drill 5', 6, ''), (2, 2, 1, 2, 1, 'Mill 9', 10, "
                         "'Acme'), (3, 1, 2, 2, 1, 'Mill 10', 10, 'Acme');"));
    // While it runs, the list it walks cannot be changed: the sort box takes no keys
    // and the grid no clicks; both work again afterwards.
    QTimer poll;
    poll.setInterval(0);
    QString sortMidRun;
    bool lockedMidRun = false;
    connect(&poll, &QTimer::timeout, [&] {
        auto *progress = ToolLibrary->findChild<QProgressDialog *>(QStringLiteral("UpdateProgress"));
        // Checks once, after the progress dialog is on screen.
        if (lockedMidRun || !progress || !progress->isVisible())
            return;
        // A key press that would move the sort box if it still took keys. The text read back must
        // be unchanged.
        QTest::keyClick(ToolLibrary->TeComboBox1, Qt::Key_Down);
        sortMidRun = ToolLibrary->TeComboBox1->currentText();
        // The sort box, the grid and Update All must all be disabled during the run.
        lockedMidRun = !ToolLibrary->TeComboBox1->isEnabled() && !ToolLibrary->LibraryGrid->isEnabled()
                       && !ToolLibrary->TeButton2->isEnabled();
    });
    const QString sort = ToolLibrary->TeComboBox1->currentText();
    QVERIFY(ToolLibrary->TeComboBox1->count() > 1);
    poll.start();
    // The current operation's grid shows the new values at once.
    QCOMPARE(DataModule1->ProgQuery.text(QStringLiteral("P_ID")), QStringLiteral("1"));
    QCOMPARE(clickAndRead(ToolLibrary, ToolLibrary->TeButton2),
             QStringList({"PN-0001-10", "PN-0002-20", "(PN-0001-10)"}) + Summary(3, 2, 3));
    poll.stop();
    QVERIFY(lockedMidRun);
    QCOMPARE(sortMidRun, sort);
    QVERIFY(ToolLibrary->TeComboBox1->isEnabled() && ToolLibrary->LibraryGrid->isEnabled());
    // The current row shows the new description without being selected again.
    QCOMPARE(DataModule1->ToolTable.text(QStringLiteral("T_DESCRIPTION")), QStringLiteral("Drill 6"));
    auto *progress = ToolLibrary->findChild<QProgressDialog *>(QStringLiteral("UpdateProgress"));
    QVERIFY(!progress || !progress->isVisible());
}

void PropagationTest::printList()
{
    start({});
    QStringList lines;
    // 46 lines: 45 fit on the first page and the last one spills onto a second page.
    for (int i = 1; i <= 46; ++i)
        lines << QStringLiteral("PN-%1-10").arg(i);
    UpdateList->TeMemo1->setPlainText(lines.join(QLatin1Char('\n')));
    UI::showActive(UpdateList);
    UI::clickButton(UpdateList->TeEffectSpeedButton1);
    UpdateList->hide();
    QCOMPARE(printed_.size(), 1);
    const report::RenderedDocument &doc = printed_.first();
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(doc.pages[0].texts().size(), 45);
    // Each printed line is indented by three spaces.
    QCOMPARE(doc.pages[1].texts(), QStringList{QStringLiteral("   PN-46-10")});
    QCOMPARE(doc.pages[0].texts().first(), QStringLiteral("   PN-1-10"));
    // Each page starts one line below five line heights.
    const double h = doc.pages[0].items[1].origin.y() - doc.pages[0].items[0].origin.y();
    QVERIFY(h > 0);
    // Both pages start at x = 5 and six line heights down.
    QCOMPARE(doc.pages[0].items[0].origin, QPointF(5, 6 * h));
    QCOMPARE(doc.pages[1].items[0].origin, QPointF(5, 6 * h));
    QCOMPARE(doc.styles.first().font.pointSizeF(), 12.0);
}

void PropagationTest::printTarnels()
{
    // Written to the home folder, which init made current, before start-up lists the reports.
    QFile report(home() + QStringLiteral("list.qr2"));
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.write(titleReport(QStringLiteral("Sheet")));
    report.close();
    // All three rows link library row 1. Operation 3 has two of them and operation 1 has one.
    start(QStringLiteral("INSERT INTO Tools(S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_DESCRIPTION) "
                         "VALUES(1, 3, 1, 1, 1, 'Drill 5'), (2, 1, 1, 1, 1, 'Drill 5'), (3, 3, 2, 1, 1, 'x');"));
    // Fills the update list with a real run before printing from it.
    clickAndRead(ToolLibrary, ToolLibrary->TeButton1);
    UI::showActive(UpdateList);
    // No report chosen.
    UI::clickButton(UpdateList->TeEffectSpeedButton2);
    QCOMPARE(program_->prompts.prompts().size(), size_t(1));
    QCOMPARE(program_->prompts.prompts().front().text, QStringLiteral("Choose Report"));
    QVERIFY(printed_.isEmpty());

    QVERIFY(UI::chooseInPopup(UpdateList->TeComboBox1, QStringLiteral("list.qr2")));
    UI::clickButton(UpdateList->TeEffectSpeedButton2);
    UpdateList->hide();
    QStringList parts;
    for (const report::RenderedDocument &doc : printed_)
        for (const QString &t : doc.pages.first().texts())
            if (t.startsWith(QLatin1String("Part ")))
                parts << t;
    // One report per operation, whatever the number of its rows.
    parts.sort();
    QCOMPARE(parts, (QStringList{"Part PN-0001", "Part PN-0003"}));
    // The operation list is rebuilt from the filter controls afterwards.
    QCOMPARE(DataModule1->ProgQuery.recordCount(), 3);
}

void PropagationTest::whereUsed()
{
    // Rows 5 and 6 belong to no operation (S_ID 0, a deleted one); library row 3 is
    // linked by nothing.
    start(QStringLiteral("INSERT INTO Tools(S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_DESCRIPTION) "
                         "VALUES(1, 3, 2, 1, 1, 'a'), (2, 1, 1, 1, 0, 'b'), (3, 2, 1, 2, 1, 'c'), "
                         "(4, 3, 1.5, 1, 1, 'd'), (5, 0, 1.0030000000000001, 1, 1, 'e'), (6, 9, 1, 1, 1, 'f');"),
          QStringLiteral("INSERT INTO librarytools(s_counter, t_machine, T_DESCRIPTION) VALUES(3, 'LATHE', 'Spare');"));
    QVERIFY(UI::showActive(ToolLibrary));
    QStringList shown;
    // Reads each row of the where-used list as columns joined by '|', then double-clicks the last
    // entry.
    const auto readAndChoose = [&](TWhereUsed *w) {
        QTreeWidget *list = w->WhereUsedList;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cols;
            for (int c = 0; c < list->columnCount(); ++c)
                cols << list->topLevelItem(i)->text(c);
            shown << cols.join(QLatin1Char('|'));
        }
        // The last entry, item row 1 of operation 3, double-clicked.
        QVERIFY(list->isVisible() && !w->NothingLinkedLabel->isVisible());
        // Entry 4 is the fifth and last one, S_COUNTER 1: item 2 of operation 3.
        const QRect r = list->visualItemRect(list->topLevelItem(4));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    };
    // Through the grid's pop-up menu.
    UI::clickCell(ToolLibrary->LibraryGrid, 0, QStringLiteral("T_DESCRIPTION"));
    const QRect cell = ToolLibrary->LibraryGrid->visualRect(ToolLibrary->LibraryGrid->currentIndex());
    QTest::mouseClick(ToolLibrary->LibraryGrid->viewport(), Qt::RightButton, {}, cell.center());
    QTRY_VERIFY(ToolLibrary->LibraryGridPopup->isVisible());
    // Moves to a menu entry, and Return triggers it while withModal watches for the where-used
    // window.
    QTest::keyClick(ToolLibrary->LibraryGridPopup, Qt::Key_Down);
    QVERIFY(
        withModal<TWhereUsed>(readAndChoose, [] { QTest::keyClick(ToolLibrary->LibraryGridPopup, Qt::Key_Return); }));
    // Rows with no operation come first, then by part and item number. Row 3 links library row 2
    // and is missing. Row 2 does not follow its link and shows No.
    QCOMPARE(shown, (QStringList{"(no operation)|||1|Yes", "(no operation)|||1.003|Yes", "PN-0001|10|LATHE|1|No",
                                 "PN-0003|30|LATHE|1.5|Yes", "PN-0003|30|LATHE|2|Yes"}));
    // The jump selects the item row itself, not only its operation.
    QTRY_COMPARE(DataModule1->ProgQuery.text(QStringLiteral("P_ID")), QStringLiteral("3"));
    QCOMPARE(DataModule1->ToolTable.text(QStringLiteral("S_COUNTER")), QStringLiteral("1"));
    auto *tools = mainChild<DBGrid>("TabGrid5");
    // The jump also switches to the tab that holds the tools grid, and that grid's current row
    // follows the dataset.
    QVERIFY(mainChild<QTabWidget>("MainPageControl")->currentWidget()->isAncestorOf(tools));
    QCOMPARE(tools->currentIndex().row(), DataModule1->ToolTable.position());
    QVERIFY(!QApplication::activeModalWidget());

    // The button lists the same.
    shown.clear();
    QVERIFY(withModal<TWhereUsed>(
        [&](TWhereUsed *w) {
            shown << QString::number(w->WhereUsedList->topLevelItemCount());
            w->reject();
        },
        [] { UI::clickButton(ToolLibrary->WhereUsedButton); }));
    QCOMPARE(shown, QStringList{QStringLiteral("5")});

    // Nothing linked: the window says so.
    UI::clickCell(ToolLibrary->LibraryGrid, 2, QStringLiteral("T_DESCRIPTION"));
    QCOMPARE(DataModule1->ToolQuery.text(QStringLiteral("T_DESCRIPTION")), QStringLiteral("Spare"));
    shown.clear();
    QVERIFY(withModal<TWhereUsed>(
        [&](TWhereUsed *w) {
            shown << QString::number(w->WhereUsedList->topLevelItemCount())
                  << (w->NothingLinkedLabel->isVisible() ? w->NothingLinkedLabel->text() : QString())
                  << (w->WhereUsedList->isVisible() ? QStringLiteral("list") : QStringLiteral("no list"));
            w->reject();
        },
        [] { UI::clickButton(ToolLibrary->WhereUsedButton); }));
    // With no links, the window shows the label instead of an empty list.
    QCOMPARE(shown, (QStringList{"0", "No item row links this library row.", "no list"}));
}

void PropagationTest::divergenceMarks_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("marked");
    QTest::newRow("on by default") << "" << true;
    QTest::newRow("switched off") << "MarkLibraryChanges=0\n" << false;
}

void PropagationTest::divergenceMarks()
{
    QFETCH(QString, ini);
    QFETCH(bool, marked);
    // Row 0 matches its library row apart from a vendor the library leaves empty. Row 1 differs in
    // description and diameter. Row 2 does not follow its link. Row 3 links 99, which no library
    // row has. Row 4 has no link.
    start(QStringLiteral("INSERT INTO Tools(S_COUNTER, S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_DESCRIPTION, T_DIAMETER, "
                         "T_VENDOR) VALUES(1, 1, 1, 1, 1, 'Drill 6', 6, 'Own'), (2, 1, 2, 1, 1, 'Drill 5', 5, 'Own'),"
                         "(3, 1, 3, 1, 0, 'Drill 5', 5, ''), (4, 1, 4, 99, 1, 'Gone', 1, ''),"
                         "(5, 1, 5, NULL, 0, 'Free', 1, '');"),
          {}, ini,
          // The tools grid titles its columns; the tool tip names them by these titles.
          QStringLiteral("INSERT INTO grid2(show, \"order\", width, heading, field, read_only) VALUES "
                         "(1, 1, 90, 'Description', 'T_DESCRIPTION', 0), (1, 2, 50, 'Dia', 'T_DIAMETER', 0), "
                         "(1, 3, 60, 'T_VENDOR', 'T_VENDOR', 0);"));
    auto *grid = mainChild<DBGrid>("TabGrid5");
    QCOMPARE(grid->model()->rowCount(), 5);
    // The mark is the row's background in column 0.
    const auto background = [grid](int row) {
        return grid->model()->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    };
    // The tool tip is read from column 1.
    const auto tip = [grid](int row) { return grid->model()->index(row, 1).data(Qt::ToolTipRole).toString(); };
    const QColor none = QBrush().color();
    QCOMPARE(background(0), none);
    QCOMPARE(background(2), none); // not followed
    QCOMPARE(background(4), none); // not linked
    if (!marked) {
        QCOMPARE(background(1), none);
        QCOMPARE(background(3), none);
        QCOMPARE(tip(1), QString());
        return;
    }
    QVERIFY(background(1) != none);
    // A missing library row gets a colour of its own.
    QVERIFY(background(3) != none && background(3) != background(1));
    // Columns named as the grid titles them.
    QCOMPARE(tip(1), QStringLiteral("Differs from its library row: Description (T_DESCRIPTION), Dia (T_DIAMETER)"));
    QCOMPARE(tip(3), QStringLiteral("Its library row no longer exists"));
    QCOMPARE(tip(0), QString());

    // The user pushes the library row into its items: the mark goes.
    clickAndRead(ToolLibrary, ToolLibrary->TeButton1);
    QCOMPARE(background(1), none);
    QCOMPARE(tip(1), QString());
    // A library value edited in the library list marks the rows again.
    QVERIFY(UI::typeIntoCell(ToolLibrary->LibraryGrid, 0, QStringLiteral("T_DESCRIPTION"), QStringLiteral("Drill 7")));
    // Moving off the row commits the edit to the library, as the check below confirms.
    QTest::keyClick(ToolLibrary->LibraryGrid, Qt::Key_Down);
    QCOMPARE(DataModule1->LibraryConnection
                 .scalar(QStringLiteral("SELECT T_DESCRIPTION FROM librarytools WHERE "
                                        "s_counter = 1"))
                 .toString(),
             QStringLiteral("Drill 7"));
    // Row 0 now differs from the library only in its description.
    QCOMPARE(tip(0), QStringLiteral("Differs from its library row: Description (T_DESCRIPTION)"));
}

QTEST_MAIN(PropagationTest)
#include "tst_propagation.moc"
