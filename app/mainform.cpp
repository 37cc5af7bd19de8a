#include "mainform.h"

#include "aboutbox.h"
#include "configfile.h"
#include "dropdownlist.h"
#include "errorhandler.h"
#include "filelistbox.h"
#include "layout.h"
#include "prompter.h"
#include "splitterbar.h"
#include "startupform.h"
#include "theme.h"

#include <cellactions.h>
#include <copyprogram.h>
#include <datamodule.h>
#include <datasetmodel.h>
#include <dbgrid.h>
#include <gridlayout.h>
#include <itemcommands.h>
#include <itemtabs.h>
#include <librarywindow.h>
#include <maingrids.h>
#include <operationlist.h>
#include <router.h>
#include <settingsform.h>
#include <storedqueryrunner.h>
#include <verodantypes.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

TMainForm *MainForm = nullptr;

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

// The lists are sorted the way the old sorted lists compared: ignoring case.
void fillSorted(QComboBox *combo, QStringList entries)
{
    std::sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    combo->clear();
    combo->addItems(entries);
}

int indexOfText(const QComboBox *combo, const QString &text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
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
    connect(sql, &DropDownList::closedUp, this, guarded([this] { SQLComboBoxChange(); }));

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
    SQLLabel->setGeometry(4, 0, 26, HeaderPanelHeight);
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
    const int comboHeight = SQLComboBox->sizeHint().height();
    SQLComboBox->setGeometry(30, (HeaderPanelHeight - comboHeight) / 2, out.sqlComboWidth, comboHeight);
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

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    guard([&] {
        // A window getting lower first pulls the splitter up, so the tabs keep room.
        const int pos = splitterPosForNewHeight(SplitterPos, event->size().height(),
                                                TeThemeGroupBox1->height());
        if (pos != SplitterPos) {
            SplitterPos = pos;
            LayoutPass();
        }
        LayoutPass();
    });
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Drop)
        guard([&] { LayoutPass(); });
    return QMainWindow::eventFilter(watched, event);
}

// The dragged bar takes the grid and the tabs along; the layout pass's limits apply
// again at the next resize.
void TMainForm::Splitter1Moved(int top)
{
    applyLayout(placeAroundSplitter(layoutInput(), top));
}

void TMainForm::reportMissingDatabase(const QString &fileName)
{
    prompter().message(QStringLiteral("Can't find Database ") + fileName + QStringLiteral("\n") +
                       QStringLiteral("Enter Path in Settings or INI file"));
}

void TMainForm::bindGrids()
{
    TDataModule1 *dm = DataModule1;
    Grid1->setDataSource(&dm->ProgDataSource);
    DataSource *tabs[7] = {&dm->ProcessDataSource, &dm->ControlDataSource, &dm->SetupDataSource,
                           &dm->InspectionDataSource, &dm->ToolDataSource, &dm->FixtureDataSource,
                           &dm->GageDataSource};
    for (size_t i = 0; i < 7; ++i)
        TabGrids[i]->setDataSource(tabs[i]);
}

