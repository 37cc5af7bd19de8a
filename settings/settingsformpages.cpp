// The settings window's controls: header, 24 pages and footer, and their wiring.

#include "settings/settingsform.h"

#include "settings/editorcolumns.h"

#include "grid/dbgrid.h"
#include "shell/errorhandler.h"
#include "shell/pagekeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Save, Cancel, Delete Current Record and Theme... are all made here, so none of them can become
// the dialog's default button.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter in a field or grid must not save or close the window.
    b->setAutoDefault(false);
    return b;
}

// The object name is what buildPages later looks up with findChild, which returns the first match,
// so names such as TabName1 must be unique within the window.
QLineEdit *lineEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Used for the Table: lists and the hidden sort lists; buildPages finds them again by this object
// name.
QComboBox *pickList(QWidget *parent, const QString &name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(160);
    return c;
}

} // namespace

// buildPages must run before the wiring at the end. TeButton1, the four path tool buttons and
// TeDBGrid4, 7 and 19 are created only there, and connecting a null sender makes no connection.
TSettings::TSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(tr("Settings"));
    setWindowTitle(tr("Settings"));
    resize(900, 660);

    TitleLabel = new QLabel(tr("Verodan Settings"), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    SaveButton = button(this, "SaveButton", tr("&Save"));
    CancelButton = button(this, "CancelButton", tr("&Cancel"));
    auto *header = new QHBoxLayout;
    header->addWidget(TitleLabel);
    header->addStretch(1);
    header->addWidget(SaveButton);
    header->addWidget(CancelButton);

    SettingsPageControl = new QTabWidget(this);
    SettingsPageControl->setObjectName(QStringLiteral("SettingsPageControl"));
    SettingsPageControl->setUsesScrollButtons(true);
    // Creates every page and sets the member pointers to the controls that the rest of this
    // constructor uses.
    buildPages();
    // All 24 pages at a glance in a list beside them, in place of a tab bar that
    // could show a third of them.
    SettingsPageControl->tabBar()->hide();
    // The hidden bar would still take Tab's focus through the tab widget, where the
    // keyboard could go no further.
    SettingsPageControl->setFocusPolicy(Qt::NoFocus);
    SettingsPageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
    auto *pageList = new QListWidget(this);
    pageList->setObjectName(QStringLiteral("SettingsPageList"));
    pageList->setAccessibleName(QStringLiteral("Pages"));
    // The list takes each page's caption in tab order, so row i always names page i; the two
    // connections below rely on this.
    for (int i = 0; i < SettingsPageControl->count(); ++i)
        pageList->addItem(SettingsPageControl->tabText(i));
    // Starts on the page the tab widget shows, which is the first one added by buildPages.
    pageList->setCurrentRow(SettingsPageControl->currentIndex());
    // The list is fixed to its widest caption plus both frames plus 24 pixels. For example, a
    // 150-pixel caption with 1-pixel frames gives 150 + 2 + 24 = 176.
    pageList->setFixedWidth(pageList->sizeHintForColumn(0) + 2 * pageList->frameWidth() + 24);
    // A row change moves the page. Row -1, which the list reports when it has no current item, is
    // ignored.
    connect(pageList, &QListWidget::currentRowChanged, SettingsPageControl, guarded([this](int row) {
                if (row >= 0)
                    SettingsPageControl->setCurrentIndex(row);
            }));
    // This reverse link keeps the list in step when the page changes some other way. Setting the
    // row the list already has emits no currentRowChanged, so the two connections do not loop.
    connect(SettingsPageControl, &QTabWidget::currentChanged, pageList,
            guarded([pageList](int index) { pageList->setCurrentRow(index); }));
    // These keys act on the tab widget, and the list follows through the connection above.
    addPageSwitchKeys(this, SettingsPageControl);
    auto *pages = new QHBoxLayout;
    pages->addWidget(pageList);
    // Stretch 1 gives the pages all the space left beside the fixed-width list.
    pages->addWidget(SettingsPageControl, 1);

    // One button serves every page: DeleteRecordButtonClick removes the record from the dataset of
    // whichever page is current.
    DeleteRecordButton = button(this, "DeleteRecordButton", tr("Delete Current Record"));
    DeleteRecordButton->setToolTip(tr("Delete Current Record"));
    auto *footer = new QHBoxLayout;
    footer->addWidget(DeleteRecordButton);
    footer->addStretch(1);

    // Header, pages and footer are stacked, and only the pages grow when the window is resized.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(pages, 1);
    layout->addLayout(footer);

    // Wraps each handler in guarded, which the header says runs handler bodies inside the general
    // error handler. The member pointer is captured by value, one lambda per button.
    auto wire = [this](QPushButton *b, void (TSettings::*handler)()) {
        connect(b, &QPushButton::clicked, this, guarded([this, handler] { (this->*handler)(); }));
    };
    wire(SaveButton, &TSettings::SaveButtonClick);
    wire(CancelButton, &TSettings::CancelButtonClick);
    wire(DeleteRecordButton, &TSettings::DeleteRecordButtonClick);
    wire(TeButton1, &TSettings::TeButton1Click);
    // A second lambda is needed because the path choosers are QToolButtons and wire takes a
    // QPushButton.
    auto wireTool = [this](QToolButton *b, void (TSettings::*handler)()) {
        connect(b, &QToolButton::clicked, this, guarded([this, handler] { (this->*handler)(); }));
    };
    wireTool(DatabasePathButton, &TSettings::DatabasePathButtonClick);
    wireTool(ReportPathButton, &TSettings::ReportPathButtonClick);
    wireTool(RouterReportButton, &TSettings::RouterReportButtonClick);
    wireTool(GageDatabaseButton, &TSettings::GageDatabaseButtonClick);
    // Grid 7 passes the clicked column so its handler can open the memo window for memo fields.
    // Grids 19 and 4 only set the markers that Save reads and clears.
    connect(TeDBGrid7, &DBGrid::cellClicked, this, guarded([this](int column) { TeDBGrid7CellClick(column); }));
    connect(TeDBGrid19, &DBGrid::cellClicked, this, guarded([this] { TeDBGrid19CellClick(); }));
    connect(TeDBGrid4, &DBGrid::columnEntered, this, guarded([this] { TeDBGrid4ColEnter(); }));
}

