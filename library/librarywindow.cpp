/*
 * Builds the library windows: one TLibraryWindow class whose LibraryKind, a set of member pointers
 * into the data module plus names, tab and first button tag, configures each of seven subclasses.
 * The machine and sort boxes drive RequeryLibrary, which rebuilds the library statement and
 * reopens the list. Insert and Replace pass library rows to LibraryCommands, Update Item and
 * Update All pass them to Propagation, and the item grid of the window's tab gets a
 * DivergenceMarker. Before they read rows, the transfer and statement commands commit a pending
 * cell edit and stop when that commit fails.
 */
#include "library/librarywindow.h"
#include "library/itemcolumns.h"

#include "library/buttonqueries.h"
#include "library/divergencemarker.h"
#include "library/librarycommands.h"
#include "library/libraryqueries.h"
#include "library/propagation.h"
#include "library/sqledit.h"
#include "library/toolexchangewindow.h"
#include "library/updatelist.h"
#include "library/whereused.h"

#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/cellactions.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "grid/gridlayout.h"
#include "grid/memobox.h"
#include "plan/itemtabs.h"
#include "plan/storedqueryrunner.h"
#include "reports/reportform.h"
#include "settings/settingsform.h"
#include "shell/busycursor.h"
#include "shell/controls.h"
#include "shell/dropdownlist.h"
#include "shell/errorhandler.h"
#include "shell/fieldwidth.h"
#include "shell/mainwindowhost.h"
#include "shell/prompter.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

// These start null; LibraryWindowForTab lists them in tab order and gives null for any that is
// unset.
TToolLibrary *ToolLibrary = nullptr;
TFixtureLibrary *FixtureLibrary = nullptr;
TGageLibrary *GageLibrary = nullptr;
TProcessLibrary *ProcessLibrary = nullptr;
TinspectionLibrary *inspectionLibrary = nullptr;
TControlLibrary *ControlLibrary = nullptr;
TSetupLibrary *SetupLibrary = nullptr;

namespace {

// The gages tab: it selects gagemaster as the table and decides whether the list is narrowed by
// machine.
constexpr int GagesTab = 7;

using DM = TDataModule1;

// The member pointers are only stored here and resolved against DataModule1 when the window uses
// them, so a kind can be built while the data module is absent.
LibraryKind makeKind(const char *objectName, const char *caption, Dataset DM::*dataset, DataSource DM::*dataSource,
                     const char *tableKey, const char *table, Dataset DM::*layout, Dataset DM::*itemTable,
                     const char *itemGrid, int firstTag, int tab)
{
    LibraryKind k;
    k.objectName = QString::fromLatin1(objectName);
    k.caption = QString::fromLatin1(caption);
    k.dataset = dataset;
    k.dataSource = dataSource;
    k.tableKey = QString::fromLatin1(tableKey);
    k.table = QString::fromLatin1(table);
    k.layout = layout;
    k.itemTable = itemTable;
    k.itemGrid = QString::fromLatin1(itemGrid);
    k.firstTag = firstTag;
    k.tab = tab;
    return k;
}

QComboBox *readOnlyList(QWidget *parent, const char *name)
{
    auto *combo = named(new QComboBox(parent), name);
    combo->setEditable(false);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sized for 8 characters rather than its longest entry, so a long machine or field name does
    // not widen the filter row.
    combo->setMinimumContentsLength(8);
    return combo;
}

QGroupBox *group(QWidget *parent, const char *name, const QString &title, QWidget *content)
{
    auto *box = named(new QGroupBox(title, parent), name);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(content);
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    // Never narrower than its caption: the window grows instead.
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return b;
}

// The number (1 .. 7) of the item tab whose name the active tab carries, 0 for none.
int activeTab()
{
    return ItemTabs::matchingTab(ActiveTabCaption(), ItemTabs::currentNames());
}

} // namespace

TLibraryWindow::TLibraryWindow(LibraryKind kind, QWidget *parent) : QWidget(parent, Qt::Window), kind_(std::move(kind))
{
    setObjectName(kind_.objectName);
    setWindowTitle(kind_.caption);
    // The minimum size keeps the grid and the button rows usable when the window is shrunk.
    setMinimumSize(439, 251);
    buildControls();
    // The designed size, or what the controls need when that is more.
    resize(sizeHint().expandedTo(QSize(431, 224)));

    // Without the data module the window keeps its controls but binds no data; FormCreate returns
    // early in that case too.
    if (DataModule1) {
        DataSource *source = nullptr;
        // Of the seven kinds, only setupKind has no data source in the data module. This window
        // then makes its own over the library dataset, plus a Machines table on ADOConnection1.
        if (!kind_.dataSource) {
            ownDataSource_ =
                std::make_unique<DataSource>(DataSource{QStringLiteral("LibraryDataSource"), libraryDataset()});
            source = ownDataSource_.get();
            ownMachineTable_ = std::make_unique<Dataset>(QStringLiteral("MachineTable"), &DataModule1->ADOConnection1);
            ownMachineTable_->setTableName(QStringLiteral("Machines"));
        } else {
            source = &(DataModule1->*kind_.dataSource);
        }
        LibraryGrid->setDataSource(source);
        // The hook captures this, which is why the destructor clears it again.
        if (Dataset *library = libraryDataset())
            library->afterPost = [this](Dataset &) { keepSortOrder(); };
    }
}

TLibraryWindow::~TLibraryWindow()
{
    // The marker goes first, so it drops its observers and the row decoration while the datasets
    // and the grid still exist.
    marker_.reset();
    // The grid stops observing the dataset before a source of this window's goes.
    if (LibraryGrid)
        LibraryGrid->setDataSource(nullptr);
    if (Dataset *library = libraryDataset())
        library->afterPost = nullptr;
}

