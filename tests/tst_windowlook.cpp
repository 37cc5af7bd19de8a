/*
 * Drives the main window and its dialogs with real key and mouse events to check how the program
 * looks and answers the keyboard. It covers button and menu icons, shortcut captions, shortcuts
 * from each focused control, page turning from grids, the settings page list, status bar labels,
 * filter box widths, prompt icons, the busy cursor, the dark theme and the remembered maximised
 * state. Each test gets a fresh TestProgram from init, dropped in cleanup. Most tests call start,
 * which builds the workspace before startup runs. Modal windows are checked inside lambdas handed
 * to whenModalShows, each closing its window through a scope guard.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "settings/settingsform.h"
#include "settings/themechooser.h"
#include "shell/busycursor.h"
#include "shell/configfile.h"
#include "shell/errorhandler.h"
#include "shell/prompter.h"
#include "shell/theme.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionMenuItem>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace TW = TestWorkspace;
namespace UI = UiDriver;

namespace {

// What a menu draws for an entry: its caption and, after a tab, its shortcut.
struct MenuView : QMenu {
    using QMenu::initStyleOption;
};

// True when w itself or any widget inside it holds the application's focus, so a grid counts as
// focused while its open cell editor has the keyboard; false when no widget has focus.
bool focusIn(QWidget *w)
{
    QWidget *f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

// Fills a style option through the menu's own initStyleOption, so the text returned is what the
// menu would draw for the action, including the shortcut part it appends.
QString shownText(QMenu *menu, QAction *action)
{
    QStyleOptionMenuItem option;
    // The protected member called on the menu itself: the menu is no MenuView.
    constexpr auto initStyleOption = &MenuView::initStyleOption;
    (menu->*initStyleOption)(&option, action);
    return option.text;
}

} // namespace

// Each slot runs as a Qt Test function; a slot ending in _data supplies rows for the function of
// the same name, which then runs once per row.
class WindowLookTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandsShowIconsAndShortcuts();
    void menuShortcutRunsItsCommand();
    void menuShortcutsFromEveryFocus_data();
    void menuShortcutsFromEveryFocus();
    void ctrlTabFromFocusedGrid_data();
    void ctrlTabFromFocusedGrid();
    void settingsPagesAtAGlance();
    void statusBarFollowsTheList();
    void boxesHoldAPartNumber();
    void errorsAndQuestionsHaveTheirIcons();
    void busyCursorLeavesForTheUser();
    void darkPaletteChosenAndKept();
    void maximisedRemembered_data();
    void maximisedRemembered();

private:
    void start(const QString &ini = {});
    // Created in init and reset in cleanup, so every test function starts with a new program and
    // home folder.
    std::unique_ptr<TestProgram> program_;
};

void WindowLookTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
}

void WindowLookTest::cleanup()
{
    program_.reset();
}

// The ini, when given, and the database rows are written before runStartup, so startup finds them
// in place; an empty ini leaves whatever TW::create wrote.
void WindowLookTest::start(const QString &ini)
{
    TW::create(program_->home());
    if (!ini.isEmpty())
        TW::writeIni(program_->home(), ini);
    // The 4 is the first count statusBarFollowsTheList expects: "4 operations".
    TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 4, 2);
    QVERIFY(runStartup());
    // Both forms must exist after startup; the tests below use MainForm and Settings directly.
    QVERIFY(MainForm && Settings);
    QVERIFY(UI::showActive(MainForm));
}

void WindowLookTest::commandsShowIconsAndShortcuts()
{
    start();
    // Each of these four group boxes must hold at least one button, and every button's icon must
    // give a real 16-pixel image, not just a non-null icon object.
    for (const char *group : {"TeThemeGroupBox3", "TeGroupBox2", "FindGroupBox", "TeThemeGroupBox1"}) {
        const QList<QAbstractButton *> buttons = mainChild<QWidget>(group)->findChildren<QAbstractButton *>();
        QVERIFY(!buttons.isEmpty());
        for (QAbstractButton *b : buttons)
            QVERIFY2(!b->icon().isNull() && !b->icon().pixmap(16).isNull(), qPrintable(b->objectName()));
    }
    // Captions stay beside the icons.
    QCOMPARE(mainChild<QToolButton>("TeThemeSpeedButton7")->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The same words, with a mnemonic.
    const QString print = mainChild<QToolButton>("TeThemeSpeedButton7")->text();
    // With the ampersand removed the caption must read Print, while the next check requires that
    // an ampersand was there, e.g. "&Print".
    QCOMPARE(QString(print).remove(QLatin1Char('&')), QStringLiteral("Print"));
    QVERIFY2(print.contains(QLatin1Char('&')), qPrintable(print));

    // Only visible menu bar menus are taken, plus the grid's popup: four menus in all.
    QList<QMenu *> menus;
    for (QAction *a : MainForm->menuBar()->actions())
        if (a->menu() && a->isVisible())
            menus << a->menu();
    menus << mainChild<QMenu>("GridPopup");
    QCOMPARE(menus.size(), 4);
    // Shortcuts are collected across all four menus, so one key given to entries in two different
    // menus still fails.
    QSet<QKeySequence> used;
    int withShortcut = 0;
    for (QMenu *menu : menus) {
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
            if (a->shortcut().isEmpty())
                continue;
            ++withShortcut;
            QVERIFY2(!used.contains(a->shortcut()), qPrintable(a->shortcut().toString()));
            used << a->shortcut();
            // NativeText is the form the menu shows, so the drawn caption must end in a tab
            // followed by the shortcut as the platform writes it.
            const QString shown = shownText(menu, a);
            QVERIFY2(shown.endsWith(QLatin1Char('\t') + a->shortcut().toString(QKeySequence::NativeText)),
                     qPrintable(shown));
        }
    }
    // At least 12 entries carry a shortcut; two of them are pinned to fixed keys below.
    QVERIFY(withShortcut >= 12);
    // Print is the platform's standard print sequence, not a fixed key.
    QCOMPARE(mainChild<QAction>("CustomItem1")->shortcut(), QKeySequence(QKeySequence::Print));
    QCOMPARE(mainChild<QAction>("CustomItem8")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

// The shortcut works from the operation list, as from the menu.
void WindowLookTest::menuShortcutRunsItsCommand()
{
    start();
    DBGrid *grid = mainChild<DBGrid>("Grid1");
    // Where the user starts (in the cell editor the grid keeps open).
    QVERIFY(focusIn(grid));
    Dataset &list = DataModule1->ProgQuery;
    const int before = list.recordCount();
    // Ctrl+N sent to the focused grid must put the operation list into insert at once, one record
    // more than before.
    QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(list.state(), DatasetState::Insert);
    QCOMPARE(list.recordCount(), before + 1);
}

void WindowLookTest::menuShortcutsFromEveryFocus_data()
{
    QTest::addColumn<QString>("focus"); // a control's objectName, or "tab bar"
    QTest::newRow("operation grid") << "Grid1";
    QTest::newRow("item grid") << "TabGrid5";
    QTest::newRow("tab bar") << "tab bar";
    QTest::newRow("Oper value") << "PartFilterEdit";
    QTest::newRow("Find value") << "ToolFilterEdit";
}

// Every shortcut a menu shows runs its entry, as real key events, whatever has the
// keyboard: a grid with a cell being edited, the tab bar, a text field. The entries'
// commands are disconnected first: what is checked is that the entry is triggered.
void WindowLookTest::menuShortcutsFromEveryFocus()
{
    QFETCH(QString, focus);
    start();
    auto *tabs = mainChild<QTabWidget>("MainPageControl");
    tabs->setCurrentIndex(4); // Tools
    // Taken from every menu bar menu, visible or not, unlike the visible-only loop in
    // commandsShowIconsAndShortcuts.
    QList<QAction *> actions;
    for (QAction *m : MainForm->menuBar()->actions())
        if (QMenu *menu = m->menu())
            for (QAction *a : menu->actions())
                if (!a->shortcut().isEmpty())
                    actions << a;
    QVERIFY(actions.size() >= 14);

    // The tab bar has no objectName to look up, so the "tab bar" row takes it from the tab widget.
    QWidget *target = focus == QLatin1String("tab bar") ? static_cast<QWidget *>(tabs->tabBar())
                                                        : mainChild<QWidget>(focus.toLatin1().constData());
    // Focus is put back before every shortcut because the previous key may have moved it. A grid
    // gets a cell opened for editing (P_PART_NUMBER in Grid1, T_NUMBER in any other grid), F2
    // opening the editor if the click left none; a line edit gets a mouse click; anything else
    // gets tab focus.
    auto putFocus = [&] {
        if (auto *grid = qobject_cast<DBGrid *>(target)) {
            const QString field = grid == mainChild<DBGrid>("Grid1") ? QStringLiteral("P_PART_NUMBER")
                                                                     : QStringLiteral("T_NUMBER");
            UI::clickCell(grid, 0, field);
            if (!grid->cellEditor())
                QTest::keyClick(grid, Qt::Key_F2);
            // Up to 20 seconds for the editor to exist and hold the keyboard.
            QTRY_VERIFY_WITH_TIMEOUT(grid->cellEditor() && grid->cellEditor()->hasFocus(), 20000);
        } else if (qobject_cast<QLineEdit *>(target)) {
            QTest::mouseClick(target, Qt::LeftButton);
        } else {
            target->setFocus(Qt::TabFocusReason);
        }
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(target), 20000);
    };
    QStringList missed;
    for (QAction *a : std::as_const(actions)) {
        QObject::disconnect(a, &QAction::triggered, MainForm, nullptr);
        QSignalSpy triggered(a, &QAction::triggered);
        putFocus();
        // A failed QTRY inside putFocus returns only from the lambda; this ends the test there.
        if (QTest::currentTestFailed())
            return;
        // The keys go to whatever holds focus now, e.g. the cell editor inside a grid, as a user's
        // key press would.
        QTest::keySequence(QApplication::focusWidget(), a->shortcut());
        // Exactly one trigger is required; none means the focused control kept the key for itself.
        if (triggered.count() != 1)
            missed << a->text().remove(QLatin1Char('&')) + QLatin1Char(' ') + a->shortcut().toString();
    }
    // Comparing whole lists reports every missed entry and its shortcut in one failure.
    QCOMPARE(missed, QStringList());
}

void WindowLookTest::ctrlTabFromFocusedGrid_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("step");
    // Step 0: the key leaves the grid for another control and turns no page.
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 0;
    // Step is how far the current page must move: +1 forward, -1 back, over seven pages.
    QTest::newRow("Ctrl+PgDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 1;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0;
    QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << -1;
}

// A grid would move its own cursor with these keys; they turn the pages instead, or
// (Ctrl+Tab) take the focus out of the grid.
void WindowLookTest::ctrlTabFromFocusedGrid()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, step);
    start();
    auto *tabs = mainChild<QTabWidget>("MainPageControl");
    // Starting on page 2 keeps the first round from wrapping in either direction.
    tabs->setCurrentIndex(2);
    for (const char *name : {"Grid1", "TabGrid3"}) {
        DBGrid *grid = mainChild<DBGrid>(name);
        grid->setFocus();
        QTRY_VERIFY(focusIn(grid));
        const int from = tabs->currentIndex();
        const int row = grid->currentIndex().row();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The + 7 keeps the result positive before the modulo: from 2, step -1 gives (2 - 1 + 7) %
        // 7 = 1; from 0 it would give 6.
        QCOMPARE(tabs->currentIndex(), (from + step + 7) % 7);
        if (step == 0)
            QVERIFY(QApplication::focusWidget() && !focusIn(grid));
        // Back to page 2 for the next grid; Grid1's row must be unchanged, so the key never
        // reached its cursor.
        tabs->setCurrentIndex(2);
        if (grid == mainChild<DBGrid>("Grid1"))
            QCOMPARE(grid->currentIndex().row(), row);
    }
    // From the last page (6) a forward step must wrap to page 0; only forward steps are tried
    // here.
    tabs->setCurrentIndex(6);
    mainChild<DBGrid>("Grid1")->setFocus();
    if (step > 0) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(tabs->currentIndex(), 0); // round to the first
    }

    // The settings window's pages, from its focused grid.
    whenModalShows<TSettings>([&](TSettings *s) {
        // A failed check leaves the lambda early: the window closes all the same.
        const auto closing = qScopeGuard([s] { s->reject(); });
        QVERIFY(QTest::qWaitForWindowActive(s));
        const int page = settingsPageIndex(QStringLiteral("Pick List"));
        s->SettingsPageControl->setCurrentIndex(page);
        DBGrid *grid = s->pageGrid(page);
        grid->setFocus();
        QTRY_VERIFY(focusIn(grid));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The page and the side list's row must move together by step.
        QCOMPARE(s->SettingsPageControl->currentIndex(), page + step);
        QCOMPARE(s->findChild<QListWidget *>(QStringLiteral("SettingsPageList"))->currentRow(), page + step);
        if (step == 0)
            QVERIFY(QApplication::focusWidget() && !focusIn(grid));
    });
    QTest::mouseClick(mainChild<QToolButton>("TeThemeSpeedButton14"), Qt::LeftButton);
}

void WindowLookTest::settingsPagesAtAGlance()
{
    start();
    whenModalShows<TSettings>([&](TSettings *s) {
        const auto closing = qScopeGuard([s] { s->reject(); });
        auto *list = s->findChild<QListWidget *>(QStringLiteral("SettingsPageList"));
        QVERIFY(list);
        QCOMPARE(list->count(), SettingsPageCount);
        // The tab bar is hidden, leaving the list as the way between pages.
        QVERIFY(!s->SettingsPageControl->tabBar()->isVisible());
        // Every entry visible without scrolling, each page kept with its objectName.
        for (int i = 0; i < list->count(); ++i) {
            // Each item's whole rectangle must lie inside the viewport, so even a partly cut-off
            // last entry fails.
            QVERIFY2(list->viewport()->rect().contains(list->visualItemRect(list->item(i))),
                     qPrintable(list->item(i)->text()));
            QCOMPARE(list->item(i)->text(), s->SettingsPageControl->tabText(i));
            // Pages keep their objectNames in order: index 0 is TabSheet1, index 1 TabSheet2, and
            // so on.
            QCOMPARE(s->SettingsPageControl->widget(i)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
        }
        const int sql = settingsPageIndex(QStringLiteral("SQL"));
        // A click at the centre of the SQL item must make the SQL page current.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(sql)).center());
        QCOMPARE(s->SettingsPageControl->currentIndex(), sql);
    });
    QTest::mouseClick(mainChild<QToolButton>("TeThemeSpeedButton14"), Qt::LeftButton);
}

void WindowLookTest::statusBarFollowsTheList()
{
    start();
    auto *rows = mainChild<QLabel>("RowCountLabel");
    auto *current = mainChild<QLabel>("CurrentOperationLabel");
    // Four rows, from the operations start added.
    QCOMPARE(rows->text(), QStringLiteral("4 operations"));
    QCOMPARE(mainChild<QLabel>("WorkspaceLabel")->text(), QDir::toNativeSeparators(program_->home()));
    QVERIFY(mainChild<QLabel>("ReadOnlyLabel")->isHidden());

    DBGrid *grid = mainChild<DBGrid>("Grid1");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    // The text up to the first double space must be the current row's part number.
    QCOMPARE(current->text().section(QStringLiteral("  "), 0, 0),
             DataModule1->ProgQuery.text(QStringLiteral("P_PART_NUMBER")));

    // A new operation counts once it is stored.
    QTest::mouseClick(mainChild<QToolButton>("TeThemeSpeedButton4"), Qt::LeftButton);
    QCOMPARE(DataModule1->ProgQuery.state(), DatasetState::Insert);
    // Still four while inserting: the unsaved row is not counted.
    QCOMPARE(rows->text(), QStringLiteral("4 operations"));
    QVERIFY(UI::typeIntoCell(grid, DataModule1->ProgQuery.position(), QStringLiteral("P_PART_NUMBER"),
                             QStringLiteral("PN-NEW")));
    // Leaving the new row upward stores it, the list returns to Browse and the count becomes five.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(DataModule1->ProgQuery.state(), DatasetState::Browse);
    QCOMPARE(rows->text(), QStringLiteral("5 operations"));

    // Filtered: of how many.
    auto *edit = mainChild<QLineEdit>("PartFilterEdit");
    auto *sort = mainChild<QComboBox>("PartSortCombo");
    QCOMPARE(sort->currentText(), QStringLiteral("P_PART_NUMBER"));
    // Filtering by the current row's part number must leave one match, shown against the total.
    QTest::keyClicks(edit, DataModule1->ProgQuery.text(QStringLiteral("P_PART_NUMBER")));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(rows->text(), QStringLiteral("1 of 5 operations"));
}

void WindowLookTest::boxesHoldAPartNumber()
{
    start();
    // A fixed 1280 by 800 window makes the measured widths independent of the screen.
    MainForm->resize(1280, 800);
    // Lets the resize's layout run before the widths are measured.
    QTest::qWait(0);
    const QString partNumber = QStringLiteral("PN-2024-000123-REV-B");
    // A 20-character part number is the text each filter box must show unclipped.
    QCOMPARE(partNumber.size(), 20);
    for (const char *name : {"PartFilterEdit", "ToolFilterEdit"}) {
        auto *edit = mainChild<QLineEdit>(name);
        // contentsRect leaves out the frame, so the text must fit the usable width; the failure
        // message gives the box's name and full width.
        QVERIFY2(edit->contentsRect().width() > edit->fontMetrics().horizontalAdvance(partNumber),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(edit->width())));
    }
    // A clipped column title reads in full as its tooltip.
    DBGrid *grid = mainChild<DBGrid>("Grid1");
    // Column 1's title; its tooltip must carry the same full text.
    const QString title = grid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
    QVERIFY(!title.isEmpty());
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), title);
}

void WindowLookTest::errorsAndQuestionsHaveTheirIcons()
{
    ScriptedPrompter script;
    PrompterScope scope(script);
    prompter().error(QStringLiteral("broken"));
    prompter().warning(QStringLiteral("careful"));
    prompter().message(QStringLiteral("note"));
    // Each prompt is read back from script.prompts() in call order: error, warning, message.
    QCOMPARE(script.prompts().size(), size_t(3));
    QCOMPARE(script.prompts()[0].icon, Prompter::Icon::Error);
    QCOMPARE(script.prompts()[1].icon, Prompter::Icon::Warning);
    QCOMPARE(script.prompts()[2].icon, Prompter::Icon::Information);
    // What the general error handler shows is an error.
    showError(QStringLiteral("Disk full"));
    QCOMPARE(script.prompts().back().icon, Prompter::Icon::Error);
    QCOMPARE(script.prompts().back().kind, Prompter::Kind::Message);
}

void WindowLookTest::busyCursorLeavesForTheUser()
{
    // No start here: the check is on the application's override cursor.
    QVERIFY(!BusyCursor::showing());
    {
        const BusyCursor busy;
        QVERIFY(BusyCursor::showing());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // An inner BusyCursor ending must not end the outer one.
            const BusyCursor inner;
        }
        QVERIFY(BusyCursor::showing());
        // Waiting for the user: the event loop sleeps, the cursor goes.
        QEventLoop loop;
        // A 50 ms event loop stands for waiting on the user.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        // Gone after the loop although busy is still alive.
        QVERIFY(!BusyCursor::showing());
    }
    QVERIFY(!BusyCursor::showing());
    // No override cursor is left once every BusyCursor has ended.
    QVERIFY(!QApplication::overrideCursor());
}

// The theme chooser offers a dark palette beside the light one; it is stored with
// the other theme numbers and comes back at the next start.
void WindowLookTest::darkPaletteChosenAndKept()
{
    start();
    whenModalShows<TThemeChooser>([](TThemeChooser *chooser) {
        const auto closing = qScopeGuard([chooser] { chooser->accept(); });
        // Light and Dark both sit above index 0, so dark - 1 is a real entry.
        QVERIFY(chooser->ThemeList->findText(QStringLiteral("Light")) > 0);
        const int dark = chooser->ThemeList->findText(QStringLiteral("Dark"));
        QVERIFY(dark > 0);
        chooser->ThemeList->setFocus();
        // Down from the entry above it, as the keyboard chooses.
        chooser->ThemeList->setCurrentIndex(dark - 1);
        QTest::keyClick(chooser->ThemeList, Qt::Key_Down);
        // The Down key from the entry above must land on Dark.
        QCOMPARE(chooser->ThemeList->currentIndex(), dark);
    });
    Settings->TeButton1->click();
    // After the accepted chooser the main form holds DarkTheme, and both the application palette
    // and the grid's base colour must be dark: lightness under 80 on the 0 to 255 scale.
    QCOMPARE(MainForm->ThemeIndex, DarkTheme);
    QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 80);
    // Retried, since the grid's palette may change only after the application's.
    QTRY_VERIFY(mainChild<DBGrid>("Grid1")->palette().color(QPalette::Base).lightness() < 80);
    Settings->SaveButton->click();
    // Saving must write DarkTheme as the stored theme number.
    QCOMPARE(tarnelIni().readInteger(Config::Section, Config::Key::Theme, 0), DarkTheme);

    // The chooser shows what is stored.
    whenModalShows<TThemeChooser>([](TThemeChooser *chooser) {
        const auto closing = qScopeGuard([chooser] { chooser->reject(); });
        QCOMPARE(chooser->ThemeList->currentText(), QStringLiteral("Dark"));
        QCOMPARE(chooser->theme(), DarkTheme);
    });
    Settings->TeButton1->click();
    applyTheme(-1, 0, 0);
}

void WindowLookTest::maximisedRemembered_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QString>("written"); // the key after closing
    QTest::newRow("maximised") << "[Tarnel]\nLeft=20\nTop=30\nHeight=500\nWidth=700\nMaximized=1\n" << true << "1";
    QTest::newRow("normal") << "[Tarnel]\nLeft=20\nTop=30\nHeight=500\nWidth=700\nMaximized=0\n" << false << "0";
    // Untouched, as older versions wrote it.
    QTest::newRow("older file without the key") << "[Tarnel]\nLeft=20\nTop=30\nHeight=500\nWidth=700\n" << false << "";
}

// Maximised comes back maximised; the old keys go on holding the normal window.
void WindowLookTest::maximisedRemembered()
{
    QFETCH(QString, ini);
    QFETCH(bool, maximized);
    QFETCH(QString, written);
    start(ini);
    // The window must open maximised only when the ini said Maximized=1.
    QCOMPARE(MainForm->isMaximized(), maximized);
    MainForm->close();
    const ConfigFile file(program_->home() + QStringLiteral("tarnel.ini"));
    const QString &S = Config::Section;
    // The key is written back as it came in: "1", "0", or absent in the older file, read as an
    // empty string.
    QCOMPARE(file.readString(S, Config::Key::Maximized, QString()), written);
    // Width and height stay the normal window's 700 by 500, even for a maximised window.
    QCOMPARE(file.readInteger(S, Config::Key::Width, 0), 700);
    QCOMPARE(file.readInteger(S, Config::Key::Height, 0), 500);
}

QTEST_MAIN(WindowLookTest)
#include "tst_windowlook.moc"
