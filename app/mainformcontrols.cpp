// The main window's controls: building them, and the layout pass that places them.
#include "app/mainform.h"

#include "app/filelistbox.h"
#include "app/layout.h"
#include "shell/dropdownlist.h"
#include "shell/errorhandler.h"
#include "shell/splitterbar.h"

#include "grid/cellactions.h"
#include "grid/dbgrid.h"
#include "plan/itemcommands.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

constexpr int ToolBarGroupHeight = 41;
constexpr int HeaderPanelHeight = 36;
constexpr int BottomGroupHeight = 47;
constexpr int FilterGroupWidth = 330; // as wide as there is room for, at most
constexpr int MinFilterGroupWidth = 220;
constexpr int GroupCaptionWidth = 38; // the group's caption sits at its left edge

// The two filter groups show their caption inside the frame, left of their controls,
// so that they fit the low tool bar and header panel.
const char *const FilterGroupStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0px; }"
    "QGroupBox::title { subcontrol-origin: border; subcontrol-position: left center; left: 4px; }";

const char *const TabCaptions[7] = {"Process", "Control", "Setup", "Op. Detail", "Tools", "Fixtures", "Gages"};

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Verodan Database by Quorvane Software"));
    setMinimumSize(400, 380);
    resize(MainFormDesignedWidth, MainFormDesignedHeight);
    move(0, 0);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("Body"));
    setCentralWidget(body_);

    buildMenus();
    buildToolBarGroup(body_);
    buildHeaderPanel(body_);
    buildMiddle(body_);
    buildBottomGroup(body_);

    // Hidden: a scratch list for library transfer, and the list of report files.
    auto *listBox = new QListWidget(body_);
    listBox->setObjectName(QStringLiteral("ListBox1"));
    listBox->hide();
    auto *fileListBox = new FileListBox(body_);
    fileListBox->setObjectName(QStringLiteral("FileListBox1"));
    fileListBox->setMask(QStringLiteral("*.qr2"));
    fileListBox->hide();

    LastHeight = height();
    placeFixedParts();
}

TMainForm::~TMainForm()
{
    // Its children go after this object: none may call back into it meanwhile.
    SQLComboBox->disconnect(this);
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
    void (TMainForm::*handler)();
    Look look = Look::Text;
};