// A sorted list shows a posted row where its order puts it. The list is read again
// once the command or the move that posted has ended, so that the move still lands on
// the row the user chose; the current row is kept by its key.
void TLibraryWindow::keepSortOrder()
{
    // Matches "order by" as whole words with any whitespace between them, in any case, as in the
    // "order by T_DIA" line that requeryStatement writes.
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    Dataset *library = libraryDataset();
    if (reorderPending_ || !library || !library->sql().contains(orderBy))
        return;
    // reorderPending_ folds several posts made before the timer fires into a single refresh.
    reorderPending_ = true;
    // A zero timeout runs the refresh after the current event has been handled, not inside the
    // post.
    QTimer::singleShot(0, this, guarded([this] {
                           reorderPending_ = false;
                           Dataset *list = libraryDataset();
                           // Not under a row being typed into: its own post comes back here.
                           if (list && list->isOpen() && !list->isEditing())
                               list->refresh();
                       }));
}

void TLibraryWindow::buildControls()
{
    TeComboBox2 = readOnlyList(this, "TeComboBox2");
    TeComboBox1 = readOnlyList(this, "TeComboBox1");
    TeComboBox3 = readOnlyList(this, "TeComboBox3");
    // TeComboBox2 is the machine box, TeComboBox1 Sort1 and TeComboBox3 Sort2; RequeryLibrary
    // reads them in these roles.
    MachineGroup = group(this, "MachineGroup", tr("Machine"), TeComboBox2);
    Sort1Group = group(this, "Sort1Group", tr("Sort1:"), TeComboBox1);
    Sort2Group = group(this, "Sort2Group", tr("Sort2:"), TeComboBox3);
    auto *filters = new QHBoxLayout;
    filters->setObjectName(QStringLiteral("FilterRow"));
    for (QGroupBox *box : {MachineGroup, Sort1Group, Sort2Group})
        filters->addWidget(box, 1);

    statementRow_ = named(new QWidget(this), "StatementRow");
    auto *statements = new QHBoxLayout(statementRow_);
    statements->setContentsMargins(0, 0, 0, 0);
    statements->setSpacing(2);
    TeThemeLabel2 = named(new QLabel(tr("SQL Queries:"), statementRow_), "TeThemeLabel2");
    statements->addWidget(TeThemeLabel2);
    // Tags run on from the kind's first tag: with 101 the buttons carry 101, 102 and so on. The
    // tag names the stored statement, and the event filter sees each button's release before its
    // click.
    for (int n = 1; n <= int(TeThemeSpeedButtons.size()); ++n) {
        const QByteArray name = "TeThemeSpeedButton" + QByteArray::number(n);
        QToolButton *b = speedButton(statementRow_, name.constData(), QString::number(n), QString());
        b->setProperty("tag", kind_.firstTag + n - 1);
        b->installEventFilter(this);
        connect(b, &QToolButton::clicked, this, busyCommand([this, b] { TeThemeSpeedButton1Click(b); }));
        TeThemeSpeedButtons[size_t(n - 1)] = b;
        statements->addWidget(b);
    }
    statements->addStretch(1);
    TeLabel1 = named(new QLabel(tr("Param:"), statementRow_), "TeLabel1");
    TeThemeEdit1 = named(new QLineEdit(statementRow_), "TeThemeEdit1");
    statements->addWidget(TeLabel1);
    fitPartNumber(TeThemeEdit1);
    statements->addWidget(TeThemeEdit1, 1);

    LibraryGrid = named(new DBGrid(this), "LibraryGrid");
    LibraryGrid->setOptions(GridOption::Editing | GridOption::Titles | GridOption::Indicator | GridOption::ColumnResize
                            | GridOption::ColLines | GridOption::RowLines | GridOption::Tabs | GridOption::ConfirmDelete
                            | GridOption::CancelOnExit | GridOption::MultiSelect);

    TeThemeButton2 = button(this, "TeThemeButton2", tr("Insert"));
    TeButton3 = button(this, "TeButton3", tr("Replace"));
    TeButton1 = button(this, "TeButton1", tr("Update Item"));
    TeButton2 = button(this, "TeButton2", tr("Update All"));
    TeSpeedButton1 = speedButton(this, "TeSpeedButton1", tr("Copy"), kind_.copyRowHint);
    TeSpeedButton3 = speedButton(this, "TeSpeedButton3", tr("Delete"), tr("Delete Row"));
    TeSpeedButton2 = speedButton(this, "TeSpeedButton2", tr("Report"), tr("Report"));
    TeThemeButton1 = button(this, "TeThemeButton1", tr("&Close"));
    WhereUsedButton = button(this, "WhereUsedButton", tr("Where Used"));
    LibraryGridPopup = named(new QMenu(this), "LibraryGridPopup");
    LibraryGridPopup->addAction(tr("Where Used"), this, busyCommand([this] { WhereUsedClick(); }));
    ImportButton = button(this, "ImportButton", tr("Import..."));
    LibraryGridPopup->addAction(tr("Import..."), this, busyCommand([this] { ImportToolData(this); }));
    LibraryGridPopup->addAction(tr("Export..."), this, busyCommand([this] { ExportToolData(this); }));
    auto *bottom = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{TeThemeButton2, TeButton3, TeButton1, TeButton2, WhereUsedButton,
                                                       ImportButton})
        bottom->addWidget(w);
    bottom->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *>{TeSpeedButton1, TeSpeedButton3, TeSpeedButton2, TeThemeButton1})
        bottom->addWidget(w);

    ListBox1 = named(new QListWidget(this), "ListBox1");
    ListBox1->hide();

    // Only the grid has a stretch factor, so added height goes to the rows.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(filters);
    layout->addWidget(statementRow_);
    layout->addWidget(LibraryGrid, 1);
    layout->addLayout(bottom);

    // The lists run their handlers on every change, also one made by the program (the
    // machine box's first entry at creation); filling them does not count.
    connect(TeComboBox2, &QComboBox::currentIndexChanged, this, guarded([this] {
                if (!filling_)
                    TeComboBox2Change();
            }));
    connect(TeComboBox1, &QComboBox::currentIndexChanged, this, guarded([this] {
                // requerying_ is set while RequeryLibrary itself moves Sort1 to the shared sort
                // field. Without that check the change would run RequeryLibrary again from inside
                // itself.
                if (filling_ || requerying_)
                    return;
                // A field the user picks here stands: a title clicked before no longer
                // takes Sort1 back at the next query.
                if (TeComboBox1->currentText().compare(LibrarySortField, Qt::CaseInsensitive) != 0)
                    LibrarySortField.clear();
                TeComboBox1Change();
            }));
    // Sort2 runs the same query handler as Sort1 but leaves the shared sort field alone.
    connect(TeComboBox3, &QComboBox::currentIndexChanged, this, guarded([this] {
                if (!filling_)
                    TeComboBox1Change();
            }));
    connect(LibraryGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded([this](int column) { LibraryGridTitleClick(column); }));
    // On the press: with the editor always shown, the press opens the cell's editor,
    // which takes the release, so the view reports no click.
    connect(LibraryGrid, &QAbstractItemView::pressed, this, guarded([this](const QModelIndex &index) {
                // Only a press with the left button alone counts; the right button acts on its
                // release further down.
                if (QGuiApplication::mouseButtons() == Qt::LeftButton)
                    LibraryGridCellClick(index.column());
            }));
    connect(LibraryGrid, &DBGrid::cellDoubleClicked, this, guarded([this] { LibraryGridDblClick(); }));
    connect(LibraryGrid, &DBGrid::keyTyped, this, guarded([this] { LibraryGridKeyPress(); }));
    // The right button acts when released, then the pop-up menu shows; the menu key
    // opens the menu alone.
    LibraryGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    onRightButtonRelease(LibraryGrid, guarded([this](const QPoint &at) {
                             guard([this] { LibraryGridMouseUp(); });
                             LibraryGridPopup->popup(at);
                         }));
    connect(LibraryGrid, &QWidget::customContextMenuRequested, this,
            guarded([this](const QPoint &pos) { LibraryGridPopup->popup(LibraryGrid->viewport()->mapToGlobal(pos)); }));

    // Each handler is called as a member pointer on this, inside busyCommand.
    auto wire = [this](QAbstractButton *b, void (TLibraryWindow::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, busyCommand([this, handler] { (this->*handler)(); }));
    };
    wire(TeThemeButton2, &TLibraryWindow::TeThemeButton2Click);
    wire(TeButton3, &TLibraryWindow::TeButton3Click);
    wire(TeButton1, &TLibraryWindow::TeButton1Click);
    wire(TeButton2, &TLibraryWindow::TeButton2Click);
    wire(TeSpeedButton1, &TLibraryWindow::TeSpeedButton1Click);
    wire(TeSpeedButton3, &TLibraryWindow::TeSpeedButton3Click);
    wire(TeSpeedButton2, &TLibraryWindow::TeSpeedButton2Click);
    wire(TeThemeButton1, &TLibraryWindow::TeThemeButton1Click);
    wire(WhereUsedButton, &TLibraryWindow::WhereUsedClick);
    // Import is connected directly, since ImportToolData takes the window rather than a member
    // handler.
    connect(ImportButton, &QAbstractButton::clicked, this, busyCommand([this] { ImportToolData(this); }));
}

