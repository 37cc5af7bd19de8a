// The main window's controls: building them, and the layout pass that places them.
#include "app/mainform.h"

#include "app/filelistbox.h"
#include "app/layout.h"
#include "shell/busycursor.h"
#include "shell/dropdownlist.h"
#include "shell/errorhandler.h"
#include "shell/fieldwidth.h"
#include "shell/icons.h"
#include "shell/keyboardaccess.h"
#include "shell/pagekeys.h"
#include "shell/splitterbar.h"

#include "grid/cellactions.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "plan/itemcommands.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

namespace {

constexpr int ToolBarGroupHeight = 41;
constexpr int HeaderPanelHeight = 36;
constexpr int BottomGroupHeight = 47;
// Upper bound of the filter groups' width. placeFixedParts raises it to either group's minimum
// size hint when that is wider, so a larger font never squeezes the sort list and the value field
// below what they need.
constexpr int FilterGroupWidth = 330; // as wide as there is room for, at most (or its content)
// Lower bound of the filter groups' width: when the tool bar buttons leave less room than this,
// the groups keep this width and reach over the buttons' area instead of shrinking further.
constexpr int MinFilterGroupWidth = 220;
// Left contents margin of both filter groups: the room their caption takes before the first label,
// since FilterGroupStyle draws the caption at the left centre of the frame.
constexpr int GroupCaptionWidth = 38; // the group's caption sits at its left edge

// The two filter groups show their caption inside the frame, left of their controls,
// so that they fit the low tool bar and header panel.
const char *const FilterGroupStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0px; }"
    "QGroupBox::title { subcontrol-origin: border; subcontrol-position: left center; left: 4px; }";

// Captions of the seven item tabs, in tab order. QT_TRANSLATE_NOOP only marks them for translation
// under the TMainForm context; buildMiddle translates each one with tr when it adds the tab. Entry
// i belongs to TabSheet(i+1) and TabGrid(i+1).
const char *const TabCaptions[7] = {
    QT_TRANSLATE_NOOP("TMainForm", "Process"), QT_TRANSLATE_NOOP("TMainForm", "Control"),
    QT_TRANSLATE_NOOP("TMainForm", "Setup"),   QT_TRANSLATE_NOOP("TMainForm", "Op. Detail"),
    QT_TRANSLATE_NOOP("TMainForm", "Tools"),   QT_TRANSLATE_NOOP("TMainForm", "Fixtures"),
    QT_TRANSLATE_NOOP("TMainForm", "Gages")};

// Creates a label owned by parent and gives it the objectName that other windows and the tests
// look it up by.
QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A text field (a cell being edited, the filter values) claims keys such as Ctrl+E
// (end of line) and Ctrl+D (delete) where the platform binds them to text editing; the
// menus' shortcuts come first in this window, whatever has the keyboard.
class MenuKeysFirst : public QObject {
public:
    // Installed on the whole application, because the override event goes to the focus widget and
    // never to the window. As a child of the window it is deleted with it, and deleting it removes
    // the filter.
    explicit MenuKeysFirst(QMainWindow *window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

protected:
    // Qt first sends a ShortcutOverride to the focus widget. A text field accepts it for its
    // editing keys, and the shortcut then never fires. Only events for widgets of this window are
    // looked at, so other windows keep Qt's normal behaviour.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()
            || static_cast<QWidget *>(watched)->window() != window_)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is dropped so that a key on the number pad matches the same menu
        // shortcut as the main keyboard; Ctrl with the keypad's plus compares equal to Ctrl+Plus.
        const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        // Only the menus on the menu bar are searched, and only visible ones, so the hidden User
        // menu and the grid pop-up menu never claim a key. Disabled entries are passed over, so
        // the text field keeps a key whose command cannot run.
        for (const QAction *menu : window_->menuBar()->actions()) {
            if (!menu->menu() || !menu->isVisible())
                continue;
            for (const QAction *a : menu->menu()->actions())
                if (a->isEnabled() && a->shortcut() == pressed) {
                    // Not taken here: the shortcut runs the menu entry.
                    event->ignore();
                    // Returning true keeps the event from the text field. Because the event is
                    // ignored, no widget has overridden the key, and Qt goes on to the window's
                    // shortcut.
                    return true;
                }
        }
        // A key that no enabled menu entry uses reaches the text field as usual.
        return false;
    }

private:
    QMainWindow *window_;
};

} // namespace