// Adds pages in settingsPages() order, so tab index i matches index i of pageSources_ and
// pageGrids_. It then finds the controls the pages created by their object names.
void TSettings::buildPages()
{
    for (int i = 0; i < SettingsPageCount; ++i) {
        const SettingsPage &page = settingsPages()[size_t(i)];
        QWidget *widget = nullptr;
        switch (i) {
        // Pages 0 and 1 are fixed. From page 2 on, a page whose editor kind is None gets the user
        // menu page, and any other kind gets a data editor.
        case 0: widget = buildGeneralPage(); break;
        case 1: widget = buildPathsPage(); break;
        default: widget = page.editor == EditorKind::None ? buildUserMenuPage() : buildEditorPage(i); break;
        }
        // Numbered from 1, so page 0 is TabSheet1.
        widget->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        SettingsPageControl->addTab(widget, QString::fromLatin1(page.caption));
    }
    // Every number 1 .. 7 must be some editor page's tabNumber. findChild returns nullptr for a
    // number no page created, and tabName(), tabSort() and readTabs use these entries without a
    // check.
    for (int n = 1; n <= 7; ++n) {
        tabNames_[size_t(n - 1)] = findChild<QLineEdit *>(QStringLiteral("TabName%1").arg(n));
        tabSorts_[size_t(n - 1)] = findChild<QComboBox *>(QStringLiteral("TabSort%1").arg(n));
    }
    // The named members copy the arrays, so code can reach these fields either by name or by
    // number.
    TabName1 = tabNames_[0], TabName2 = tabNames_[1], TabName3 = tabNames_[2], TabName4 = tabNames_[3];
    TabName5 = tabNames_[4], TabName6 = tabNames_[5], TabName7 = tabNames_[6];
    TabSort1 = tabSorts_[0], TabSort2 = tabSorts_[1], TabSort3 = tabSorts_[2], TabSort4 = tabSorts_[3];
    TabSort5 = tabSorts_[4], TabSort6 = tabSorts_[5], TabSort7 = tabSorts_[6];

    // A list exists only if some page named it as its tableList; a name that no page uses leaves
    // the member nullptr.
    auto combo = [this](const char *name) { return findChild<QComboBox *>(QLatin1String(name)); };
    Tab1Table = combo("Tab1Table"), Tab2Table = combo("Tab2Table"), Tab4Table = combo("Tab4Table");
    TeComboBox19 = combo("TeComboBox19"), TeComboBox7 = combo("TeComboBox7");
    TeComboBox9 = combo("TeComboBox9"), TeComboBox11 = combo("TeComboBox11");
    TeComboBox1 = combo("TeComboBox1"), TeComboBox2 = combo("TeComboBox2"), TeComboBox3 = combo("TeComboBox3");

    // Each grid's object name comes from its page's grid entry; buildEditorPage has already stored
    // the same pointers in pageGrids_ by index.
    auto grid = [this](const char *name) { return findChild<DBGrid *>(QLatin1String(name)); };
    ProgramSettingsGrid = grid("ProgramSettingsGrid"), ToolsSettingsGrid = grid("ToolsSettingsGrid");
    TeDBGrid1 = grid("TeDBGrid1"), TeDBGrid2 = grid("TeDBGrid2"), TeDBGrid3 = grid("TeDBGrid3");
    TeDBGrid4 = grid("TeDBGrid4"), TeDBGrid5 = grid("TeDBGrid5"), TeDBGrid6 = grid("TeDBGrid6");
    TeDBGrid7 = grid("TeDBGrid7"), TeDBGrid8 = grid("TeDBGrid8"), TeDBGrid9 = grid("TeDBGrid9");
    TeDBGrid10 = grid("TeDBGrid10"), TeDBGrid11 = grid("TeDBGrid11"), TeDBGrid12 = grid("TeDBGrid12");
    TeDBGrid13 = grid("TeDBGrid13"), TeDBGrid14 = grid("TeDBGrid14"), TeDBGrid15 = grid("TeDBGrid15");
    TeDBGrid16 = grid("TeDBGrid16"), TeDBGrid17 = grid("TeDBGrid17"), TeDBGrid18 = grid("TeDBGrid18");
    TeDBGrid19 = grid("TeDBGrid19");
}