Dataset *TLibraryWindow::libraryDataset() const
{
    // Resolved through DataModule1 on every call, so it is null while the data module is absent.
    return DataModule1 ? &(DataModule1->*kind_.dataset) : nullptr;
}

Dataset *TLibraryWindow::itemDataset() const
{
    return DataModule1 ? &(DataModule1->*kind_.itemTable) : nullptr;
}

QString TLibraryWindow::libraryTable() const
{
    // Gage control takes precedence over every setting. Otherwise a non-empty configured name
    // wins, and the kind's own table is the fallback: the process library with
    // ProcessLibraryTableName empty uses libraryprocess.
    if (kind_.tab == GagesTab && mainWindowHost() && mainWindowHost()->UseGageControl)
        return QStringLiteral("gagemaster");
    if (Settings) {
        QString configured;
        if (kind_.tableKey == QLatin1String("Tab1Table"))
            configured = Settings->ProcessLibraryTableName;
        else if (kind_.tableKey == QLatin1String("Tab2Table"))
            configured = Settings->ControlLibraryTableName;
        else if (kind_.tableKey == QLatin1String("Tab3Table"))
            configured = Settings->InspectionLibraryTableName;
        if (!configured.isEmpty())
            return configured;
    }
    return kind_.table;
}

Dataset *TLibraryWindow::machineTable()
{
    // When the window has no table of its own, DataModule1 must exist.
    return ownMachineTable_ ? ownMachineTable_.get() : &DataModule1->MachineTable;
}

bool TLibraryWindow::hasCurrentOperation() const
{
    const Dataset &operations = DataModule1->ProgQuery;
    // An operation still in insert state, or one with a null P_ID, does not count: the new item
    // rows need a stored P_ID.
    return operations.isOpen() && operations.state() != DatasetState::Insert && operations.position() >= 0
           && operations.hasField(QStringLiteral("P_ID")) && !operations.isNull(QStringLiteral("P_ID"));
}

void TLibraryWindow::storePendingOperation()
{
    Dataset &operations = DataModule1->ProgQuery;
    // checkBrowseMode runs only while the operation row is being edited.
    if (operations.isOpen() && operations.isEditing())
        operations.checkBrowseMode();
}