// Every command, in the order shown in its menu or group. The objectNames are what
// users' scripts and the tests name: they never change.
std::span<const TMainForm::Command> TMainForm::commands()
{
    using P = Place;
    using L = Command::Look;
    static const Command table[] = {
        {P::FileMenu, "CustomItem6", "&Settings", "", &TMainForm::openSettings},
        {P::FileMenu, "CustomItem1", "&Print", "", &TMainForm::printReport},
        {P::FileMenu, "CustomItem7", "Set Printer...", "", &TMainForm::setUpPrinter},
        {P::FileMenu, "CustomItem9", "&Edit Report", "", &TMainForm::editReport},
        {P::FileMenu, nullptr, nullptr, nullptr, nullptr},
        {P::FileMenu, "CustomItem8", "E&xit", "", &TMainForm::exitProgram},

        {P::EditMenu, "CustomItem3", "Duplicate Operation", "", &TMainForm::duplicateOperation},
        {P::EditMenu, "CustomItem4", "Delete Operation", "", &TMainForm::DeleteOperation},
        {P::EditMenu, "CustomItem10", "Add Operation", "", &TMainForm::addOperation},
        {P::EditMenu, nullptr, nullptr, nullptr, nullptr},
        {P::EditMenu, "CustomItem12", "Delete Item", "", &TMainForm::deleteItem},
        {P::EditMenu, "CustomItem13", "Insert Item", "", &TMainForm::insertItem},
        {P::EditMenu, "CustomItem14", "Copy Item", "", &TMainForm::copyItem},
        {P::EditMenu, "CustomItem15", "Paste Item", "", &TMainForm::pasteItem},
        {P::EditMenu, "CustomItem25", "Refresh Tab Grid", "", &TMainForm::refreshTabGrid},

        {P::HelpMenu, "CustomItem17", "Tarnel Help", "", &TMainForm::showHelp},
        {P::HelpMenu, "CustomItem18", "Report Help", "", &TMainForm::showReportHelp},
        {P::HelpMenu, "CustomItem21", "About...", "", &TMainForm::showAbout},

        {P::GridPopup, "CustomItem19", "Library", "", &TMainForm::openLibraryItem},

        {P::ToolBar, "TeThemeSpeedButton14", "Settings", "Settings", &TMainForm::openSettings},
        {P::ToolBar, "TeThemeSpeedButton7", "Print", "Print Report", &TMainForm::printReport},
        {P::ToolBar, "TeThemeSpeedButton8", "Preview", "Preview", &TMainForm::previewReport},
        {P::ToolBar, "TeThemeSpeedButton4", "Add", "Add Operation", &TMainForm::addOperation},
        {P::ToolBar, "TeThemeSpeedButton5", "Duplicate", "Duplicate Operation", &TMainForm::duplicateOperation},
        {P::ToolBar, "TeThemeSpeedButton6", "Delete", "Delete Operation", &TMainForm::DeleteOperation},
        {P::ToolBar, "TeSpeedButton3", "Router", "Router", &TMainForm::openRouter},
        {P::OperGroup, "TeSpeedButton2", "Filter", "Filter Operations", &TMainForm::FilterOperations},
        {P::FindGroup, "TeSpeedButton1", "Search", "Search Items", &TMainForm::SearchItems},

        {P::BottomGroup, "TeThemeButton2", "", "Move Up", &TMainForm::moveItemUp, L::UpArrow},
        {P::BottomGroup, "TeThemeButton1", "", "Move Down", &TMainForm::moveItemDown, L::DownArrow},
        {P::BottomGroup, "TeThemeSpeedButton3", "Cut", "Cut Item", &TMainForm::cutItem},
        {P::BottomGroup, "TeThemeSpeedButton1", "Copy", "Copy Item", &TMainForm::copyItem},
        {P::BottomGroup, "TeThemeSpeedButton2", "Paste", "Paste Item", &TMainForm::pasteItem},
        {P::BottomGroup, "RefreshTabButton", "Refresh", "Refresh", &TMainForm::refreshTabGrid},
        {P::BottomGroup, "LibraryButton", "Library", "Process Library", &TMainForm::openLibrary},
        {P::BottomGroup, "TeThemeSpeedButton12", "Renumber", "Renumber Tools", &TMainForm::renumberTools},
        {P::BottomGroup, "TeThemeButton3", "&Close", "Exit Program", &TMainForm::exitProgram, L::PushButton},
    };
    return table;
}

// Connections go through guarded(): no exception may unwind into Qt.
void TMainForm::addMenuCommands(QMenu *menu, Place place)
{
    for (const Command &c : commands()) {
        if (c.place != place)
            continue;
        if (!c.objectName) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(QString::fromLatin1(c.caption));
        a->setObjectName(QString::fromLatin1(c.objectName));
        connect(a, &QAction::triggered, this, guarded([this, handler = c.handler] { (this->*handler)(); }));
    }
}

QList<QAbstractButton *> TMainForm::addCommandButtons(QWidget *parent, Place place)
{
    QList<QAbstractButton *> buttons;
    for (const Command &c : commands()) {
        if (c.place != place)
            continue;
        QAbstractButton *b;
        if (c.look == Command::Look::PushButton) {
            b = new QPushButton(parent);
        } else {
            auto *tool = new QToolButton(parent);
            tool->setAutoRaise(true);
            tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
            if (c.look != Command::Look::Text) {
                tool->setArrowType(c.look == Command::Look::UpArrow ? Qt::UpArrow : Qt::DownArrow);
                tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
            }
            b = tool;
        }
        b->setObjectName(QString::fromLatin1(c.objectName));
        b->setText(QString::fromLatin1(c.caption));
        b->setToolTip(QString::fromLatin1(c.hint));
        connect(b, &QAbstractButton::clicked, this, guarded([this, handler = c.handler] { (this->*handler)(); }));
        buttons << b;
    }
    return buttons;
}

void TMainForm::buildMenus()
{
    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("FileMenu"));
    addMenuCommands(fileMenu, Place::FileMenu);

    QMenu *editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    editMenu->setObjectName(QStringLiteral("EditMenu"));
    addMenuCommands(editMenu, Place::EditMenu);

    // Shown by the settings window when user entries are configured.
    UserMenu = menuBar()->addMenu(QStringLiteral("User"));
    UserMenu->setObjectName(QStringLiteral("UserMenu"));
    UserMenu->menuAction()->setVisible(false);

    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    addMenuCommands(helpMenu, Place::HelpMenu);

    GridPopup = new QMenu(this);
    GridPopup->setObjectName(QStringLiteral("GridPopup"));
    addMenuCommands(GridPopup, Place::GridPopup);
}