// Builds every control in a fixed order and places the fixed bands last, because placeFixedParts
// reads the tool bar, both filter groups, the SQL label and the bottom group. The window opens at
// its designed size at the screen's top left until the configuration is read.
TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(tr("Verodan Database by Quorvane Software"));
    setMinimumSize(400, 380);
    resize(MainFormDesignedWidth, MainFormDesignedHeight);
    move(0, 0);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("Body"));
    setCentralWidget(body_);

    buildMenus();
    new MenuKeysFirst(this);
    prepareWindowsForKeyboard();
    buildToolBarGroup(body_);
    buildHeaderPanel(body_);
    buildMiddle(body_);
    buildBottomGroup(body_);
    buildStatusBar();
    addPageShortcuts();

    // Hidden: a scratch list for library transfer, and the list of report files.
    auto *listBox = new QListWidget(body_);
    listBox->setObjectName(QStringLiteral("ListBox1"));
    listBox->hide();
    auto *fileListBox = new FileListBox(body_);
    fileListBox->setObjectName(QStringLiteral("FileListBox1"));
    fileListBox->setMask(QStringLiteral("*.qr2"));
    fileListBox->hide();

    // Seeds the previous height that layoutInput hands to the first layout pass; after each pass
    // applyLayout replaces it with the value the layout returns.
    LastHeight = height();
    // Only the fixed bands are placed here; the grid, the splitter and the tabs between them wait
    // for LayoutPass.
    placeFixedParts();
}

TMainForm::~TMainForm()
{
    // Its children go after this object: none may call back into it meanwhile.
    SQLComboBox->disconnect(this);
    // A grid's open editor stores its text as the grid goes, which the status bar
    // would hear.
    Grid1->datasetModel()->disconnect(this);
    // The global is cleared only when it still names this window, so destroying any other instance
    // leaves it alone.
    if (MainForm == this)
        MainForm = nullptr;
}

// One command of the menus or the button groups. A row without an objectName is a
// menu separator.
struct TMainForm::Command {
    // How a button shows: its caption, an arrow, or a push button at the right end.
    enum class Look { Text, UpArrow, DownArrow, PushButton };

    Place place;
    const char *objectName;
    const char *caption;
    const char *hint;
    // nullptr on separator rows; every other row gives a parameterless member, run through
    // runCommand.
    void (TMainForm::*handler)();
    // An empty name is the default for rows that set no icon; likewise an empty shortcut gives an
    // empty QKeySequence, that is, no key.
    const char *icon = "";     // freedesktop icon name
    const char *shortcut = ""; // menu entries only
    // In the table only BottomGroup rows set a look other than Text: the two arrows and Close.
    Look look = Look::Text;
};