// ---------------------------------------------------------------------------
// Creation

void TLibraryWindow::FormCreate()
{
    // Without the library (or without the plan database, whose absence has already
    // been reported) there is nothing to show.
    if (Flags::LibraryMissing || !DataModule1 || !DataModule1->LibraryConnection.isOpen()
        || !DataModule1->ADOConnection1.isOpen())
        return;
    // Nor when the gage-control database named could not be opened (also reported).
    Dataset *library = libraryDataset();
    // Each library's own connection is checked, since the gage library may use another database.
    if (!library || !library->connection() || !library->connection()->isOpen())
        return;
    // The machine box is filled from this table in BuildLibraryGrid, so it is opened first.
    Dataset *machines = machineTable();
    if (!machines->isOpen())
        machines->open();
    BuildLibraryGrid();
    LoadButtonHints();
    // The marker is made only when the tab's item grid exists with a dataset. Its closures read
    // the table, the link field and the option each time marks are computed; tab is captured by
    // value.
    if (DBGrid *items = mainItemGrid(); items && items->dataset()) {
        const int tab = kind_.tab;
        marker_ = std::make_unique<DivergenceMarker>(
            items, DivergenceMarker::Source{library, [this] { return libraryTable(); },
                                            [tab] { return LibraryQueries::linkField(tab); },
                                            [] { return mainWindowHost() && mainWindowHost()->MarkLibraryChanges; }});
    }
}

void TLibraryWindow::BuildLibraryGrid()
{
    Dataset *library = libraryDataset();
    LibraryGrid->clearColumns();

    // Columns from the layout table; without the settings database every field shows.
    QVector<GridColumn> columns;
    Dataset &layout = DataModule1->*kind_.layout;
    if (layout.isOpen())
        columns = buildColumnsFromLayout(layout, *library);
    // The columns are set once here so the grid shows the layout's columns, then again below once
    // the picklists are applied.
    LibraryGrid->setColumns(columns);

    {
        // filling_ is set while the boxes are filled, so adding entries runs no query; the
        // rollback restores it when the block ends, also on an error.
        const QScopedValueRollback<bool> filling(filling_, true);
        QStringList sorts{LibraryQueries::NoSort};
        sorts << library->fieldNames();
        for (QComboBox *sort : {TeComboBox1, TeComboBox3}) {
            sort->addItems(sorts);
            // Index -1 shows an empty text, which requeryStatement treats as no sort, just like
            // "None".
            sort->setCurrentIndex(-1);
        }
        Dataset *machines = machineTable();
        QStringList entries{LibraryQueries::AllMachines};
        const int field = machines->fieldIndex(QStringLiteral("t_machine"));
        for (int p = 0; field >= 0 && p < machines->recordCount(); ++p)
            entries << machines->textAt(p, field);
        TeComboBox2->clear();
        TeComboBox2->addItems(entries);
        TeComboBox2->setCurrentIndex(0);
    }
    // Showing "ALL" is a change of the machine: the list's first query runs here.
    TeComboBox2Change();

    // The picklists are cleared and applied on the same column list, which is then handed to the
    // grid a second time.
    clearPicklists(columns);
    Dataset *picklist = mainWindowHost() ? mainWindowHost()->picklistTable() : nullptr;
    if (picklist && picklist->isOpen())
        applyPicklist(columns, *picklist);
    LibraryGrid->setColumns(columns);
    LibraryGrid->setDefaultDrawing(true);
}

void TLibraryWindow::LoadButtonHints()
{
    // Each button's tool tip is the stored title for its tag.
    for (QToolButton *b : TeThemeSpeedButtons)
        b->setToolTip(ButtonQueries::storedTitle(b->property("tag").toInt()));
}

void TLibraryWindow::RequeryLibrary()
{
    Dataset *library = libraryDataset();
    // A title clicked in any library window sorts this one too, when it has the field.
    if (!LibrarySortField.isEmpty()) {
        // MatchFixedString compares without regard to case, so "t_dia" selects the entry "T_DIA".
        const int index = TeComboBox1->findText(LibrarySortField, Qt::MatchFixedString);
        if (index >= 0 && index != TeComboBox1->currentIndex()) {
            const QScopedValueRollback<bool> requerying(requerying_, true);
            TeComboBox1->setCurrentIndex(index);
        }
    }
    // A gagemaster without machines lists every row whatever machine is chosen.
    const bool machineColumn = kind_.tab != GagesTab || library->hasField(QStringLiteral("t_machine"));
    const QString sql =
        LibraryQueries::requeryStatement(libraryTable(), TeComboBox2->currentText(), TeComboBox1->currentText(),
                                         TeComboBox3->currentText(), machineColumn);
    // A row still being typed is stored, not dropped with the old statement.
    LibraryGrid->commitPendingEdit();
    // Only an open list can have a row in edit; setSql and open follow in this order so the new
    // statement is the one read.
    if (library->isOpen())
        library->checkBrowseMode();
    library->setSql(sql);
    library->open();
}

// ---------------------------------------------------------------------------
// Window

bool TLibraryWindow::event(QEvent *e)
{
    // FormActivate runs on every activation and also on show, so the first show already sets the
    // title and grid options.
    if (e->type() == QEvent::WindowActivate)
        guard([this] { FormActivate(); });
    return QWidget::event(e);
}

void TLibraryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guard([this] { FormActivate(); });
}

void TLibraryWindow::FormActivate()
{
    if (!mainWindowHost())
        return;
    // The title follows the main window's active tab: a tab called Tools gives "Tools Library",
    // whatever this window's own caption is.
    setWindowTitle(ActiveTabCaption() + QStringLiteral(" Library"));
    if (DBGrid *operations = mainWindowHost()->operationGrid()) {
        GridOptions options = operations->options();
        // The grid takes the operation grid's options, with MultiSelect following HighlightLine,
        // and they are set only when they differ from its current ones.
        options.setFlag(GridOption::MultiSelect, mainWindowHost()->HighlightLine);
        if (options != LibraryGrid->options())
            LibraryGrid->setOptions(options);
    }
}