void TMainForm::buildToolBarGroup(QWidget *body)
{
    TeThemeGroupBox3 = new QFrame(body);
    TeThemeGroupBox3->setObjectName(QStringLiteral("TeThemeGroupBox3"));
    TeThemeGroupBox3->setFrameShape(QFrame::StyledPanel);

    const QList<QAbstractButton *> buttons = addCommandButtons(TeThemeGroupBox3, Place::ToolBar);
    auto *row = new QHBoxLayout(TeThemeGroupBox3);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    for (QAbstractButton *b : buttons)
        row->addWidget(b);
    row->addStretch(1);

    // Right-anchored by placeFixedParts(), outside the row layout.
    TeGroupBox2 = new QGroupBox(QStringLiteral("Oper"), TeThemeGroupBox3);
    TeGroupBox2->setObjectName(QStringLiteral("TeGroupBox2"));
    TeGroupBox2->setStyleSheet(QString::fromLatin1(FilterGroupStyle));
    auto *oper = new QHBoxLayout(TeGroupBox2);
    oper->setContentsMargins(GroupCaptionWidth, 2, 4, 2);
    oper->setSpacing(3);
    oper->addWidget(label(TeGroupBox2, "TeLabel1", QStringLiteral("Sort:")));
    PartSortCombo = new QComboBox(TeGroupBox2);
    PartSortCombo->setObjectName(QStringLiteral("PartSortCombo"));
    oper->addWidget(PartSortCombo, 3);
    oper->addWidget(label(TeGroupBox2, "TeLabel2", QStringLiteral("=")));
    PartFilterEdit = new QLineEdit(TeGroupBox2);
    PartFilterEdit->setObjectName(QStringLiteral("PartFilterEdit"));
    oper->addWidget(PartFilterEdit, 2);
    for (QAbstractButton *b : addCommandButtons(TeGroupBox2, Place::OperGroup))
        oper->addWidget(b);
    connect(PartFilterEdit, &QLineEdit::returnPressed, this, guarded([this] { FilterOperations(); }));
}

void TMainForm::buildHeaderPanel(QWidget *body)
{
    TeThemePanel2 = new QFrame(body);
    TeThemePanel2->setObjectName(QStringLiteral("TeThemePanel2"));
    TeThemePanel2->setFrameShape(QFrame::StyledPanel);

    SQLLabel = label(TeThemePanel2, "SQLLabel", QStringLiteral("SQL:"));
    auto *sql = new DropDownList(TeThemePanel2);
    SQLComboBox = sql;
    SQLComboBox->setObjectName(QStringLiteral("SQLComboBox"));
    SQLComboBox->setMaxVisibleItems(20);
    connect(sql, &DropDownList::chosen, this, guarded([this] { runStoredQuery(); }));

    FindGroupBox = new QGroupBox(QStringLiteral("Find"), TeThemePanel2);
    FindGroupBox->setObjectName(QStringLiteral("FindGroupBox"));
    FindGroupBox->setStyleSheet(QString::fromLatin1(FilterGroupStyle));
    auto *find = new QHBoxLayout(FindGroupBox);
    find->setContentsMargins(GroupCaptionWidth, 2, 4, 2);
    find->setSpacing(3);
    find->addWidget(label(FindGroupBox, "TeLabel3", QStringLiteral("Proc:")));
    ToolSortCombo = new QComboBox(FindGroupBox);
    ToolSortCombo->setObjectName(QStringLiteral("ToolSortCombo"));
    find->addWidget(ToolSortCombo, 3);
    find->addWidget(label(FindGroupBox, "TeLabel4", QStringLiteral("=")));
    ToolFilterEdit = new QLineEdit(FindGroupBox);
    ToolFilterEdit->setObjectName(QStringLiteral("ToolFilterEdit"));
    find->addWidget(ToolFilterEdit, 2);
    for (QAbstractButton *b : addCommandButtons(FindGroupBox, Place::FindGroup))
        find->addWidget(b);
}