// Every command, in the order shown in its menu or group. The objectNames are what
// users' scripts and the tests name: they never change. Item commands take Shift
// where a plain Ctrl key belongs to the text of a cell being edited.
// The buttons' mnemonics, the labels' (Sort, SQL, Proc) and the menu bar's share one
// window: no letter serves twice. Refresh has none left; F5 is its key.
std::span<const TMainForm::Command> TMainForm::commands()
{
    using P = Place;
    using L = Command::Look;
    using T = TMainForm;
    // The table is built once, on the first call, and the returned span stays valid for the
    // program's life. &T::DeleteOperation here is the parameterless overload, the one that asks as
    // the user, because only it matches the handler's type.
    static const Command table[] = {
        {P::FileMenu, "CustomItem6", QT_TRANSLATE_NOOP("TMainForm", "&Settings"), "", &T::openSettings,
         "preferences-system", "Ctrl+,"},
        {P::FileMenu, "CustomItem1", QT_TRANSLATE_NOOP("TMainForm", "&Print"), "", &T::printReport, "document-print",
         "Ctrl+P"},
        {P::FileMenu, "CustomItem7", QT_TRANSLATE_NOOP("TMainForm", "Set Printer..."), "", &T::setUpPrinter,
         "document-page-setup", "Ctrl+Shift+P"},
        {P::FileMenu, "CustomItem9", QT_TRANSLATE_NOOP("TMainForm", "&Edit Report"), "", &T::editReport,
         "document-edit", "Ctrl+E"},
        {P::FileMenu, nullptr, nullptr, nullptr, nullptr},
        {P::FileMenu, "CustomItem8", QT_TRANSLATE_NOOP("TMainForm", "E&xit"), "", &T::exitProgram, "application-exit",
         "Ctrl+Q"},

        {P::EditMenu, "CustomItem3", QT_TRANSLATE_NOOP("TMainForm", "Duplicate Operation"), "", &T::duplicateOperation,
         "edit-copy", "Ctrl+D"},
        {P::EditMenu, "CustomItem4", QT_TRANSLATE_NOOP("TMainForm", "Delete Operation"), "", &T::DeleteOperation,
         "edit-delete", "Ctrl+Shift+Del"},
        {P::EditMenu, "CustomItem10", QT_TRANSLATE_NOOP("TMainForm", "Add Operation"), "", &T::addOperation,
         "document-new", "Ctrl+N"},
        {P::EditMenu, nullptr, nullptr, nullptr, nullptr},
        {P::EditMenu, "CustomItem12", QT_TRANSLATE_NOOP("TMainForm", "Delete Item"), "", &T::deleteItem, "list-remove"},
        {P::EditMenu, "CustomItem13", QT_TRANSLATE_NOOP("TMainForm", "Insert Item"), "", &T::insertItem, "list-add",
         "Ctrl+Shift+I"},
        {P::EditMenu, "CustomItem14", QT_TRANSLATE_NOOP("TMainForm", "Copy Item"), "", &T::copyItem, "edit-copy",
         "Ctrl+Shift+C"},
        {P::EditMenu, "CustomItem15", QT_TRANSLATE_NOOP("TMainForm", "Paste Item"), "", &T::pasteItem, "edit-paste",
         "Ctrl+Shift+V"},
        {P::EditMenu, "CustomItem25", QT_TRANSLATE_NOOP("TMainForm", "Refresh Tab Grid"), "", &T::refreshTabGrid,
         "view-refresh", "F5"},

        {P::HelpMenu, "CustomItem17", QT_TRANSLATE_NOOP("TMainForm", "Tarnel Help"), "", &T::showHelp, "help-browser",
         "F1"},
        {P::HelpMenu, "CustomItem18", QT_TRANSLATE_NOOP("TMainForm", "Report Help"), "", &T::showReportHelp, "help-faq",
         "Shift+F1"},
        {P::HelpMenu, "CustomItem21", QT_TRANSLATE_NOOP("TMainForm", "About..."), "", &T::showAbout, "help-about"},

        {P::GridPopup, "CustomItem19", QT_TRANSLATE_NOOP("TMainForm", "Library"), "", &T::openLibraryItem,
         "system-file-manager"},
        {P::GridPopup, "ExportToolsItem", QT_TRANSLATE_NOOP("TMainForm", "Export Tools..."), "", &T::exportTools,
         "view-list"},

        {P::ToolBar, "TeThemeSpeedButton14", QT_TRANSLATE_NOOP("TMainForm", "Settin&gs"),
         QT_TRANSLATE_NOOP("TMainForm", "Settings"), &T::openSettings, "preferences-system"},
        {P::ToolBar, "TeThemeSpeedButton7", QT_TRANSLATE_NOOP("TMainForm", "Pri&nt"),
         QT_TRANSLATE_NOOP("TMainForm", "Print Report"), &T::printReport, "document-print"},
        {P::ToolBar, "TeThemeSpeedButton8", QT_TRANSLATE_NOOP("TMainForm", "Pre&view"),
         QT_TRANSLATE_NOOP("TMainForm", "Preview"), &T::previewReport, "document-print-preview"},
        {P::ToolBar, "TeThemeSpeedButton4", QT_TRANSLATE_NOOP("TMainForm", "&Add"),
         QT_TRANSLATE_NOOP("TMainForm", "Add Operation"), &T::addOperation, "document-new"},
        {P::ToolBar, "TeThemeSpeedButton5", QT_TRANSLATE_NOOP("TMainForm", "Dup&licate"),
         QT_TRANSLATE_NOOP("TMainForm", "Duplicate Operation"), &T::duplicateOperation, "edit-copy"},
        {P::ToolBar, "TeThemeSpeedButton6", QT_TRANSLATE_NOOP("TMainForm", "&Delete"),
         QT_TRANSLATE_NOOP("TMainForm", "Delete Operation"), &T::DeleteOperation, "edit-delete"},
        {P::ToolBar, "TeSpeedButton3", QT_TRANSLATE_NOOP("TMainForm", "&Router"),
         QT_TRANSLATE_NOOP("TMainForm", "Router"), &T::openRouter, "view-list"},
        {P::OperGroup, "TeSpeedButton2", QT_TRANSLATE_NOOP("TMainForm", "F&ilter"),
         QT_TRANSLATE_NOOP("TMainForm", "Filter Operations"), &T::FilterOperations, "edit-find"},
        {P::FindGroup, "TeSpeedButton1", QT_TRANSLATE_NOOP("TMainForm", "&Search"),
         QT_TRANSLATE_NOOP("TMainForm", "Search Items"), &T::SearchItems, "system-search"},

        {P::BottomGroup, "TeThemeButton2", "", QT_TRANSLATE_NOOP("TMainForm", "Move Up"), &T::moveItemUp, "go-up", "",
         L::UpArrow},
        {P::BottomGroup, "TeThemeButton1", "", QT_TRANSLATE_NOOP("TMainForm", "Move Down"), &T::moveItemDown, "go-down",
         "", L::DownArrow},
        {P::BottomGroup, "TeThemeSpeedButton3", QT_TRANSLATE_NOOP("TMainForm", "C&ut"),
         QT_TRANSLATE_NOOP("TMainForm", "Cut Item"), &T::cutItem, "edit-cut"},
        {P::BottomGroup, "TeThemeSpeedButton1", QT_TRANSLATE_NOOP("TMainForm", "Cop&y"),
         QT_TRANSLATE_NOOP("TMainForm", "Copy Item"), &T::copyItem, "edit-copy"},
        {P::BottomGroup, "TeThemeSpeedButton2", QT_TRANSLATE_NOOP("TMainForm", "Pas&te"),
         QT_TRANSLATE_NOOP("TMainForm", "Paste Item"), &T::pasteItem, "edit-paste"},
        {P::BottomGroup, "RefreshTabButton", QT_TRANSLATE_NOOP("TMainForm", "Refresh"),
         QT_TRANSLATE_NOOP("TMainForm", "Refresh"), &T::refreshTabGrid, "view-refresh"},
        {P::BottomGroup, "LibraryButton", QT_TRANSLATE_NOOP("TMainForm", "Li&brary"),
         QT_TRANSLATE_NOOP("TMainForm", "Process Library"), &T::openLibrary, "system-file-manager"},
        {P::BottomGroup, "TeThemeSpeedButton12", QT_TRANSLATE_NOOP("TMainForm", "Renu&mber"),
         QT_TRANSLATE_NOOP("TMainForm", "Renumber Tools"), &T::renumberTools, "view-sort-ascending"},
        {P::BottomGroup, "TeThemeButton3", QT_TRANSLATE_NOOP("TMainForm", "&Close"),
         QT_TRANSLATE_NOOP("TMainForm", "Exit Program"), &T::exitProgram, "window-close", "", L::PushButton},
    };
    return table;
}