void TLibraryWindow::closeEvent(QCloseEvent *event)
{
    guard([this] { FormClose(); });
    event->accept();
}

void TLibraryWindow::FormClose()
{
    // An Update All in progress ends.
    Flags::StopRequest = true;
}

void TLibraryWindow::TeThemeButton1Click()
{
    // DataChanged is set by any key typed into the grid, so only then is a pending row committed
    // and posted before closing.
    if (DataModule1->DataChanged) {
        // A value the field or the database refuses is shown and the window stays on
        // the row, so that the user can correct or cancel it instead of losing it.
        if (!LibraryGrid->commitPendingEdit())
            return;
        Dataset *library = libraryDataset();
        if (library->isOpen() && library->isEditing() && library->isModified()) {
            try {
                library->post();
            } catch (...) {
                showCurrentException();
                return;
            }
        }
        // The flag is reset only after a successful post; on an error the window stays open.
        DataModule1->DataChanged = false;
    }
    close();
}

// ---------------------------------------------------------------------------
// Lists

void TLibraryWindow::TeComboBox1Change()
{
    RequeryLibrary();
}

void TLibraryWindow::TeComboBox2Change()
{
    RequeryLibrary();
}

void TLibraryWindow::LibraryGridTitleClick(int column)
{
    // The shared sort field changes; the next RequeryLibrary of each library window moves Sort1 to
    // it when that window has the field.
    LibrarySortField = LibraryGrid->datasetModel()->fieldName(column);
    RequeryLibrary();
}

// ---------------------------------------------------------------------------
// Cells

void TLibraryWindow::LibraryGridCellClick(int column)
{
    const QString field = LibraryGrid->datasetModel()->fieldName(column);
    // Any field whose upper-case name contains MEMO qualifies, as in T_MEMO or memo2.
    if (field.isEmpty() || !field.toUpper().contains(QLatin1String("MEMO")))
        return;
    if (LibraryGrid->commitPendingEdit())
        ShowMemoWindow(libraryDataset(), field);
}

void TLibraryWindow::LibraryGridDblClick()
{
    GridCellDoubleClick(LibraryGrid);
}

void TLibraryWindow::LibraryGridMouseUp()
{
    GridCellRightButton(LibraryGrid);
}

void TLibraryWindow::LibraryGridKeyPress()
{
    // Close checks DataChanged to decide whether to post; LibraryEdited is raised only by the
    // process, inspection and control kinds.
    DataModule1->DataChanged = true;
    if (kind_.setsLibraryEdited)
        Flags::LibraryEdited = true;
}

// ---------------------------------------------------------------------------
// Rows

void TLibraryWindow::TeSpeedButton1Click()
{
    // The library of the main window's tab; while this window is open, normally its own.
    Dataset *library = ActiveLibraryQuery();
    if (!library || !library->isOpen())
        return;
    // The grid's cell editor is committed only when the active library is this window's own;
    // another library is copied as it is stored.
    if (library == libraryDataset() && !LibraryGrid->commitPendingEdit())
        return;
    if (LibraryCommands::copyRow(*library, ItemClipboard))
        if (DBGrid *items = ActiveItemGrid())
            items->viewport()->update();
}

void TLibraryWindow::TeSpeedButton3Click()
{
    Dataset *library = libraryDataset();
    // A row still being inserted counts as a row to delete, as does a stored current row.
    if (!library->isOpen() || (library->state() != DatasetState::Insert && library->position() < 0))
        return;
    QString question = tr("Do You Want to Delete This Record");
    // Linked items stay and lose their source: the user decides knowing how many.
    const int linked = library->state() == DatasetState::Insert ? 0 : linkedItemRows(*library).size();
    if (linked == 1)
        question += tr("\n\n1 item row links it; it will be shown as orphaned.");
    else if (linked > 1)
        question += tr("\n\n%1 item rows link it; they will be shown as orphaned.").arg(linked);
    // No or Cancel keeps the row.
    if (prompter().yesNoCancel(question) != Prompter::Button::Yes)
        return;
    library->remove();
}

void TLibraryWindow::TeSpeedButton2Click()
{
    // The library report window offers the reports of the main window's tab.
    if (ReportForm)
        ReportForm->exec();
}

// ---------------------------------------------------------------------------
// Transfer

void TLibraryWindow::TeThemeButton2Click()
{
    // A row being typed into the library is stored first: the positions are of stored rows.
    if (!LibraryGrid->commitPendingEdit())
        return;
    // After the commit, checkBrowseMode stores a row still in edit, so every selected position
    // refers to a stored row.
    if (libraryDataset()->isOpen())
        libraryDataset()->checkBrowseMode();
    // Several rows can be selected: the grid was built with MultiSelect.
    const QList<int> rows = LibraryGrid->selectedPositions();
    if (rows.isEmpty()) {
        prompter().message(tr("No Library Item Selected"));
        return;
    }
    // A new operation still being typed is stored first, as leaving its row would:
    // the rows need its key.
    storePendingOperation();
    // No tab to take the rows, or no stored operation to own them: nothing to do.
    DBGrid *target = ActiveItemGrid();
    Dataset *items = target ? target->dataset() : nullptr;
    // The conditions run in order, so the item grid's pending edit is committed only when the list
    // is open and an operation is stored.
    if (!items || !items->isOpen() || !hasCurrentOperation() || !target->commitPendingEdit())
        return;
    // The rows go to the main window's active tab, so the link field is that tab's, not this
    // window's kind.
    LibraryCommands::insertItems(*libraryDataset(), rows, *items, DataModule1->ProgQuery,
                                 LibraryQueries::linkField(activeTab()));
}