void TMainForm::FormCreate()
{
    if (!DataModule1)
        throw std::runtime_error("The data module was not created");
    TDataModule1 &dm = *DataModule1;
    bindGrids();

    // 1. Options. The height applies at once; the rest waits for the databases.
    ShowStartupStep(QStringLiteral("Reading INI File"));
    ProgramFolder = programFolder();
    const ConfigFile ini(ProgramFolder + QStringLiteral("tarnel.ini"));
    namespace K = Config::Key;
    namespace D = Config::Default;
    const QString &S = Config::Section;
    const int left = ini.readInteger(S, K::Left, D::Left);
    const int top = ini.readInteger(S, K::Top, D::Top);
    LastHeight = ini.readInteger(S, K::Height, D::Height);
    resize(width(), qMax(LastHeight, minimumHeight()));
    const int configuredWidth = ini.readInteger(S, K::Width, D::Width);
    const int redBar = ini.readInteger(S, K::RedBar, D::RedBar);
    DatabasePath = ini.readString(S, K::DatabasePath, D::DatabasePath);
    ReportPath = ini.readString(S, K::ReportPath, D::ReportPath);
    UseGageControl = ini.readBool(S, K::UseGageControl, D::UseGageControl);
    GageControlDatabase = ini.readString(S, K::GageControlDatabase, D::GageControlDatabase);
    ThemeIndex = ini.readInteger(S, K::Theme, D::Theme);
    ThemeColor = ini.readInteger(S, K::Color, D::Color);
    ThemeBrightness = ini.readInteger(S, K::Brightness, D::Brightness);
    PrintComposite = ini.readBool(S, K::PrintComposite, D::PrintComposite);
    HighlightLine = ini.readBool(S, K::HighlightLine, D::HighlightLine);
    EditAlways = ini.readBool(S, K::EditAlways, D::EditAlways);
    SortField = ini.readString(S, K::SortField, D::SortField);
    const int tab = ini.readInteger(S, K::Tab, D::Tab);
    applyTheme(ThemeIndex, ThemeColor, ThemeBrightness);
    if (tab >= 0 && tab < MainPageControl->count())
        MainPageControl->setCurrentIndex(tab);

    // 2-6. The plan database; without it nothing else is opened.
    ShowStartupStep(QStringLiteral("Main Database"));
    if (DatabasePath.isEmpty())
        DatabasePath = ProgramFolder;
    // Plain concatenation: a folder without its final separator names another file.
    const QString planFile = DatabasePath + QStringLiteral("Verodan.mdb");
    if (!QFileInfo(planFile).isFile()) {
        reportMissingDatabase(planFile);
        return;
    }
    dm.ADOConnection1.open(planFile);

    ShowStartupStep(QStringLiteral("Activate Tables"));
    for (Dataset *d : {&dm.ProgQuery, &dm.ToolTable, &dm.FixtureTable, &dm.GageTable, &dm.ProcessTable,
                       &dm.ControlTable, &dm.SetupTable, &dm.InspectionTable})
        d->open();

    ShowStartupStep(QStringLiteral("Activate Router Table"));
    for (Dataset *d : {&dm.RouterQuery, &dm.RouterOpLinkTable, &dm.RouterItemsQuery, &dm.ReportMachineTable})
        d->open();

    dm.setKeyOnlyUpdates();

    // 7. The settings database; without it only the settings tables stay closed.
    ShowStartupStep(QStringLiteral("Settings Database"));
    const QString settingsFile = DatabasePath + QStringLiteral("settings.mdb");
    if (QFileInfo(settingsFile).isFile()) {
        ShowStartupStep(QStringLiteral("Activate Settings Tables"));
        dm.Settings.open(settingsFile);
        for (Dataset *d : {&dm.SettingsProgramTable, &dm.SettingsGrid2Table, &dm.SettingsPicklistTable,
                           &dm.SettingsToolLibraryGridTable})
            d->open();
        ShowStartupStep(QStringLiteral("Activate Settings Tables"));
        const std::initializer_list<Dataset *> itemLayouts = {
            &dm.SettingsGrid5Table,  &dm.SettingsGrid6Table,  &dm.SettingsGrid11Table,
            &dm.SettingsGrid12Table, &dm.SettingsGrid14Table, &dm.SettingsGrid15Table,
            &dm.SettingsGrid16Table, &dm.SettingsGrid17Table};
        for (Dataset *d : itemLayouts)
            d->open();
        ShowStartupStep(QStringLiteral("Activate Library Tables"));
        const std::initializer_list<Dataset *> libraryLayouts = {
            &dm.SettingsFixtureLibraryTable,    &dm.SettingsGageLibraryTable,
            &dm.SettingsProcessLibraryTable,    &dm.SettingsInspectionLibraryTable,
            &dm.SettingsControlLibraryTable,    &dm.SettingsSetupLibraryTable};
        for (Dataset *d : libraryLayouts)
            d->open();
        dm.ReportsTable.open();
        MainPicklistTable.setConnection(&dm.Settings);
        MainPicklistTable.setTableName(QStringLiteral("picklist"));
        MainPicklistTable.open();
        for (Dataset *d : itemLayouts)
            d->setKeyOnlyUpdates(true);
        for (Dataset *d : libraryLayouts)
            d->setKeyOnlyUpdates(true);
        dm.ReportsTable.setKeyOnlyUpdates(true);
    } else {
        reportMissingDatabase(settingsFile);
    }

    // 8. The library database.
    ShowStartupStep(QStringLiteral("Library Database"));
    const QString libraryFile = DatabasePath + QStringLiteral("ProcessLibrary.mdb");
    if (!QFileInfo(libraryFile).isFile()) {
        reportMissingDatabase(libraryFile);
        Flags::LibraryMissing = true;
        return;
    }
    dm.LibraryConnection.open(libraryFile);
    dm.ToolQuery.open();
    dm.FixtureQuery.open();
    if (!UseGageControl)
        dm.GageQuery.open();
    for (Dataset *d : {&dm.ProcessQuery, &dm.InspectionQuery, &dm.ControlQuery, &dm.SetupQuery})
        d->open();
    try {
        dm.DropdownSQLTable.open();
    } catch (...) {
        // The stored-query table is optional here; its lists simply stay empty.
    }

    // 9. Gages from the gage-control database.
    if (UseGageControl) {
        ShowStartupStep(QStringLiteral("Gage Database"));
        if (GageControlDatabase.isEmpty()) {
            prompter().message(QStringLiteral("Is set for using Gage Control but no database set"));
        } else {
            dm.GageQuery.close();
            dm.GageConnection.close();
            dm.GageConnection.open(GageControlDatabase);
            dm.GageQuery.setConnection(&dm.GageConnection);
            dm.GageQuery.setSql(QStringLiteral("select * from gagemaster"));
            dm.GageQuery.open();
        }
    }

    // 10. Splitter and geometry.
    SplitterPos = redBar;
    if (height() > 100 && configuredWidth > 100) {
        resize(configuredWidth, qMax(LastHeight, minimumHeight()));
        move(left, top);
    }

    // 11. Sort lists.
    fillSortCombos();

    // 12.
    for (DBGrid *grid : grids())
        grid->setDefaultDrawing(true);
    Flags::StartupComplete = true;
}

