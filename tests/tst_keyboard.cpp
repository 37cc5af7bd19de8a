/*
 * Drives the running program from the keyboard and checks what a keyboard user meets. For each
 * window, walk() presses Tab round the whole focus chain, using Ctrl+Tab where a control keeps Tab
 * for itself. It requires that every control reached has an accessible name, that the chain comes
 * back to its start, and that mnemonic letters neither clash nor go missing. The other tests check
 * leaving grids with Ctrl+Tab, turning pages with Ctrl+PageUp/PageDown, label buddies and names
 * taken from a row's label. init() gives every test row a fresh TestProgram, and start() builds
 * its workspace and runs startup.
 */
#include "app/aboutbox.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "grid/dbgrid.h"
#include "grid/memobox.h"
#include "grid/singleimage.h"
#include "library/librarywindow.h"
#include "library/sqledit.h"
#include "library/updatelist.h"
#include "reports/previewreport.h"
#include "shell/keyboardaccess.h"
#include "reports/printreport.h"
#include "reports/reportform.h"
#include "router/copyprogram.h"
#include "router/router.h"
#include "settings/settingsform.h"
#include "settings/themechooser.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace TW = TestWorkspace;
namespace UI = UiDriver;

namespace {

// The view that keeps Tab for its cells, or the text that keeps it for itself, that w
// is or lies in; nullptr when Tab leaves w.
QWidget *keepsTab(QWidget *w)
{
    // Climbs from w through its parents but stops below the window, so focus inside a cell editor
    // still finds the view around it. An item view counts only with tabKeyNavigation on, and a
    // text edit only while tabChangesFocus is off.
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(p); view && view->tabKeyNavigation())
            return view;
        if (auto *text = qobject_cast<QPlainTextEdit *>(p); text && !text->tabChangesFocus())
            return text;
        if (auto *text = qobject_cast<QTextEdit *>(p); text && !text->tabChangesFocus())
            return text;
    }
    // A null result tells walk() and gridLeftBothWays() that plain Tab already moves the focus on,
    // so no Ctrl is needed.
    return nullptr;
}

// The control the focus is on: a grid for its cell editor.
QWidget *controlOf(QWidget *w)
{
    // Maps a cell editor to the DBGrid that holds it, so the walk counts a grid once whether the
    // focus is on the grid or on its editor. Any other widget, and a null w, is returned
    // unchanged.
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<DBGrid *>(p))
            return p;
    return w;
}

// Builds a slash-separated path for failure messages, from the top-level window down to w. Each
// step is the object name, or the class name when the name is empty; a nameless QLineEdit in a
// window named "Main" gives "Main/QLineEdit".
QString describe(QWidget *w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    QStringList path;
    for (QWidget *p = w; p; p = p->parentWidget())
        path.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return path.join(QLatin1Char('/'));
}


// Captions made only of digits or symbols are not required to carry a mnemonic; walk() uses this
// to decide.
bool hasLetter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyWindowWalkedByKeyboard_data();
    void everyWindowWalkedByKeyboard();
    void gridLeftBothWays();
    void itemTabsTurnFromAnywhere_data();
    void itemTabsTurnFromAnywhere();
    void labelsNameTheirFields();
    void controlsNamedAfterTheirRow();

private:
    void start();
    // Walks window's focus chain with Tab (Ctrl+Tab where Tab stays inside a control)
    // from its first control round to it again, checking names and mnemonics.
    void walk(QWidget *window);
    // Owned per test row: cleanup() destroys it, so no state carries over from one row to the
    // next.
    std::unique_ptr<TestProgram> program_;
};

void KeyboardTest::init()
{
    program_ = std::make_unique<TestProgram>();
    // A failure here stops the row before its body runs.
    QVERIFY(program_->isValid());
}

void KeyboardTest::cleanup()
{
    program_.reset();
}