void TLibraryWindow::TeButton3Click()
{
    // Replace acts only when the active tab is this window's own; Insert instead follows whatever
    // tab is active.
    if (!Settings || ActiveTabCaption() != Settings->tabName(kind_.tab))
        return;
    Dataset *items = itemDataset();
    storePendingOperation();
    if (!items || !items->isOpen() || !hasCurrentOperation())
        return;
    // The main item grid's editor is committed before the library grid's, and either failure ends
    // the command.
    if (DBGrid *grid = mainWindowHost()->itemGrid(kind_.tab); grid && !grid->commitPendingEdit())
        return;
    if (!LibraryGrid->commitPendingEdit())
        return;
    LibraryCommands::replaceItem(*libraryDataset(), *items, DataModule1->ProgQuery,
                                 LibraryQueries::linkField(kind_.tab));
}

// ---------------------------------------------------------------------------
// Propagation

Dataset *TLibraryWindow::updateDataset() const
{
    if (!DataModule1)
        return nullptr;
    TDataModule1 &dm = *DataModule1;
    // Listed in tab order, so tab 5 takes the fifth table and tab 7 the gages table.
    Dataset *const updates[] = {&dm.ProcessListUpdateTable,    &dm.ControlListUpdateTable, &dm.SetupListUpdateTable,
                                &dm.InspectionListUpdateTable, &dm.TarnelUpdateTable,      &dm.FixtureListUpdateTable,
                                &dm.GageListUpdateTable};
    return kind_.tab >= 1 && kind_.tab <= 7 ? updates[kind_.tab - 1] : nullptr;
}

DBGrid *TLibraryWindow::mainItemGrid() const
{
    return mainWindowHost() ? mainWindowHost()->itemGrid(kind_.tab) : nullptr;
}

void TLibraryWindow::storePendingEdits()
{
    // Errors here are ignored: the run goes on with what is stored. Text still in a
    // cell editor counts as typed into its row.
    const std::pair<DBGrid *, Dataset *> pending[] = {{mainItemGrid(), itemDataset()}, {LibraryGrid, libraryDataset()}};
    // A grid's editor is committed only when that grid shows the same dataset; any dataset still
    // editing is then posted.
    for (const auto &[grid, d] : pending) {
        try {
            if (grid && grid->dataset() == d)
                grid->commitPendingEdit();
            if (d && d->isOpen() && d->isEditing())
                d->post();
        } catch (...) {
        }
    }
}

namespace {
// An Update All lets events run between rows; no other run may start meanwhile.
bool updateRunning = false;
} // namespace

bool TLibraryWindow::startUpdate()
{
    // Update Item also waits while an Update All is running, because both start here.
    if (updateRunning)
        return false;
    Dataset *library = libraryDataset();
    if (!library || !library->isOpen() || !updateDataset() || !DataModule1->ADOConnection1.isOpen())
        return false;
    storePendingEdits();
    // The current run's update list is reset before anything is propagated.
    Propagation::ResetUpdateList(Propagation::currentRun(), DataModule1->ADOConnection1);
    return true;
}

QString TLibraryWindow::itemDatasetName() const
{
    DBGrid *grid = mainItemGrid();
    // The dataset shown in the tab's grid is named first, then the kind's item table.
    if (grid && grid->dataset())
        return grid->dataset()->name();
    return itemDataset() ? itemDataset()->name() : QString();
}

void TLibraryWindow::TeButton1Click()
{
    if (!startUpdate())
        return;
    Dataset *library = libraryDataset();
    // With an empty list nothing is propagated, but the item grid is still reopened and the
    // summary shown.
    if (library->recordCount() > 0)
        Propagation::PropagateLibraryRow(*updateDataset(), *library, LibraryQueries::linkField(kind_.tab),
                                         itemDatasetName(), Propagation::currentRun());
    ReopenGridData(mainItemGrid());
    ShowUpdateSummary();
}

void TLibraryWindow::TeButton2Click()
{
    if (!startUpdate())
        return;
    // Cleared at the start, then set by Cancel or by closing any library window; the progress
    // callback reads it after every row.
    Flags::StopRequest = false;
    // The rollback clears updateRunning however the run ends, so a failed run does not block later
    // ones.
    const QScopedValueRollback<bool> running(updateRunning, true);
    Dataset *library = libraryDataset();
    // Not modal: the user may close a library window to stop the run, or press Cancel.
    QProgressDialog progress(tr("Updating linked items"), tr("Cancel"), 0, library->recordCount(), this);
    progress.setObjectName(QStringLiteral("UpdateProgress"));
    progress.setWindowTitle(tr("Update All"));
    progress.setWindowModality(Qt::NonModal);
    progress.setMinimumDuration(0);
    // Without auto reset or auto close the dialog stays up at its maximum until it is hidden
    // below.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    connect(&progress, &QProgressDialog::canceled, this, [] { Flags::StopRequest = true; });
    // The list being walked stays as it is until the run ends: its machine, sort,
    // statements and rows cannot be changed meanwhile (a new statement would restart
    // the walk on other rows). The window can still be closed, which stops the run.
    const ControlsLocked locked({this});
    progress.show();
    const bool finished =
        Propagation::PropagateAllRows(*updateDataset(), *library, LibraryQueries::linkField(kind_.tab),
                                      itemDatasetName(), Propagation::currentRun(), [&progress](int done, int) {
                                          progress.setValue(done);
                                          // Processing events between rows is what lets Cancel, a
                                          // close or a repaint act during the run.
                                          QCoreApplication::processEvents();
                                          return !Flags::StopRequest;
                                      });
    progress.hide();
    // A stopped run neither reopens the item grid nor shows a summary.
    if (!finished)
        return;
    ReopenGridData(mainItemGrid());
    ShowUpdateSummary();
}