// Connections go through guarded(): no exception may unwind into Qt.
void TMainForm::addMenuCommands(QMenu *menu, Place place)
{
    // Each call walks the whole table and keeps the rows of one place, so a menu's entries follow
    // table order. A row with a null objectName becomes a separator and needs no other field.
    for (const Command &c : commands()) {
        if (c.place != place)
            continue;
        if (!c.objectName) {
            menu->addSeparator();
            continue;
        }
        // tr looks the caption up under the TMainForm context, the same context QT_TRANSLATE_NOOP
        // marked it with, so the translation is found.
        QAction *a = menu->addAction(commandIcon(QString::fromLatin1(c.icon)), tr(c.caption));
        a->setObjectName(QString::fromLatin1(c.objectName));
        a->setShortcut(QKeySequence(QString::fromLatin1(c.shortcut)));
        // Shown in the pop-up menu as in the menu bar.
        a->setShortcutVisibleInContextMenu(true);
        // The handler is copied into the lambda, so the row itself is not needed later. runCommand
        // adds the wait cursor, and guarded keeps an exception from unwinding into Qt.
        connect(a, &QAction::triggered, this, guarded([this, handler = c.handler] { runCommand(handler); }));
    }
}

// Filters the table the same way as addMenuCommands. It creates the buttons for one place,
// parented to parent but in no layout, and returns them in table order for the caller to lay out.
QList<QAbstractButton *> TMainForm::addCommandButtons(QWidget *parent, Place place)
{
    QList<QAbstractButton *> buttons;
    for (const Command &c : commands()) {
        if (c.place != place)
            continue;
        QAbstractButton *b;
        // Only Close is a push button. The others are flat tool buttons that raise when hovered;
        // the arrow buttons have an empty caption, so they show their icon only, and every button
        // shows its hint as a tooltip.
        if (c.look == Command::Look::PushButton) {
            b = new QPushButton(parent);
        } else {
            auto *tool = new QToolButton(parent);
            tool->setAutoRaise(true);
            tool->setToolButtonStyle(c.look == Command::Look::Text ? Qt::ToolButtonTextBesideIcon
                                                                   : Qt::ToolButtonIconOnly);
            b = tool;
        }
        b->setIcon(commandIcon(QString::fromLatin1(c.icon)));
        b->setObjectName(QString::fromLatin1(c.objectName));
        b->setText(tr(c.caption));
        b->setToolTip(tr(c.hint));
        connect(b, &QAbstractButton::clicked, this, guarded([this, handler = c.handler] { runCommand(handler); }));
        buttons << b;
    }
    return buttons;
}