void KeyboardTest::start()
{
    // Every test starts from a complete workspace in the program's home directory.
    TW::create(program_->home(), TW::All);
    // A report to choose, so that the report windows show.
    TW::writeIni(program_->home(), QStringLiteral("[Tarnel]\nReportPath=%1\n").arg(program_->home()));
    // Opening the file write-only creates an empty sheet.qr2 in the report path; only its
    // existence matters, and QFile closes it at the end of start().
    QFile report(program_->home() + QStringLiteral("sheet.qr2"));
    QVERIFY(report.open(QIODevice::WriteOnly));
    // Gives the plan database operations before startup reads it, so the grids have rows to work
    // on.
    TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 3, 2);
    // Startup sets the global window pointers, such as MainForm, that the tests use afterwards.
    QVERIFY(runStartup());
    QVERIFY(MainForm);
    QVERIFY(UI::showActive(MainForm));
}

void KeyboardTest::walk(QWidget *window)
{
    // Waits up to 60 seconds, since a window that has just been shown or opened modally may take
    // time to become active.
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 60000);
    // When the focus is not yet inside the window, one Tab on the window moves it there.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window)
        QTest::keyClick(window, Qt::Key_Tab);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && QApplication::focusWidget()->window() == window, 60000);

    // The loop compares controls rather than focus widgets, so ending on the first grid's cell
    // editor still counts as coming round.
    QWidget *first = controlOf(QApplication::focusWidget());
    QList<QWidget *> reached;
    QStringList unnamed;
    for (;;) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && focus->window() == window, qPrintable(describe(focus)));
        QWidget *control = controlOf(focus);
        // The check on reached keeps the loop from stopping at once on its first pass.
        if (control == first && !reached.isEmpty())
            break;
        // Meeting a control a second time before the first one means the chain runs in a loop that
        // leaves the start out.
        QVERIFY2(!reached.contains(control), qPrintable(QStringLiteral("came back to %1 before %2")
                                                            .arg(describe(control), describe(first))));
        // A hard bound of 300 controls ends a chain that keeps producing new widgets.
        QVERIFY2(reached.size() < 300, "the focus chain never comes back");
        reached << control;
        // A cell editor and the grid around it each need their own accessible name.
        if (focus->accessibleName().isEmpty())
            unnamed << describe(focus);
        if (focus != control && control->accessibleName().isEmpty())
            unnamed << describe(control);
        const bool ctrl = keepsTab(focus) != nullptr;
        QTest::keyClick(focus, Qt::Key_Tab, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        // A window of one control: Tab keeps it there, which is coming round.
        if (reached.size() == 1 && controlOf(QApplication::focusWidget()) == first)
            break;
        // A key press that leaves the focus on the same control means the keyboard user is stuck
        // there.
        QVERIFY2(controlOf(QApplication::focusWidget()) != control,
                 qPrintable(QStringLiteral("%1 keeps the focus after %2Tab").arg(describe(focus), ctrl ? "Ctrl+" : "")));
    }
    // Names are checked only after the walk, so a single failure lists every nameless widget at
    // once.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));

    // No two mnemonics of the window on one letter; every caption shown has one.
    QHash<QChar, QString> owner;
    // clashes collects pairs of owners on one letter; without collects captions that carry no
    // mnemonic.
    QStringList clashes, without;
    // Texts without a mnemonic (a null QChar) are skipped. insert() overwrites the owner, so a
    // third clash on a letter is reported against the second owner, not the first.
    auto note = [&](const QString &text, const QString &who) {
        const QChar c = mnemonicOf(text);
        if (c.isNull())
            return;
        if (owner.contains(c))
            clashes << QStringLiteral("%1 and %2 on %3").arg(owner[c], who, c);
        owner.insert(c, who);
    };
    // Only a QMainWindow has a menu bar to check, and each visible menu title is named by its own
    // text.
    if (auto *main = qobject_cast<QMainWindow *>(window))
        for (QAction *a : main->menuBar()->actions())
            if (a->isVisible())
                note(a->text(), a->text());
    // findChildren also returns buttons of dialogs parented to this window, so the window() test
    // keeps them out; hidden buttons are skipped as well.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (b->window() != window || !b->isVisible())
            continue;
        note(b->text(), describe(b));
        // The main window's letters run out before Refresh; F5 is its key.
        const bool exempt = b->objectName() == QStringLiteral("RefreshTabButton");
        if (hasLetter(b->text()) && mnemonicOf(b->text()).isNull() && !exempt)
            without << describe(b);
    }
    // A label counts only when it has a buddy, because in Qt a label's mnemonic reaches nothing
    // without one.
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->window() == window && l->isVisible() && l->buddy())
            note(l->text(), describe(l));
    for (QGroupBox *g : window->findChildren<QGroupBox *>())
        if (g->window() == window && g->isVisible())
            note(g->title(), describe(g));
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral(", "))));
    QVERIFY2(without.isEmpty(), qPrintable(without.join(QStringLiteral(", "))));
}