// ---------------------------------------------------------------------------
// Where used

QVector<Propagation::LinkedItem> TLibraryWindow::linkedItemRows(const Dataset &library)
{
    const QString field = LibraryQueries::linkField(kind_.tab);
    if (!library.isOpen() || library.position() < 0 || !library.hasField(field) || !updateDataset())
        return {};
    bool ok = false;
    // The link is read as text: "42" gives 42, while an empty text or "A12" gives no rows.
    const qint64 link = library.text(field).toLongLong(&ok);
    if (!ok)
        return {};
    return Propagation::whereUsed(DataModule1->ADOConnection1, updateDataset()->tableName(), link);
}

void TLibraryWindow::WhereUsedClick()
{
    Dataset *library = libraryDataset();
    const QString field = LibraryQueries::linkField(kind_.tab);
    // The same checks run here so no dialog opens for a row without a link; the row's pending edit
    // is then committed.
    if (!library || !library->isOpen() || library->position() < 0 || !library->hasField(field) || !updateDataset())
        return;
    if (!LibraryGrid->commitPendingEdit())
        return;
    const QVector<Propagation::LinkedItem> rows = linkedItemRows(*library);
    TWhereUsed dialog(this);
    dialog.setRows(rows, kind_.tab);
    dialog.exec();
}

// ---------------------------------------------------------------------------
// Statement buttons

bool TLibraryWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The release comes before the click it makes: it decides whether the click edits.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto modifiers = static_cast<QMouseEvent *>(event)->modifiers();
        // Only the modifiers are recorded; the event still reaches the button.
        guard([&] { TeThemeSpeedButton1MouseUp(modifiers); });
    }
    return QWidget::eventFilter(watched, event);
}

void TLibraryWindow::TeThemeSpeedButton1MouseUp(Qt::KeyboardModifiers modifiers)
{
    // Ctrl alone counts; Ctrl with Shift or Alt does not.
    ctrlClick_ = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
}

void TLibraryWindow::TeThemeSpeedButton1Click(QToolButton *button)
{
    const int tag = button->property("tag").toInt();
    // The tag is stored before either branch, so SQLEdit and the query runner both see this
    // button's tag.
    TSQLEdit::CurrentButtonTag = tag;
    // A click from the keyboard after a Ctrl-click runs the statement.
    if (std::exchange(ctrlClick_, false)) {
        TSQLEdit::CurrentButton = button;
        if (SQLEdit)
            SQLEdit->exec();
        return;
    }
    if (!LibraryGrid->commitPendingEdit())
        return;
    // buttonParameter is virtual: the process library passes Param1 instead of the edit it
    // removes.
    ButtonQueries::RunButtonQuery(tag, buttonParameter(), TeComboBox2->currentText(), TeComboBox1->currentText(),
                                  TeComboBox3->currentText());
}

QString TLibraryWindow::buttonParameter() const
{
    // Null after the process library deletes the edit, so that case yields an empty text.
    return TeThemeEdit1 ? TeThemeEdit1->text() : QString();
}

// ---------------------------------------------------------------------------
// The seven members

TToolLibrary::TToolLibrary(QWidget *parent)
    : TLibraryWindow(makeKind("ToolLibrary", "Tool Library", &DM::ToolQuery, &DM::ToolQueryDataSource, "",
                              "librarytools", &DM::SettingsToolLibraryGridTable, &DM::ToolTable, "TabGrid5", 101, 5),
                     parent)
{
}

// Fixture library: tab 6, statement tags from 401, no configurable table.
TFixtureLibrary::TFixtureLibrary(QWidget *parent)
    : TLibraryWindow(makeKind("FixtureLibrary", "Fixture Library", &DM::FixtureQuery, &DM::FixtureQueryDataSource, "",
                              "libraryfixtures", &DM::SettingsFixtureLibraryTable, &DM::FixtureTable, "TabGrid6", 401,
                              6),
                     parent)
{
}

// Gage library: tab 7, tags from 301; libraryTable and the link field switch to gage control when
// that option is on.
TGageLibrary::TGageLibrary(QWidget *parent)
    : TLibraryWindow(makeKind("GageLibrary", "Gage Library", &DM::GageQuery, &DM::GageQueryDataSource, "",
                              "librarygages", &DM::SettingsGageLibraryTable, &DM::GageTable, "TabGrid7", 301, 7),
                     parent)
{
}

namespace {

LibraryKind processKind()
{
    // Process library: tab 1, tags from 201. The Tab1Table key makes libraryTable use the
    // configured process table.
    LibraryKind k =
        makeKind("ProcessLibrary", "Process Library", &DM::ProcessQuery, &DM::ProcessQueryDataSource, "Tab1Table",
                 "libraryprocess", &DM::SettingsProcessLibraryTable, &DM::ProcessTable, "TabGrid1", 201, 1);
    k.setsLibraryEdited = true;
    return k;
}

LibraryKind inspectionKind()
{
    // Inspection library: tab 4, tags from 501. Tab3Table is the key that libraryTable maps to
    // InspectionLibraryTableName.
    LibraryKind k = makeKind("inspectionLibrary", "Inspection Library", &DM::InspectionQuery,
                             &DM::InspectionQueryDataSource, "Tab3Table", "libraryinspection",
                             &DM::SettingsInspectionLibraryTable, &DM::InspectionTable, "TabGrid4", 501, 4);
    k.setsLibraryEdited = true;
    return k;
}

LibraryKind controlKind()
{
    // Control library: tab 2, tags from 601, Tab2Table key; its Copy button carries its own hint.
    LibraryKind k =
        makeKind("ControlLibrary", "Control Library", &DM::ControlQuery, &DM::ControlQueryDataSource, "Tab2Table",
                 "librarycontrol", &DM::SettingsControlLibraryTable, &DM::ControlTable, "TabGrid2", 601, 2);
    k.setsLibraryEdited = true;
    k.copyRowHint = QStringLiteral("Copy Tool");
    return k;
}

// The setup library binds its grid through a data source of its own on SetupQuery and
// reads the machines through its own machine table.
LibraryKind setupKind()
{
    // Setup library: tab 3, tags from 701. The null data source makes the constructor build the
    // window's own source and machine table.
    LibraryKind k = makeKind("SetupLibrary", "Setup Library", &DM::SetupQuery, nullptr, "", "librarySetup",
                             &DM::SettingsSetupLibraryTable, &DM::SetupTable, "TabGrid3", 701, 3);
    return k;
}

} // namespace