// The menu bar reads File, Edit, User, Help in this order. The grid pop-up is built from the same
// table but stays off the menu bar.
void TMainForm::buildMenus()
{
    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("FileMenu"));
    addMenuCommands(fileMenu, Place::FileMenu);

    QMenu *editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->setObjectName(QStringLiteral("EditMenu"));
    addMenuCommands(editMenu, Place::EditMenu);

    // Shown by the settings window when user entries are configured.
    UserMenu = menuBar()->addMenu(tr("User"));
    UserMenu->setObjectName(QStringLiteral("UserMenu"));
    // Hiding the menu's action hides its title on the bar. The menu itself exists from the start,
    // so addUserMenuEntry can always add to it.
    UserMenu->menuAction()->setVisible(false);

    QMenu *helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    addMenuCommands(helpMenu, Place::HelpMenu);

    // Parented to the window and never added to the menu bar, so MenuKeysFirst does not search it.
    // Its entries set no shortcut.
    GridPopup = new QMenu(this);
    GridPopup->setObjectName(QStringLiteral("GridPopup"));
    addMenuCommands(GridPopup, Place::GridPopup);
}

void TMainForm::buildToolBarGroup(QWidget *body)
{
    TeThemeGroupBox3 = new QFrame(body);
    TeThemeGroupBox3->setObjectName(QStringLiteral("TeThemeGroupBox3"));
    TeThemeGroupBox3->setFrameShape(QFrame::StyledPanel);

    // The stretch after the buttons keeps them at the left edge and leaves the right end free for
    // the Oper group.
    const QList<QAbstractButton *> buttons = addCommandButtons(TeThemeGroupBox3, Place::ToolBar);
    auto *row = new QHBoxLayout(TeThemeGroupBox3);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    for (QAbstractButton *b : buttons)
        row->addWidget(b);
    row->addStretch(1);

    // Right-anchored by placeFixedParts(), outside the row layout.
    TeGroupBox2 = new QGroupBox(tr("Oper"), TeThemeGroupBox3);
    TeGroupBox2->setObjectName(QStringLiteral("TeGroupBox2"));
    TeGroupBox2->setStyleSheet(QString::fromLatin1(FilterGroupStyle));
    auto *oper = new QHBoxLayout(TeGroupBox2);
    oper->setContentsMargins(GroupCaptionWidth, 2, 4, 2);
    oper->setSpacing(3);
    QLabel *sortLabel = label(TeGroupBox2, "TeLabel1", tr("S&ort:"));
    oper->addWidget(sortLabel);
    PartSortCombo = new QComboBox(TeGroupBox2);
    PartSortCombo->setObjectName(QStringLiteral("PartSortCombo"));
    // The buddy lets the label's Alt+O mnemonic move the focus to the sort list.
    sortLabel->setBuddy(PartSortCombo);
    // The sort list and the value field share any spare width 3 to 2: of 50 spare pixels the list
    // gets about 30 and the field 20.
    oper->addWidget(PartSortCombo, 3);
    oper->addWidget(label(TeGroupBox2, "TeLabel2", QStringLiteral("=")));
    PartFilterEdit = new QLineEdit(TeGroupBox2);
    PartFilterEdit->setObjectName(QStringLiteral("PartFilterEdit"));
    PartFilterEdit->setAccessibleName(QStringLiteral("Operation filter value"));
    fitPartNumber(PartFilterEdit);
    // The 110-pixel minimum enters the group's minimum size hint, which placeFixedParts treats as
    // the least width the group gets.
    PartSortCombo->setMinimumWidth(110);
    oper->addWidget(PartFilterEdit, 2);
    for (QAbstractButton *b : addCommandButtons(TeGroupBox2, Place::OperGroup))
        oper->addWidget(b);
    // Return in the value field runs the same filter as the Filter button, under the same wait
    // cursor and error handler.
    connect(PartFilterEdit, &QLineEdit::returnPressed, this,
            guarded([this] { runCommand(&TMainForm::FilterOperations); }));
}