// The five boxes start unchecked. FormCreate sets them from the main window and sets
// optionsShown_, and only after that does Save write them.
QWidget *TSettings::buildGeneralPage()
{
    auto *page = new QWidget;
    auto check = [page](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, page);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    UseGagesCheckBox = check("UseGagesCheckBox", tr("Use Gage Control Data"));
    EditOnCheckBox = check("EditOnCheckBox", tr("Edit Always On"));
    HighlightLineCheckBox = check("HighlightLineCheckBox", tr("Highlight Selected Line"));
    CompositeCheckBox = check("CompositeCheckBox", tr("Print Package as Composite"));
    MarkLibraryCheckBox = check("MarkLibraryCheckBox", tr("Mark Items That Differ From the Library"));
    TeButton1 = button(page, "TeButton1", tr("Theme..."));

    auto *layout = new QVBoxLayout(page);
    for (QWidget *w : std::initializer_list<QWidget *>{UseGagesCheckBox, EditOnCheckBox, HighlightLineCheckBox,
                                                       CompositeCheckBox, MarkLibraryCheckBox})
        layout->addWidget(w);
    auto *themeRow = new QHBoxLayout;
    themeRow->addWidget(TeButton1);
    themeRow->addStretch(1);
    layout->addLayout(themeRow);
    layout->addStretch(1);
    return page;
}