TProcessLibrary::TProcessLibrary(QWidget *parent) : TLibraryWindow(processKind(), parent)
{
    TeThemeLabel2->setText(QStringLiteral("SQL:"));
    // Only the first three statement buttons stay visible.
    for (size_t i = 3; i < TeThemeSpeedButtons.size(); ++i)
        TeThemeSpeedButtons[i]->hide();

    auto *sql = new DropDownList(statementRow());
    LibrarySQLComboBox = sql;
    LibrarySQLComboBox->setObjectName(QStringLiteral("LibrarySQLComboBox"));
    // Tag 2 is passed to RunLibraryStoredQuery as the list's tag.
    LibrarySQLComboBox->setProperty("tag", 2);
    LibrarySQLComboBox->setMaxVisibleItems(10);
    Param1 = named(new QLineEdit(statementRow()), "Param1");
    Param2 = named(new QLineEdit(statementRow()), "Param2");

    // Instead of the one parameter edit: the stored-query list, 40 pixels short of the
    // "Param:" label, then two parameters.
    auto *row = static_cast<QHBoxLayout *>(statementRow()->layout());
    // The base class's buttonParameter checks for null, but this class overrides it with Param1.
    delete TeThemeEdit1;
    TeThemeEdit1 = nullptr;
    const int label = row->indexOf(TeLabel1);
    // The row holds the stretch, then "Param:" at index L. Removing L-1 moves the label there; the
    // list goes in at L-1, the 40-pixel spacing at L, and the label ends at L+1.
    delete row->takeAt(label - 1); // the stretch
    row->insertWidget(label - 1, LibrarySQLComboBox, 1);
    row->insertSpacing(label, 40);
    for (QLineEdit *param : {Param1, Param2}) {
        // Each parameter is fixed to the width of a part number, and both follow the label at the
        // row's end.
        param->setFixedWidth(partNumberWidth(param));
        row->addWidget(param);
    }

    // Runs on the user's choice (also of the entry already shown), with that entry
    // current; never because the window hides.
    connect(sql, &DropDownList::chosen, this, busyCommand([this] { LibrarySQLComboBoxChange(); }));
}

void TProcessLibrary::LibrarySQLComboBoxChange()
{
    // The parameters go in this order: Param1, Param2, then the machine, Sort1 and Sort2 texts.
    StoredQueryRun::RunLibraryStoredQuery(LibrarySQLComboBox->property("tag").toInt(),
                                          LibrarySQLComboBox->currentText(),
                                          {Param1->text(), Param2->text(), TeComboBox2->currentText(),
                                           TeComboBox1->currentText(), TeComboBox3->currentText()},
                                          DataModule1->ProcessQuery, DataModule1->DropdownSQLTable, libraryTable());
}

// The process library has no "Param:" edit of its own: its first parameter fills "[]".
QString TProcessLibrary::buttonParameter() const
{
    return Param1->text();
}

TinspectionLibrary::TinspectionLibrary(QWidget *parent) : TLibraryWindow(inspectionKind(), parent) {}

TControlLibrary::TControlLibrary(QWidget *parent) : TLibraryWindow(controlKind(), parent) {}

TSetupLibrary::TSetupLibrary(QWidget *parent) : TLibraryWindow(setupKind(), parent) {}

// ---------------------------------------------------------------------------
// The main window's library commands

TLibraryWindow *LibraryWindowForTab(int tab)
{
    // In tab order, process through gages, matching the tab numbers the kinds carry.
    TLibraryWindow *const windows[] = {ProcessLibrary, ControlLibrary, SetupLibrary, inspectionLibrary,
                                       ToolLibrary,    FixtureLibrary, GageLibrary};
    return tab >= 1 && tab <= 7 ? windows[tab - 1] : nullptr;
}

void ShowActiveLibraryWindow()
{
    // Nothing happens when no tab is active or its window is unset.
    if (TLibraryWindow *window = LibraryWindowForTab(activeTab())) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void JumpToLibraryItem()
{
    const int tab = activeTab();
    if (tab == 0 || !DataModule1 || !mainWindowHost())
        return;
    // Stays 0 when there is no item row or no T_LINK field.
    qint64 link = 0;
    DBGrid *grid = mainWindowHost()->itemGrid(tab);
    Dataset *items = grid ? grid->dataset() : nullptr;
    if (items && items->isOpen() && items->hasField(ItemColumns::Link)
        && (items->state() == DatasetState::Insert || items->position() >= 0)) {
        // An empty link, or text that is no number, names no row.
        bool ok = false;
        link = items->text(ItemColumns::Link).toLongLong(&ok);
        if (!ok)
            link = 0;
    }
    Dataset *library = ItemTabs::libraryQuery(*DataModule1, tab);
    // The library list is read again as the whole table even when no row matches, and the window
    // is shown in any case; the result is not checked.
    LibraryCommands::showLinkedRow(*library, LibraryQueries::libraryTableName(tab), LibraryQueries::linkField(tab),
                                   link);
    ShowActiveLibraryWindow();
}