// The SQL label and list are placed by hand, the label by placeFixedParts and the list by
// applyLayout. The Find group is right-anchored like the Oper group.
void TMainForm::buildHeaderPanel(QWidget *body)
{
    TeThemePanel2 = new QFrame(body);
    TeThemePanel2->setObjectName(QStringLiteral("TeThemePanel2"));
    TeThemePanel2->setFrameShape(QFrame::StyledPanel);

    SQLLabel = label(TeThemePanel2, "SQLLabel", tr("S&QL:"));
    // The list is a DropDownList, kept as sql for its own chosen signal; the member stores it as a
    // plain QComboBox.
    auto *sql = new DropDownList(TeThemePanel2);
    SQLComboBox = sql;
    SQLComboBox->setObjectName(QStringLiteral("SQLComboBox"));
    SQLComboBox->setMaxVisibleItems(20);
    SQLLabel->setBuddy(SQLComboBox);
    // The stored query runs when an entry is chosen from the list, through the same wait cursor
    // and error handler as the commands.
    connect(sql, &DropDownList::chosen, this, guarded([this] { runCommand(&TMainForm::runStoredQuery); }));

    FindGroupBox = new QGroupBox(tr("Find"), TeThemePanel2);
    FindGroupBox->setObjectName(QStringLiteral("FindGroupBox"));
    FindGroupBox->setStyleSheet(QString::fromLatin1(FilterGroupStyle));
    auto *find = new QHBoxLayout(FindGroupBox);
    find->setContentsMargins(GroupCaptionWidth, 2, 4, 2);
    find->setSpacing(3);
    QLabel *procLabel = label(FindGroupBox, "TeLabel3", tr("&Proc:"));
    find->addWidget(procLabel);
    ToolSortCombo = new QComboBox(FindGroupBox);
    ToolSortCombo->setObjectName(QStringLiteral("ToolSortCombo"));
    procLabel->setBuddy(ToolSortCombo);
    find->addWidget(ToolSortCombo, 3);
    find->addWidget(label(FindGroupBox, "TeLabel4", QStringLiteral("=")));
    ToolFilterEdit = new QLineEdit(FindGroupBox);
    ToolFilterEdit->setObjectName(QStringLiteral("ToolFilterEdit"));
    ToolFilterEdit->setAccessibleName(QStringLiteral("Item search value"));
    fitPartNumber(ToolFilterEdit);
    ToolSortCombo->setMinimumWidth(110);
    find->addWidget(ToolFilterEdit, 2);
    for (QAbstractButton *b : addCommandButtons(FindGroupBox, Place::FindGroup))
        find->addWidget(b);
}