void TMainForm::fillSortCombos()
{
    QStringList partFields = DataModule1->ProgQuery.fieldNames();
    partFields << QString();
    fillSorted(PartSortCombo, partFields);
    // The list is only preselected; the operation list keeps its start-up order.
    PartSortCombo->setCurrentIndex(SortField.isEmpty() ? indexOfText(PartSortCombo, QString())
                                                       : indexOfText(PartSortCombo, SortField));

    QStringList toolFields = DataModule1->ToolTable.fieldNames();
    toolFields << QString();
    fillSorted(ToolSortCombo, toolFields);
    ToolSortCombo->setCurrentIndex(indexOfText(ToolSortCombo, QString()));
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    guard([&] { saveOnClose(); });
    event->accept();
    // Other windows (router, libraries) may still be open: the program ends with
    // this window. Does nothing when no event loop runs.
    QCoreApplication::quit();
}

void TMainForm::saveOnClose()
{
    if (DataModule1) {
        // An edit typed into a row but not yet stored would be lost with the program:
        // store it (or drop an untouched one). A failure is shown and the rest go on.
        TDataModule1 &dm = *DataModule1;
        // Item rows before the operation list: storing the operation must not re-read
        // item lists that still hold a pending row.
        for (Dataset *d : {&dm.ProcessTable, &dm.ControlTable, &dm.SetupTable, &dm.InspectionTable,
                           &dm.ToolTable, &dm.FixtureTable, &dm.GageTable, &dm.ProgQuery,
                           &dm.RouterQuery, &dm.RouterItemsQuery, &dm.ToolQuery, &dm.FixtureQuery,
                           &dm.GageQuery, &dm.ProcessQuery, &dm.InspectionQuery, &dm.ControlQuery,
                           &dm.SetupQuery}) {
            if (d->isOpen() && d->isEditing())
                guard([d] { d->checkBrowseMode(); });
        }
        dm.DataChanged = false;
    }

    const ConfigFile ini(ProgramFolder.isEmpty() ? configFileName()
                                                 : ProgramFolder + QStringLiteral("tarnel.ini"));
    const QString &S = Config::Section;
    ini.writeInteger(S, Config::Key::Left, x());
    ini.writeInteger(S, Config::Key::Top, y());
    ini.writeInteger(S, Config::Key::Height, height());
    ini.writeInteger(S, Config::Key::Width, width());
    ini.writeInteger(S, Config::Key::RedBar, Splitter1->y());
    ini.writeString(S, Config::Key::SortField, PartSortCombo->currentText());
}

void TMainForm::ApplyGridOptions()
{
    const GridOptionRules::AppliedOptions o = GridOptionRules::apply(Grid1->options(), EditAlways, HighlightLine);
    Grid1->setOptions(o.operationGrid);
    for (DBGrid *grid : TabGrids)
        grid->setOptions(o.tabGrids);
    if (Router && o.routerGrids) {
        Router->RouterGrid->setOptions(*o.routerGrids);
        Router->RouterItemsGrid->setOptions(*o.routerGrids);
    }
}