// Every row name must be a key of the shown table in the test body or one of its modal branches;
// any other name fails at QVERIFY(w).
void KeyboardTest::everyWindowWalkedByKeyboard_data()
{
    QTest::addColumn<QString>("window");
    for (const char *name : {"main", "ToolLibrary", "FixtureLibrary", "GageLibrary", "ProcessLibrary",
                             "inspectionLibrary", "ControlLibrary", "SetupLibrary", "Router", "Settings",
                             "PrintReport", "PreviewReport", "CopyProgram", "UpdateList", "SQLEdit", "MemoBox", "SingleImage",
                             "ReportForm", "AboutBox", "ThemeChooser"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void KeyboardTest::everyWindowWalkedByKeyboard()
{
    QFETCH(QString, window);
    start();
    // A QVERIFY failure inside start() returns only from start(), so the body checks for it here.
    if (QTest::currentTestFailed())
        return;
    // Windows that run modally are walked while they show, from the button that opens
    // them; the settings window page by page.
    auto modal = [this]<class W>(W *, const char *button) {
        bool walked = false;
        whenModalShows<W>([&](W *w) {
            // The guard rejects the dialog on every way out of the handler, including an early
            // return from a failed QVERIFY inside walk(), so the click can return.
            const auto closing = qScopeGuard([w] { w->reject(); });
            if constexpr (std::is_same_v<W, TSettings>) {
                // Walks each page of the settings window in turn, and stops after the first page
                // that fails.
                for (int page = 0; page < w->SettingsPageControl->count() && !QTest::currentTestFailed(); ++page) {
                    w->SettingsPageControl->setCurrentIndex(page);
                    walk(w);
                }
            } else {
                walk(w);
            }
            walked = !QTest::currentTestFailed();
        });
        UI::clickButton(mainChild<QAbstractButton>(button));
        QVERIFY(walked);
    };
    // Windows that are not modal are shown and walked directly; Settings, PrintReport,
    // PreviewReport, ThemeChooser and CopyProgram are absent here because the branches below open
    // them.
    const QHash<QString, QWidget *> shown{
        {QStringLiteral("main"), MainForm},
        {QStringLiteral("ToolLibrary"), ToolLibrary},
        {QStringLiteral("FixtureLibrary"), FixtureLibrary},
        {QStringLiteral("GageLibrary"), GageLibrary},
        {QStringLiteral("ProcessLibrary"), ProcessLibrary},
        {QStringLiteral("inspectionLibrary"), inspectionLibrary},
        {QStringLiteral("ControlLibrary"), ControlLibrary},
        {QStringLiteral("SetupLibrary"), SetupLibrary},
        {QStringLiteral("Router"), Router},
        {QStringLiteral("UpdateList"), UpdateList},
        {QStringLiteral("SQLEdit"), SQLEdit},
        {QStringLiteral("MemoBox"), MemoBox},
        {QStringLiteral("SingleImage"), SingleImage},
        {QStringLiteral("ReportForm"), ReportForm},
        {QStringLiteral("AboutBox"), AboutBox},
    };
    if (window == QStringLiteral("Settings")) {
        modal(static_cast<TSettings *>(nullptr), "TeThemeSpeedButton14");
    } else if (window == QStringLiteral("PrintReport")) {
        modal(static_cast<TPrintReport *>(nullptr), "TeThemeSpeedButton7");
    } else if (window == QStringLiteral("PreviewReport")) {
        modal(static_cast<TPreviewReport *>(nullptr), "TeThemeSpeedButton8");
    } else if (window == QStringLiteral("ThemeChooser")) {
        // Opened from the settings window's Theme... button.
        bool walked = false;
        // The settings handler sets up the chooser's handler before it clicks TeButton1 on page 0.
        // The guards then reject the chooser first and the settings window after it.
        whenModalShows<TSettings>([&](TSettings *settings) {
            const auto closing = qScopeGuard([settings] { settings->reject(); });
            whenModalShows<TThemeChooser>([&](TThemeChooser *chooser) {
                const auto closingChooser = qScopeGuard([chooser] { chooser->reject(); });
                walk(chooser);
                walked = !QTest::currentTestFailed();
            });
            settings->SettingsPageControl->setCurrentIndex(0);
            UI::clickButton(settings->findChild<QAbstractButton *>(QStringLiteral("TeButton1")));
        });
        UI::clickButton(mainChild<QAbstractButton>("TeThemeSpeedButton14"));
        QVERIFY(walked);
    } else if (window == QStringLiteral("CopyProgram")) {
        modal(static_cast<TCopyProgram *>(nullptr), "TeThemeSpeedButton5");
    } else {
        // An unknown window name gives nullptr here, and the QVERIFY on the next line fails the
        // row.
        QWidget *w = shown.value(window);
        QVERIFY(w);
        QVERIFY(UI::showActive(w));
        walk(w);
        // Windows other than the main one are hidden again after the walk.
        if (w != MainForm)
            w->hide();
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab take the focus out of a grid, also from an open cell
// editor; Tab from the control before the grid brings it back.
void KeyboardTest::gridLeftBothWays()
{
    start();
    // Switches to page 6 so that TabGrid7 is the grid on show next to Grid1.
    mainChild<QTabWidget>("MainPageControl")->setCurrentIndex(6);
    for (const char *name : {"Grid1", "TabGrid7"}) {
        auto *grid = mainChild<DBGrid>(name);
        // Each grid is tested twice: from the grid itself, then from an open cell editor.
        for (const bool editing : {false, true}) {
            grid->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY_WITH_TIMEOUT(controlOf(QApplication::focusWidget()) == grid, 60000);
            // With no rows no editor can open, so on an empty grid the editing pass repeats the
            // plain one.
            if (editing && grid->model()->rowCount() > 0) {
                // F2 opens the editor, unless an editor is already open.
                if (!grid->cellEditor())
                    QTest::keyClick(grid, Qt::Key_F2);
                QTRY_VERIFY_WITH_TIMEOUT(grid->cellEditor() && grid->cellEditor()->hasFocus(), 60000);
                QVERIFY(!grid->cellEditor()->accessibleName().isEmpty());
            }
            // The current row is remembered because leaving the grid and coming back must not move
            // it.
            const int row = grid->currentIndex().row();
            // Qt sends Shift+Tab as Key_Backtab with Shift held, so this is Ctrl+Shift+Tab.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            QWidget *before = QApplication::focusWidget();
            QVERIFY2(before && controlOf(before) != grid, qPrintable(describe(before)));
            QCOMPARE(grid->currentIndex().row(), row);
            // Tab from the control before the grid must land in the grid; Ctrl is added when that
            // control keeps Tab for itself.
            QTest::keyClick(before, Qt::Key_Tab, keepsTab(before) ? Qt::ControlModifier : Qt::NoModifier);
            QCOMPARE(controlOf(QApplication::focusWidget()), grid);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
            QVERIFY2(controlOf(QApplication::focusWidget()) != grid, qPrintable(describe(QApplication::focusWidget())));
            QCOMPARE(grid->currentIndex().row(), row);
        }
    }
}

void KeyboardTest::itemTabsTurnFromAnywhere_data()
{
    QTest::addColumn<QString>("focus");
    // "tab bar" is not an object name: it selects the page control's own tab bar.
    for (const char *name : {"Grid1", "TabGrid7", "PartFilterEdit", "ToolSortCombo", "SQLComboBox", "tab bar"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void KeyboardTest::itemTabsTurnFromAnywhere()
{
    QFETCH(QString, focus);
    start();
    auto *tabs = mainChild<QTabWidget>("MainPageControl");
    tabs->setCurrentIndex(6);
    QWidget *target = focus == QStringLiteral("tab bar") ? tabs->tabBar()
                                                         : mainChild<QWidget>(focus.toLatin1().constData());
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && controlOf(QApplication::focusWidget()) == target, 60000);
    // Starting from page 6, the five presses give 6→0 and 0→1 going down, then 1→0, 0→6 and 6→5
    // going up. Page 6 is the last one, so the pages wrap at both ends.
    const int expected[] = {0, 1, 0, 6, 5};
    const bool down[] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i) {
        QWidget *f = QApplication::focusWidget();
        QVERIFY(f);
        // Each key goes to whatever has the focus at that moment, since turning a page may move
        // the focus.
        QTest::keyClick(f, down[i] ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), expected[i]);
    }
    // Ctrl+Tab is no page key: from the item grid it leaves the grid.
    if (focus == QStringLiteral("TabGrid7")) {
        tabs->setCurrentIndex(4);
        auto *grid = mainChild<DBGrid>("TabGrid5");
        grid->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(controlOf(QApplication::focusWidget()) == grid, 60000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 4);
    }
}

// A label names the control it describes, and its mnemonic reaches that control.
void KeyboardTest::labelsNameTheirFields()
{
    start();
    // Each entry pairs a label, its buddy field and the accessible name the field must have.
    const struct {
        const char *label, *field, *name;
    } pairs[] = {
        {"TeLabel1", "PartSortCombo", "Sort"},
        {"TeLabel3", "ToolSortCombo", "Proc"},
        {"SQLLabel", "SQLComboBox", "SQL"},
    };
    for (const auto &p : pairs) {
        auto *label = mainChild<QLabel>(p.label);
        auto *field = mainChild<QWidget>(p.field);
        QCOMPARE(label->buddy(), field);
        QCOMPARE(field->accessibleName(), QString::fromLatin1(p.name));
        const QChar key = mnemonicOf(label->text());
        QVERIFY2(!key.isNull(), p.label);
        // The focus goes back to Grid1 before every Alt press, so each mnemonic is pressed from
        // outside its own field.
        mainChild<QWidget>("Grid1")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(controlOf(QApplication::focusWidget()) == mainChild<QWidget>("Grid1"), 60000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key.unicode()), Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == field, 60000);
    }
    // A button's mnemonic presses it.
    auto *filter = mainChild<QToolButton>("TeSpeedButton2");
    // The caption is compared with its & marker removed.
    QCOMPARE(filter->text().remove(QLatin1Char('&')), QStringLiteral("Filter"));
    QSignalSpy clicked(filter, &QAbstractButton::clicked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(mnemonicOf(filter->text()).unicode()), Qt::AltModifier);
    // A mnemonic clicks the way animateClick() does: a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, 60000);
}

// Controls without a label of their own take the name of the label that leads their
// row: the process library's statement buttons, its list and its second parameter.
void KeyboardTest::controlsNamedAfterTheirRow()
{
    start();
    QVERIFY(UI::showActive(ProcessLibrary));
    // A missing widget gives the text "(no name)" instead of a null dereference, so QCOMPARE
    // prints which object was absent.
    auto name = [](const char *objectName) {
        auto *w = ProcessLibrary->findChild<QWidget *>(QLatin1String(objectName));
        return w ? w->accessibleName() : QStringLiteral("(no %1)").arg(QLatin1String(objectName));
    };
    // A second control in a row gets the row label's name with " 2" after it.
    QCOMPARE(name("TeThemeSpeedButton2"), QStringLiteral("SQL 2"));
    QCOMPARE(name("LibrarySQLComboBox"), QStringLiteral("SQL"));
    QCOMPARE(name("Param1"), QStringLiteral("Param"));
    QCOMPARE(name("Param2"), QStringLiteral("Param 2"));
    QVERIFY(UI::showActive(ToolLibrary));
    QCOMPARE(ToolLibrary->findChild<QWidget *>(QStringLiteral("TeThemeSpeedButton2"))->accessibleName(),
             QStringLiteral("SQL Queries 2"));
    QCOMPARE(ToolLibrary->findChild<QWidget *>(QStringLiteral("TeThemeEdit1"))->accessibleName(),
             QStringLiteral("Param"));
}

// QTEST_MAIN creates the QApplication that the program's windows need.
QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