void TMainForm::buildMiddle(QWidget *body)
{
    Grid1 = new DBGrid(body);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setAccessibleName(QStringLiteral("Operations"));

    Splitter1 = new SplitterBar(body);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Keeps a dragged splitter between the top of Grid1 and the top of the bottom group, allowing
    // for the bar's own height. The limit is only evaluated during a drag, so it may name
    // TeThemeGroupBox1, which buildBottomGroup creates later.
    Splitter1->limitTop = [this](int top) {
        return clampSplitterDrag(top, Grid1->y(), TeThemeGroupBox1->y(), Splitter1->height());
    };
    connect(Splitter1, &SplitterBar::moved, this, guarded([this](int top) { splitterMoved(top); }));

    MainPageControl = new QTabWidget(body);
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    MainPageControl->tabBar()->setAccessibleName(QStringLiteral("Item tabs"));
    // Each page holds one grid in a layout without margins, so the grid fills the tab. TabGrids[i]
    // sits on tab i, under caption TabCaptions[i].
    for (int i = 0; i < 7; ++i) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *grid = new DBGrid(page);
        grid->setObjectName(QStringLiteral("TabGrid%1").arg(i + 1));
        layout->addWidget(grid);
        TabGrids[size_t(i)] = grid;
        MainPageControl->addTab(page, tr(TabCaptions[i]));
    }
    // As designed, the last tab is active until the configuration names another.
    MainPageControl->setCurrentIndex(6);
    // Connected only after the pages are added and the last tab is chosen, so building the tabs
    // starts no itemTabChanged; start-up calls it once itself.
    connect(MainPageControl, &QTabWidget::currentChanged, this, guarded([this] { itemTabChanged(); }));

    for (DBGrid *grid : grids()) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // Every one of the eight grids, Grid1 included, reports its double-click with the grid it
        // came from.
        connect(grid, &DBGrid::cellDoubleClicked, this, guarded([this, grid] { gridDoubleClicked(grid); }));
        // The right button acts when released, then the item grids show their pop-up
        // menu; the menu key opens the menu alone.
        onRightButtonRelease(grid, guarded([this, grid](const QPoint &at) {
                                 // gridRightButtonReleased runs inside its own guard call, ahead
                                 // of the pop-up and apart from it.
                                 guard([&] { gridRightButtonReleased(grid); });
                                 // Grid1 never shows the pop-up; only the item grids do.
                                 if (grid != Grid1)
                                     GridPopup->popup(at);
                             }));
        // Raised by the menu key. The position is in the viewport's coordinates, so it is mapped
        // through the viewport to the screen.
        connect(grid, &QWidget::customContextMenuRequested, this, guarded([this, grid](const QPoint &pos) {
                    if (grid != Grid1)
                        GridPopup->popup(grid->viewport()->mapToGlobal(pos));
                }));
        // Both the grid and its viewport are watched, because a scroll area's mouse events arrive
        // at the viewport and its key events at the grid.
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
    }
    MainPageControl->installEventFilter(this);
    // An operation owns its item rows: Ctrl+Delete is Delete Operation, question and all.
    Grid1->setDeleteRowCommand([this] { DeleteOperation(CommandOriginator::User); });
    Grid1->setOptions(GridOptionRules::designedOperationGrid());
    for (DBGrid *grid : TabGrids)
        grid->setOptions(GridOptionRules::designedTabGrid(grid == TabGrids[2]));
    // The settings window's Save rebuilds these two grids only when typed into.
    connect(Grid1, &DBGrid::keyTyped, this, guarded([this] { Grid1KeyPressed = true; }));
    connect(TabGrids[4], &DBGrid::keyTyped, this, guarded([this] { ToolGridKeyPressed = true; }));
    // Clicking a column title of the operation grid starts a sort on that column; other title
    // clicks are not connected.
    connect(Grid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded([this](int column) { sortOperationsByTitle(column); }));
}

void TMainForm::buildBottomGroup(QWidget *body)
{
    TeThemeGroupBox1 = new QFrame(body);
    TeThemeGroupBox1->setObjectName(QStringLiteral("TeThemeGroupBox1"));
    TeThemeGroupBox1->setFrameShape(QFrame::StyledPanel);

    const QList<QAbstractButton *> buttons = addCommandButtons(TeThemeGroupBox1, Place::BottomGroup);
    // Found by objectName after creation. This works because the Library row has the Text look,
    // which makes it a QToolButton.
    LibraryButton = TeThemeGroupBox1->findChild<QToolButton *>(QStringLiteral("LibraryButton"));
    auto *row = new QHBoxLayout(TeThemeGroupBox1);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    for (QAbstractButton *b : buttons) {
        // The stretch goes in only before the push button, so the tool buttons stay at the left
        // and Close alone is pushed to the right end.
        if (qobject_cast<QPushButton *>(b))
            row->addStretch(1); // &Close sits at the right end
        row->addWidget(b);
    }
}

// The two plain labels sit at the left: the row count at its natural width and the current
// operation taking the rest. The permanent workspace and read-only labels sit at the right end.
void TMainForm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto add = [bar](const char *name, int stretch) {
        auto *l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(name));
        bar->addWidget(l, stretch);
        return l;
    };
    rowCountLabel_ = add("RowCountLabel", 0);
    operationLabel_ = add("CurrentOperationLabel", 1);
    folderLabel_ = new QLabel(bar);
    folderLabel_->setObjectName(QStringLiteral("WorkspaceLabel"));
    bar->addPermanentWidget(folderLabel_);
    readOnlyLabel_ = new QLabel(bar);
    readOnlyLabel_->setObjectName(QStringLiteral("ReadOnlyLabel"));
    readOnlyLabel_->setText(tr("read-only"));
    readOnlyLabel_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // The read-only label starts hidden.
    readOnlyLabel_->hide();
    bar->addPermanentWidget(readOnlyLabel_);
}

void TMainForm::addPageShortcuts()
{
    addPageSwitchKeys(this, MainPageControl);
}

// BusyCursor holds the wait cursor for its lifetime, so the cursor comes back when the handler
// returns or when an exception leaves it.
void TMainForm::runCommand(void (TMainForm::*handler)())
{
    const BusyCursor busy;
    (this->*handler)();
}

