// The main window's controls: building them, and the layout pass that places them.
#include "mainform.h"

#include "dropdownlist.h"
#include "errorhandler.h"
#include "filelistbox.h"
#include "layout.h"
#include "splitterbar.h"

#include <cellactions.h>
#include <dbgrid.h>
#include <itemcommands.h>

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
constexpr int FilterGroupWidth = 330;    // as wide as there is room for, at most
constexpr int MinFilterGroupWidth = 220;
constexpr int GroupCaptionWidth = 38;   // the group's caption sits at its left edge

// The two filter groups show their caption inside the frame, left of their controls,
// so that they fit the low tool bar and header panel.
const char *const FilterGroupStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0px; }"
    "QGroupBox::title { subcontrol-origin: border; subcontrol-position: left center; left: 4px; }";

const char *const TabCaptions[7] = {"Process", "Control", "Setup", "Op. Detail",
                                    "Tools",   "Fixtures", "Gages"};

QToolButton *speedButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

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

    ListBox1 = new QListWidget(body_);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->hide();
    FileListBox1 = new FileListBox(body_);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setMask(QStringLiteral("*.qr2"));
    FileListBox1->hide();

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

void TMainForm::buildMenus()
{
    // Connections go through guarded(): no exception may unwind into Qt.
    auto wire = [this](QAction *a, void (TMainForm::*handler)()) {
        connect(a, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }));
    };

    FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    CustomItem6 = menuItem(FileMenu, "CustomItem6", QStringLiteral("&Settings"));
    CustomItem1 = menuItem(FileMenu, "CustomItem1", QStringLiteral("&Print"));
    CustomItem7 = menuItem(FileMenu, "CustomItem7", QStringLiteral("Set Printer..."));
    CustomItem9 = menuItem(FileMenu, "CustomItem9", QStringLiteral("&Edit Report"));
    FileMenu->addSeparator();
    CustomItem8 = menuItem(FileMenu, "CustomItem8", QStringLiteral("E&xit"));

    EditMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    CustomItem3 = menuItem(EditMenu, "CustomItem3", QStringLiteral("Duplicate Operation"));
    CustomItem4 = menuItem(EditMenu, "CustomItem4", QStringLiteral("Delete Operation"));
    CustomItem10 = menuItem(EditMenu, "CustomItem10", QStringLiteral("Add Operation"));
    EditMenu->addSeparator();
    CustomItem12 = menuItem(EditMenu, "CustomItem12", QStringLiteral("Delete Item"));
    CustomItem13 = menuItem(EditMenu, "CustomItem13", QStringLiteral("Insert Item"));
    CustomItem14 = menuItem(EditMenu, "CustomItem14", QStringLiteral("Copy Item"));
    CustomItem15 = menuItem(EditMenu, "CustomItem15", QStringLiteral("Paste Item"));
    CustomItem25 = menuItem(EditMenu, "CustomItem25", QStringLiteral("Refresh Tab Grid"));

    // Shown by the settings window when user entries are configured.
    UserMenu = menuBar()->addMenu(QStringLiteral("User"));
    UserMenu->setObjectName(QStringLiteral("UserMenu"));
    UserMenu->menuAction()->setVisible(false);

    HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    CustomItem17 = menuItem(HelpMenu, "CustomItem17", QStringLiteral("Tarnel Help"));
    CustomItem18 = menuItem(HelpMenu, "CustomItem18", QStringLiteral("Report Help"));
    CustomItem21 = menuItem(HelpMenu, "CustomItem21", QStringLiteral("About..."));

    GridPopup = new QMenu(this);
    GridPopup->setObjectName(QStringLiteral("GridPopup"));
    CustomItem19 = menuItem(GridPopup, "CustomItem19", QStringLiteral("Library"));

    wire(CustomItem1, &TMainForm::CustomItem1Click);
    wire(CustomItem3, &TMainForm::CustomItem3Click);
    wire(CustomItem4, &TMainForm::CustomItem4Click);
    wire(CustomItem6, &TMainForm::CustomItem6Click);
    wire(CustomItem7, &TMainForm::CustomItem7Click);
    wire(CustomItem8, &TMainForm::CustomItem8Click);
    wire(CustomItem9, &TMainForm::CustomItem9Click);
    wire(CustomItem10, &TMainForm::CustomItem10Click);
    wire(CustomItem12, &TMainForm::CustomItem12Click);
    wire(CustomItem13, &TMainForm::CustomItem13Click);
    wire(CustomItem14, &TMainForm::CustomItem14Click);
    wire(CustomItem15, &TMainForm::CustomItem15Click);
    wire(CustomItem17, &TMainForm::CustomItem17Click);
    wire(CustomItem18, &TMainForm::CustomItem18Click);
    wire(CustomItem19, &TMainForm::CustomItem19Click);
    wire(CustomItem21, &TMainForm::CustomItem21Click);
    wire(CustomItem25, &TMainForm::CustomItem25Click);
}