void TMainForm::buildMiddle(QWidget *body)
{
    Grid1 = new DBGrid(body);
    Grid1->setObjectName(QStringLiteral("Grid1"));

    Splitter1 = new SplitterBar(body);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->limitTop = [this](int top) {
        return clampSplitterDrag(top, Grid1->y(), TeThemeGroupBox1->y(), Splitter1->height());
    };
    connect(Splitter1, &SplitterBar::moved, this, guarded([this](int top) { splitterMoved(top); }));

    MainPageControl = new QTabWidget(body);
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    for (int i = 0; i < 7; ++i) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *grid = new DBGrid(page);
        grid->setObjectName(QStringLiteral("TabGrid%1").arg(i + 1));
        layout->addWidget(grid);
        TabGrids[size_t(i)] = grid;
        MainPageControl->addTab(page, QString::fromLatin1(TabCaptions[i]));
    }
    // As designed, the last tab is active until the configuration names another.
    MainPageControl->setCurrentIndex(6);
    connect(MainPageControl, &QTabWidget::currentChanged, this, guarded([this] { itemTabChanged(); }));

    for (DBGrid *grid : grids()) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &DBGrid::cellDoubleClicked, this, guarded([this, grid] { gridDoubleClicked(grid); }));
        // The right button acts when released, then the item grids show their pop-up
        // menu; the menu key opens the menu alone.
        onRightButtonRelease(grid, guarded([this, grid](const QPoint &at) {
                                 guard([&] { gridRightButtonReleased(grid); });
                                 if (grid != Grid1)
                                     GridPopup->popup(at);
                             }));
        connect(grid, &QWidget::customContextMenuRequested, this, guarded([this, grid](const QPoint &pos) {
                    if (grid != Grid1)
                        GridPopup->popup(grid->viewport()->mapToGlobal(pos));
                }));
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
    connect(Grid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded([this](int column) { sortOperationsByTitle(column); }));
}

void TMainForm::buildBottomGroup(QWidget *body)
{
    TeThemeGroupBox1 = new QFrame(body);
    TeThemeGroupBox1->setObjectName(QStringLiteral("TeThemeGroupBox1"));
    TeThemeGroupBox1->setFrameShape(QFrame::StyledPanel);

    const QList<QAbstractButton *> buttons = addCommandButtons(TeThemeGroupBox1, Place::BottomGroup);
    LibraryButton = TeThemeGroupBox1->findChild<QToolButton *>(QStringLiteral("LibraryButton"));
    auto *row = new QHBoxLayout(TeThemeGroupBox1);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    for (QAbstractButton *b : buttons) {
        if (qobject_cast<QPushButton *>(b))
            row->addStretch(1); // &Close sits at the right end
        row->addWidget(b);
    }
}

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
    const int buttons = TeThemeGroupBox3->layout()->sizeHint().width();
    const int groupWidth = qBound(MinFilterGroupWidth, w - buttons - 4, FilterGroupWidth);
    TeThemeGroupBox3->setGeometry(0, 0, w, ToolBarGroupHeight);
    TeGroupBox2->setGeometry(w - groupWidth - 2, 2, groupWidth, ToolBarGroupHeight - 4);
    TeThemePanel2->setGeometry(0, ToolBarGroupHeight, w, HeaderPanelHeight);
    FindGroupBox->setGeometry(w - groupWidth - 2, 2, groupWidth, HeaderPanelHeight - 4);
    // Wide enough for its text in the font in use (the old 26 pixels hid the colon).
    SQLLabel->setGeometry(4, 0, qMax(26, SQLLabel->sizeHint().width()), HeaderPanelHeight);
    TeThemeGroupBox1->setGeometry(0, h - BottomGroupHeight, w, BottomGroupHeight);
}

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
    const int left = qMax(30, SQLLabel->geometry().right() + 4);
    SQLComboBox->setGeometry(left, (HeaderPanelHeight - comboHeight) / 2, qMax(0, out.sqlComboWidth - (left - 30)),
                             comboHeight);
    SplitterPos = out.splitterPos;
    Grid1->setGeometry(out.grid);
    Splitter1->setGeometry(out.splitter);
    MainPageControl->setGeometry(out.pageControl);
    LastHeight = out.lastHeight;
    if (QWidget *page = MainPageControl->currentWidget())
        page->update();
}

void TMainForm::LayoutPass()
{
    placeFixedParts();
    applyLayout(computeLayout(layoutInput()));
}