// The lambda sets the chooser member through its reference parameter and returns the line edit, so
// each call fills both members of one row.
QWidget *TSettings::buildPathsPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    auto row = [&](const char *field, const QString &label, const char *buttonName, const QString &hint,
                   QToolButton *&chooser) {
        QLineEdit *edit = lineEdit(page, QString::fromLatin1(field));
        chooser = new QToolButton(page);
        chooser->setObjectName(QString::fromLatin1(buttonName));
        chooser->setText(QStringLiteral("..."));
        chooser->setToolTip(hint);
        auto *line = new QHBoxLayout;
        line->addWidget(edit, 1);
        line->addWidget(chooser);
        form->addRow(label, line);
        return edit;
    };
    TeEdit1 = row("TeEdit1", tr("Database Path:"), "DatabasePathButton", tr("Find File"), DatabasePathButton);
    TeEdit3 = row("TeEdit3", tr("Reports Path:"), "ReportPathButton", tr("Find Directory"), ReportPathButton);
    TeEdit4 =
        row("TeEdit4", tr("Default Router Report:"), "RouterReportButton", tr("Find Directory"), RouterReportButton);
    TeEdit5 =
        row("TeEdit5", tr("Gage Control Database:"), "GageDatabaseButton", tr("Find Directory"), GageDatabaseButton);
    return page;
}

// UserMenuRowCount rows by three columns: item, command and parameter. Cells start with no item,
// which userMenuRows reads as empty text.
QWidget *TSettings::buildUserMenuPage()
{
    auto *page = new QWidget;
    TeStringGrid1 = new QTableWidget(UserMenuRowCount, 3, page);
    TeStringGrid1->setObjectName(QStringLiteral("TeStringGrid1"));
    TeStringGrid1->setHorizontalHeaderLabels({tr("Menu Item"), tr("Command"), tr("Parameter")});
    TeStringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    TeStringGrid1->setColumnWidth(0, 84);
    TeStringGrid1->setColumnWidth(1, 250);
    TeStringGrid1->setColumnWidth(2, 150);
    // Any trigger starts editing, so typing into a cell edits it without a double-click.
    TeStringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(TeStringGrid1);
    return page;
}

// Builds a data-editor page: an optional top row with tab name, table list and hidden sort list,
// then a grid that bindEditors later attaches to the page's data source.
QWidget *TSettings::buildEditorPage(int index)
{
    const SettingsPage &pageKind = settingsPages()[size_t(index)];
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    // tableList must point to a string, possibly empty; an empty string means the page has no
    // Table: list.
    if (pageKind.tabNumber > 0 || *pageKind.tableList) {
        auto *top = new QHBoxLayout;
        if (pageKind.tabNumber > 0) {
            top->addWidget(new QLabel(tr("Tab Name:"), page));
            top->addWidget(lineEdit(page, QStringLiteral("TabName%1").arg(pageKind.tabNumber)));
        }
        if (*pageKind.tableList) {
            top->addWidget(new QLabel(tr("Table:"), page));
            top->addWidget(pickList(page, QString::fromLatin1(pageKind.tableList)));
        }
        if (pageKind.tabNumber > 0) {
            // The tab's sort field: not shown, read by the item commands.
            QComboBox *sort = pickList(page, QStringLiteral("TabSort%1").arg(pageKind.tabNumber));
            // Editable because readTabs sets it with setCurrentText while the list has no items; a
            // non-editable combo box would keep empty text.
            sort->setEditable(true);
            sort->hide();
        }
        top->addStretch(1);
        layout->addLayout(top);
    }

    auto *grid = new DBGrid(page);
    grid->setObjectName(QString::fromLatin1(pageKind.grid));
    switch (pageKind.editor) {
    case EditorKind::Picklist: grid->setColumns(picklistEditorColumns()); break;
    case EditorKind::Reports: grid->setColumns(reportPackageEditorColumns()); break;
    case EditorKind::StoredQueries: grid->setColumns(storedQueryEditorColumns()); break;
    default: break; // layout editors are labelled at creation; Machines shows every column
    }
    // Stored by page index for pageGrid() and bindEditors; pages without a grid keep nullptr.
    pageGrids_[size_t(index)] = grid;
    layout->addWidget(grid, 1);
    return page;
}