// Grid1 is at index 0, and the grid on item tab k (0 based) is at index k + 1.
std::array<DBGrid *, 8> TMainForm::grids() const
{
    return {Grid1, TabGrids[0], TabGrids[1], TabGrids[2], TabGrids[3], TabGrids[4], TabGrids[5], TabGrids[6]};
}

// The groups aligned to the top and bottom edges, and the two right-anchored filter
// groups. Everything between them is placed by the layout pass.
void TMainForm::placeFixedParts()
{
    const int w = body_->width();
    const int h = body_->height();
    // The width the tool bar buttons ask for. The Oper group is outside that layout, so it does
    // not count itself.
    const int buttons = TeThemeGroupBox3->layout()->sizeHint().width();
    const int widest =
        std::max({FilterGroupWidth, TeGroupBox2->minimumSizeHint().width(), FindGroupBox->minimumSizeHint().width()});
    // The groups get what the buttons leave, within the bounds: with w 600 and buttons 400 the
    // room is 196, raised to 220; with w 900 it is 496, cut to 330, or to a group's wider minimum
    // hint.
    const int groupWidth = qBound(MinFilterGroupWidth, w - buttons - 4, widest);
    TeThemeGroupBox3->setGeometry(0, 0, w, ToolBarGroupHeight);
    // Both filter groups get the same x and width, so the Find group lines up under the Oper
    // group, 2 pixels in from the right and from the band's top.
    TeGroupBox2->setGeometry(w - groupWidth - 2, 2, groupWidth, ToolBarGroupHeight - 4);
    TeThemePanel2->setGeometry(0, ToolBarGroupHeight, w, HeaderPanelHeight);
    FindGroupBox->setGeometry(w - groupWidth - 2, 2, groupWidth, HeaderPanelHeight - 4);
    // Wide enough for its text in the font in use (the old 26 pixels hid the colon).
    SQLLabel->setGeometry(4, 0, qMax(26, SQLLabel->sizeHint().width()), HeaderPanelHeight);
    // The bottom group follows the body's lower edge, so its top moves with every change of
    // height.
    TeThemeGroupBox1->setGeometry(0, h - BottomGroupHeight, w, BottomGroupHeight);
}

// Reads geometry that placeFixedParts has just set; with the constants above, headerBottom is 41 +
// 36 = 77.
LayoutInput TMainForm::layoutInput() const
{
    LayoutInput in;
    in.splitterPos = SplitterPos;
    in.lastHeight = LastHeight;
    in.windowHeight = height();
    in.clientWidth = body_->width();
    in.headerBottom = TeThemePanel2->y() + TeThemePanel2->height();
    in.bottomGroupTop = TeThemeGroupBox1->y();
    in.bottomGroupHeight = TeThemeGroupBox1->height();
    in.splitterHeight = Splitter1->height();
    in.operGroupLeft = TeGroupBox2->x();
    return in;
}

void TMainForm::applyLayout(const LayoutResult &out)
{
    // The list ends where the layout says; it starts after its label, which a larger
    // font makes wider than the 30 pixels the layout allows for it.
    const int comboHeight = SQLComboBox->sizeHint().height();
    // With the label at x 4 and 40 pixels wide, right() is 43 and left is 47, 17 past the 30 the
    // layout assumes.
    const int left = qMax(30, SQLLabel->geometry().right() + 4);
    // The list is narrowed by what the label took beyond 30, so its right end stays where the
    // layout put it: 200 becomes 183 in the example above. qMax stops the width from going
    // negative, and the list is centred in the 36-pixel panel, so a 24-pixel list sits at y 6.
    SQLComboBox->setGeometry(left, (HeaderPanelHeight - comboHeight) / 2, qMax(0, out.sqlComboWidth - (left - 30)),
                             comboHeight);
    // The splitter position and height come back from the layout and are stored, so the next pass
    // starts from them.
    SplitterPos = out.splitterPos;
    Grid1->setGeometry(out.grid);
    Splitter1->setGeometry(out.splitter);
    MainPageControl->setGeometry(out.pageControl);
    LastHeight = out.lastHeight;
    // The current tab page is repainted after the move.
    if (QWidget *page = MainPageControl->currentWidget())
        page->update();
}

void TMainForm::LayoutPass()
{
    // The fixed bands must be placed first, because layoutInput reads their positions: the
    // header's bottom, the bottom group's top and the Oper group's left edge.
    placeFixedParts();
    applyLayout(computeLayout(layoutInput()));
}