void TMainForm::FillSQLComboBoxes()
{
    const StoredQueries::Lists lists =
        StoredQueryRun::prepareLists(Settings ? &Settings->SettingsSQLTable : nullptr, DataModule1->DropdownSQLTable);
    auto fill = [](QComboBox *combo, const QStringList &entries) {
        if (!combo)
            return;
        combo->clear();
        combo->addItems(entries);
        combo->setCurrentIndex(-1);
    };
    fill(SQLComboBox, lists.main);
    fill(ProcessLibrary ? ProcessLibrary->LibrarySQLComboBox : nullptr, lists.processLibrary);
    fill(Router ? Router->SQLComboBox : nullptr, lists.router);
}

void TMainForm::MainPageControlChange()
{
    if (!Flags::StartupComplete)
        return;
    if (!ToolLibrary || !FixtureLibrary || !GageLibrary || !ProcessLibrary || !inspectionLibrary ||
        !ControlLibrary || !SetupLibrary)
        return;
    const QString caption = ActiveTabCaption();
    const int tab = ItemTabs::matchingTab(caption, ItemTabs::currentNames());
    if (tab > 0) {
        // In tab order, as ItemTabs numbers them.
        TLibraryWindow *const libraries[ItemTabs::Count] = {ProcessLibrary, ControlLibrary, SetupLibrary,
                                                             inspectionLibrary, ToolLibrary, FixtureLibrary,
                                                             GageLibrary};
        for (int n = 1; n <= ItemTabs::Count; ++n)
            if (n != tab)
                libraries[n - 1]->close();
        // The item search offers this tab's columns, and no empty entry any more.
        fillSorted(ToolSortCombo, ItemTabs::itemDataset(*DataModule1, tab)->fieldNames());
        ToolSortCombo->setCurrentIndex(-1);
        // Process, Control and Op. Detail libraries may have been edited elsewhere.
        if ((tab == 1 || tab == 2 || tab == 4) && Flags::LibraryEdited) {
            Flags::LibraryEdited = false;
            Dataset *library = ItemTabs::libraryQuery(*DataModule1, tab);
            if (library->isOpen())
                library->refresh();
        }
    }
    LibraryButton->setToolTip(caption + QStringLiteral(" Library"));
}

// Commands built by later work: each is reached through a guarded connection.
void TMainForm::CustomItem1Click() {}
void TMainForm::CustomItem3Click()
{
    if (CopyProgram)
        CopyProgram->showForOperation();
}
void TMainForm::CustomItem4Click() { DeleteOperation(CommandOriginator::User); }
void TMainForm::CustomItem6Click()
{
    if (Settings)
        Settings->exec();
}
void TMainForm::CustomItem7Click() {}
void TMainForm::CustomItem8Click() { close(); }
void TMainForm::CustomItem9Click() {}
void TMainForm::CustomItem10Click() { ItemCommands::AddOperation(*DataModule1); }
void TMainForm::CustomItem12Click()
{
    // The copy takes what the cell editor still holds.
    DBGrid *grid = ActiveItemGrid();
    if (grid && grid->dataset() && grid->commitPendingEdit())
        ItemCommands::DeleteItem(*grid->dataset(), ItemClipboard);
}
void TMainForm::CustomItem13Click() { ItemCommands::InsertItem(*DataModule1); }
void TMainForm::CustomItem14Click()
{
    DBGrid *grid = ActiveItemGrid();
    if (grid && grid->dataset() && grid->commitPendingEdit())
        ItemCommands::CopyItem(*grid->dataset(), ItemClipboard);
}
void TMainForm::CustomItem15Click()
{
    if (Dataset *items = ActiveItemDataset())
        ItemCommands::PasteItem(*items, ItemClipboard, DataModule1->ProgQuery);
}
void TMainForm::CustomItem17Click() {}
void TMainForm::CustomItem18Click() {}
void TMainForm::CustomItem19Click() {}
void TMainForm::CustomItem21Click()
{
    if (AboutBox)
        AboutBox->exec();
}
void TMainForm::CustomItem25Click()
{
    Dataset *items = ActiveItemDataset();
    if (items && items->isOpen())
        items->refresh();
}
void TMainForm::TeThemeSpeedButton14Click() { CustomItem6Click(); }
void TMainForm::TeThemeSpeedButton7Click() { CustomItem1Click(); }
void TMainForm::TeThemeSpeedButton8Click() {}
void TMainForm::TeThemeSpeedButton4Click() { CustomItem10Click(); }
void TMainForm::TeThemeSpeedButton5Click() { CustomItem3Click(); }
void TMainForm::TeThemeSpeedButton6Click() { CustomItem4Click(); }
void TMainForm::TeSpeedButton3Click() {}
void TMainForm::TeSpeedButton2Click() { FilterOperations(); }
void TMainForm::TeSpeedButton1Click() { SearchItems(); }
void TMainForm::PartFilterEditKeyPress() { FilterOperations(); }
void TMainForm::SQLComboBoxChange()
{
    StoredQueryRun::mainWindow(DataModule1->ProgQuery, DataModule1->DropdownSQLTable, SQLComboBox->currentText(),
                               {PartFilterEdit->text(), ToolFilterEdit->text(), PartSortCombo->currentText(),
                                ToolSortCombo->currentText()});
}
void TMainForm::TeThemeButton2Click()
{
    Dataset *items = ActiveItemDataset();
    if (items && items->isOpen() && ActiveTabSortsByNumber())
        ItemCommands::MoveItemUp(*items);
}
void TMainForm::TeThemeButton1Click()
{
    Dataset *items = ActiveItemDataset();
    if (items && items->isOpen() && ActiveTabSortsByNumber())
        ItemCommands::MoveItemDown(*items);
}
void TMainForm::TeThemeButton3Click() { close(); }
void TMainForm::TeThemeSpeedButton3Click()
{
    DBGrid *grid = ActiveItemGrid();
    if (grid && grid->dataset() && grid->commitPendingEdit())
        ItemCommands::CutItem(*grid->dataset(), ItemClipboard, ActiveTabCaption(), prompter());
}
void TMainForm::TeThemeSpeedButton1Click() { CustomItem14Click(); }
void TMainForm::TeThemeSpeedButton2Click() { CustomItem15Click(); }
void TMainForm::TeThemeSpeedButton12Click()
{
    if (Dataset *items = ActiveItemDataset())
        ItemCommands::RenumberTools(*items);
}
void TMainForm::RefreshTabButtonClick() { CustomItem25Click(); }
void TMainForm::LibraryButtonClick() {}
void TMainForm::Grid1TitleClick(int column)
{
    TitleSortField = Grid1->datasetModel()->fieldName(column);
    FilterOperations();
}