void TMainForm::buildToolBarGroup(QWidget *body)
{
    TeThemeGroupBox3 = new QFrame(body);
    TeThemeGroupBox3->setObjectName(QStringLiteral("TeThemeGroupBox3"));
    TeThemeGroupBox3->setFrameShape(QFrame::StyledPanel);

    TeThemeSpeedButton14 = speedButton(TeThemeGroupBox3, "TeThemeSpeedButton14", QStringLiteral("Settings"), QStringLiteral("Settings"));
    TeThemeSpeedButton7 = speedButton(TeThemeGroupBox3, "TeThemeSpeedButton7", QStringLiteral("Print"), QStringLiteral("Print Report"));
    TeThemeSpeedButton8 = speedButton(TeThemeGroupBox3, "TeThemeSpeedButton8", QStringLiteral("Preview"), QStringLiteral("Preview"));
    TeThemeSpeedButton4 = speedButton(TeThemeGroupBox3, "TeThemeSpeedButton4", QStringLiteral("Add"), QStringLiteral("Add Operation"));
    TeThemeSpeedButton5 = speedButton(TeThemeGroupBox3, "TeThemeSpeedButton5", QStringLiteral("Duplicate"), QStringLiteral("Duplicate Operation"));
    TeThemeSpeedButton6 = speedButton(TeThemeGroupBox3, "TeThemeSpeedButton6", QStringLiteral("Delete"), QStringLiteral("Delete Operation"));
    TeSpeedButton3 = speedButton(TeThemeGroupBox3, "TeSpeedButton3", QStringLiteral("Router"), QStringLiteral("Router"));

    auto *row = new QHBoxLayout(TeThemeGroupBox3);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    for (QToolButton *b : {TeThemeSpeedButton14, TeThemeSpeedButton7, TeThemeSpeedButton8,
                           TeThemeSpeedButton4, TeThemeSpeedButton5, TeThemeSpeedButton6, TeSpeedButton3})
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
    TeSpeedButton2 = speedButton(TeGroupBox2, "TeSpeedButton2", QStringLiteral("Filter"), QStringLiteral("Filter Operations"));
    oper->addWidget(TeSpeedButton2);

    auto wire = [this](QToolButton *b, void (TMainForm::*handler)()) {
        connect(b, &QToolButton::clicked, this, guarded([this, handler] { (this->*handler)(); }));
    };
    wire(TeThemeSpeedButton14, &TMainForm::TeThemeSpeedButton14Click);
    wire(TeThemeSpeedButton7, &TMainForm::TeThemeSpeedButton7Click);
    wire(TeThemeSpeedButton8, &TMainForm::TeThemeSpeedButton8Click);
    wire(TeThemeSpeedButton4, &TMainForm::TeThemeSpeedButton4Click);
    wire(TeThemeSpeedButton5, &TMainForm::TeThemeSpeedButton5Click);
    wire(TeThemeSpeedButton6, &TMainForm::TeThemeSpeedButton6Click);
    wire(TeSpeedButton3, &TMainForm::TeSpeedButton3Click);
    wire(TeSpeedButton2, &TMainForm::TeSpeedButton2Click);
    connect(PartFilterEdit, &QLineEdit::returnPressed, this, guarded([this] { PartFilterEditKeyPress(); }));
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
    connect(sql, &DropDownList::chosen, this, guarded([this] { SQLComboBoxChange(); }));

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
    TeSpeedButton1 = speedButton(FindGroupBox, "TeSpeedButton1", QStringLiteral("Search"), QStringLiteral("Search Items"));
    find->addWidget(TeSpeedButton1);
    connect(TeSpeedButton1, &QToolButton::clicked, this, guarded([this] { TeSpeedButton1Click(); }));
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
    connect(Splitter1, &SplitterBar::moved, this, guarded([this](int top) { Splitter1Moved(top); }));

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
    connect(MainPageControl, &QTabWidget::currentChanged, this, guarded([this] { MainPageControlChange(); }));

    for (DBGrid *grid : grids()) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &DBGrid::cellDoubleClicked, this, guarded([this, grid] { GridDblClick(grid); }));
        // The right button acts when released, then the item grids show their pop-up
        // menu; the menu key opens the menu alone.
        onRightButtonRelease(grid, guarded([this, grid](const QPoint &at) {
            guard([&] { GridMouseUp(grid); });
            if (grid != Grid1)
                GridPopup->popup(at);
        }));
        connect(grid, &QWidget::customContextMenuRequested, this,
                guarded([this, grid](const QPoint &pos) {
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
            guarded([this](int column) { Grid1TitleClick(column); }));
}

void TMainForm::buildBottomGroup(QWidget *body)
{
    TeThemeGroupBox1 = new QFrame(body);
    TeThemeGroupBox1->setObjectName(QStringLiteral("TeThemeGroupBox1"));
    TeThemeGroupBox1->setFrameShape(QFrame::StyledPanel);

    TeThemeButton2 = speedButton(TeThemeGroupBox1, "TeThemeButton2", QString(), QStringLiteral("Move Up"));
    TeThemeButton2->setArrowType(Qt::UpArrow);
    TeThemeButton2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    TeThemeButton1 = speedButton(TeThemeGroupBox1, "TeThemeButton1", QString(), QStringLiteral("Move Down"));
    TeThemeButton1->setArrowType(Qt::DownArrow);
    TeThemeButton1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    TeThemeSpeedButton3 = speedButton(TeThemeGroupBox1, "TeThemeSpeedButton3", QStringLiteral("Cut"), QStringLiteral("Cut Item"));
    TeThemeSpeedButton1 = speedButton(TeThemeGroupBox1, "TeThemeSpeedButton1", QStringLiteral("Copy"), QStringLiteral("Copy Item"));
    TeThemeSpeedButton2 = speedButton(TeThemeGroupBox1, "TeThemeSpeedButton2", QStringLiteral("Paste"), QStringLiteral("Paste Item"));
    RefreshTabButton = speedButton(TeThemeGroupBox1, "RefreshTabButton", QStringLiteral("Refresh"), QStringLiteral("Refresh"));
    LibraryButton = speedButton(TeThemeGroupBox1, "LibraryButton", QStringLiteral("Library"), QStringLiteral("Process Library"));
    TeThemeSpeedButton12 = speedButton(TeThemeGroupBox1, "TeThemeSpeedButton12", QStringLiteral("Renumber"), QStringLiteral("Renumber Tools"));
    TeThemeButton3 = new QPushButton(QStringLiteral("&Close"), TeThemeGroupBox1);
    TeThemeButton3->setObjectName(QStringLiteral("TeThemeButton3"));
    TeThemeButton3->setToolTip(QStringLiteral("Exit Program"));

    auto *row = new QHBoxLayout(TeThemeGroupBox1);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    for (QToolButton *b : {TeThemeButton2, TeThemeButton1, TeThemeSpeedButton3, TeThemeSpeedButton1,
                           TeThemeSpeedButton2, RefreshTabButton, LibraryButton, TeThemeSpeedButton12})
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(TeThemeButton3);

    auto wire = [this](QAbstractButton *b, void (TMainForm::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, guarded([this, handler] { (this->*handler)(); }));
    };
    wire(TeThemeButton2, &TMainForm::TeThemeButton2Click);
    wire(TeThemeButton1, &TMainForm::TeThemeButton1Click);
    wire(TeThemeSpeedButton3, &TMainForm::TeThemeSpeedButton3Click);
    wire(TeThemeSpeedButton1, &TMainForm::TeThemeSpeedButton1Click);
    wire(TeThemeSpeedButton2, &TMainForm::TeThemeSpeedButton2Click);
    wire(RefreshTabButton, &TMainForm::RefreshTabButtonClick);
    wire(LibraryButton, &TMainForm::LibraryButtonClick);
    wire(TeThemeSpeedButton12, &TMainForm::TeThemeSpeedButton12Click);
    wire(TeThemeButton3, &TMainForm::TeThemeButton3Click);
}

std::array<DBGrid *, 8> TMainForm::grids() const
{
    return {Grid1,       TabGrids[0], TabGrids[1], TabGrids[2],
            TabGrids[3], TabGrids[4], TabGrids[5], TabGrids[6]};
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