void TMainForm::FilterOperations()
{
    const OperationList::Inputs in{PartSortCombo->currentText(), PartFilterEdit->text(), TitleSortField,
                                   ToolSortCombo->currentText(), ToolFilterEdit->text()};
    // Cleared before the list opens: a title the database rejects must not stay to
    // spoil every later rebuild.
    TitleSortField.clear();
    OperationList::reopen(DataModule1->ProgQuery, OperationList::filterStatement(in, ActiveItemTableName()));
}

void TMainForm::SearchItems()
{
    const OperationList::Inputs in{PartSortCombo->currentText(), PartFilterEdit->text(), QString(),
                                   ToolSortCombo->currentText(), ToolFilterEdit->text()};
    OperationList::reopen(DataModule1->ProgQuery, OperationList::searchStatement(in, ActiveItemTableName()));
}

void TMainForm::DeleteOperation(CommandOriginator originator)
{
    ItemCommands::DeleteOperation(*DataModule1, prompter(), originator);
}
// The setup tab grid has no special cells.
void TMainForm::GridDblClick(DBGrid *grid)
{
    if (grid != TabGrids[2])
        GridCellDoubleClick(grid);
}
void TMainForm::GridMouseUp(DBGrid *grid)
{
    if (grid != TabGrids[2])
        GridCellRightButton(grid);
}

void TMainForm::BuildGridColumns(int number)
{
    const MainGridInfo *info = mainGridInfo(number);
    if (!info)
        return;
    ShowStartupStep(QString::fromLatin1(info->stepCaption));
    DBGrid *grid = gridByNumber(number);
    grid->clearColumns();
    grid->setColumns(buildMainGridColumns(*DataModule1, number));
}

void TMainForm::ApplyPicklists()
{
    ShowStartupStep(QStringLiteral("Set Picklists"));
    for (DBGrid *grid : grids()) {
        QVector<GridColumn> columns = grid->columns();
        clearPicklists(columns);
        grid->setColumns(columns);
    }
    for (int number = 1; number <= 8; ++number) {
        ShowStartupStep(QString::fromLatin1(mainGridInfo(number)->picklistCaption));
        DBGrid *grid = gridByNumber(number);
        grid->setColumns(withPicklists(grid->columns(), MainPicklistTable));
    }
}

DBGrid *TMainForm::gridByNumber(int number) const
{
    const MainGridInfo *info = mainGridInfo(number);
    if (!info)
        return nullptr;
    return info->tabIndex < 0 ? Grid1 : TabGrids[size_t(info->tabIndex)];
}
