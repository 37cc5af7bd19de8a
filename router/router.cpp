/*
 * The Router window shows routers in its upper grid (RouterQuery) and, in its lower grid, the
 * operations linked to the current router (RouterItemsQuery). The lower grid's query text is
 * rebuilt from the current router's id by RouterLinks::itemsStatement. Link changes are written
 * through RouterLinks on ADOConnection1. After each change, RefreshRouterItems or showOperation
 * reads the lower list again and puts it back on an operation. While the window exists, the data
 * module's RefreshRouterItems hook points to it, so code outside the window (such as the router
 * copy) can reread the list. FormCreate must run once the plan database is open, to build the
 * grids' columns and the field list of the filter. The flag deletingAll_ holds off refreshes and
 * other deletes while Delete All walks the routers.
 */
#include "router/router.h"

#include "router/copyprogram.h"
#include "router/routerlinks.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/cellactions.h"
#include "grid/dbgrid.h"
#include "grid/gridlayout.h"
#include "plan/storedqueryrunner.h"
#include "reports/reportrun.h"
#include "shell/busycursor.h"
#include "shell/controls.h"
#include "shell/dropdownlist.h"
#include "shell/errorhandler.h"
#include "shell/mainwindowhost.h"
#include "shell/prompter.h"
#include "shell/splitterbar.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The window the program shows for routers; null until one is created.
TRouter *Router = nullptr;

namespace {

// The lower grid reads a join, so its operation key is the qualified field programs.P_ID. Typing
// DELETEALL (exact case) into the second SQL parameter box turns Delete into a delete of every
// router.
const QString RouterKey = QStringLiteral("router_id");
const QString OperationKey = QStringLiteral("programs.P_ID");
const QString DeleteAllKeyword = QStringLiteral("DELETEALL");

// True only for an open dataset standing on a stored row. A row still being inserted has no key
// yet, so it does not count.
bool hasStoredRow(const Dataset &d)
{
    return d.isOpen() && d.state() != DatasetState::Insert && d.position() >= 0;
}

} // namespace

TRouter::TRouter(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Router"));
    setWindowTitle(tr("Router"));
    buildControls();
    setMinimumSize(300, 250);
    resize(508, 348);
    if (DataModule1) {
        RouterGrid->setDataSource(&DataModule1->RouterDataSource);
        RouterItemsGrid->setDataSource(&DataModule1->RouterItemsDataSource);
        // The hook lets the data module reread this window's operation list. The destructor clears
        // it again.
        DataModule1->RefreshRouterItems = [this] { RefreshRouterItems(); };
    }
}

TRouter::~TRouter()
{
    // The grids are detached, and the hook is cleared, so the data module never calls into a
    // destroyed window.
    RouterGrid->setDataSource(nullptr);
    RouterItemsGrid->setDataSource(nullptr);
    if (DataModule1)
        DataModule1->RefreshRouterItems = nullptr;
}

void TRouter::buildControls()
{
    // Every control gets an object name. Layouts place the controls inside the two panels, while
    // LayoutPass places the panels, grids and splitter by hand.
    TopPanel = named(new QFrame(this), "TopPanel");
    TeSpeedButton5 = speedButton(TopPanel, "TeSpeedButton5", tr("New"), tr("Insert New Router"));
    TeSpeedButton4 = speedButton(TopPanel, "TeSpeedButton4", tr("Print"), tr("Print Router"));
    TeSpeedButton7 = speedButton(TopPanel, "TeSpeedButton7", tr("Preview"), tr("Preview Router"));
    TeSpeedButton9 = speedButton(TopPanel, "TeSpeedButton9", tr("Duplicate"), tr("Duplicate Router"));
    TeLabel1 = named(new QLabel(tr("Rout Filter:"), TopPanel), "TeLabel1");
    auto *sort = named(new QComboBox(TopPanel), "PartSortCombo");
    sort->setEditable(false);
    sort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sort->setMinimumContentsLength(10);
    PartSortCombo = sort;
    TeLabel2 = named(new QLabel(QStringLiteral("="), TopPanel), "TeLabel2");
    QFont bold = TeLabel2->font();
    bold.setBold(true);
    TeLabel2->setFont(bold);
    PartFilterEdit = named(new QLineEdit(TopPanel), "PartFilterEdit");
    TeSpeedButton6 = speedButton(TopPanel, "TeSpeedButton6", tr("Filter"), tr("Filter Parts"));
    SQLLabel = named(new QLabel(QStringLiteral("SQL:"), TopPanel), "SQLLabel");
    auto *sql = named(new DropDownList(TopPanel), "SQLComboBox");
    sql->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sql->setMinimumContentsLength(14);
    SQLComboBox = sql;
    TeEdit1 = named(new QLineEdit(TopPanel), "TeEdit1");
    TeEdit2 = named(new QLineEdit(TopPanel), "TeEdit2");
    PartFilterEdit->setAccessibleName(QStringLiteral("Router filter value"));
    TeEdit1->setAccessibleName(QStringLiteral("SQL parameter 1"));
    TeEdit2->setAccessibleName(QStringLiteral("SQL parameter 2"));

    auto *top = new QVBoxLayout(TopPanel);
    top->setContentsMargins(4, 4, 4, 2);
    top->setSpacing(2);
    auto *row1 = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{TeSpeedButton5, TeSpeedButton4, TeSpeedButton7, TeSpeedButton9})
        row1->addWidget(w);
    row1->addSpacing(8);
    row1->addWidget(TeLabel1);
    row1->addWidget(PartSortCombo, 1);
    row1->addWidget(TeLabel2);
    row1->addWidget(PartFilterEdit, 1);
    row1->addWidget(TeSpeedButton6);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(SQLLabel);
    row2->addWidget(SQLComboBox, 2);
    row2->addWidget(TeEdit1, 1);
    row2->addWidget(TeEdit2, 1);
    top->addLayout(row1);
    top->addLayout(row2);

    RouterGrid = named(new DBGrid(this), "RouterGrid");
    Splitter1 = named(new SplitterBar(this), "Splitter1");
    Splitter1->setFixedHeight(12);
    RouterItemsGrid = named(new DBGrid(this), "RouterItemsGrid");
    RouterGrid->setAccessibleName(QStringLiteral("Routers"));
    RouterItemsGrid->setAccessibleName(QStringLiteral("Router operations"));
    // Both grids get the same options. A minimum height of 0 lets the splitter shrink either grid
    // down to nothing.
    const GridOptions options = GridOption::Editing | GridOption::Titles | GridOption::Indicator
                                | GridOption::ColumnResize | GridOption::ColLines | GridOption::RowLines
                                | GridOption::Tabs | GridOption::ConfirmDelete | GridOption::CancelOnExit;
    for (DBGrid *grid : {RouterGrid, RouterItemsGrid}) {
        grid->setOptions(options);
        grid->setMinimumHeight(0);
    }

    BottomPanel = named(new QFrame(this), "BottomPanel");
    TeSpeedButton1 = speedButton(BottomPanel, "TeSpeedButton1", tr("Add"), tr("Add Operation"));
    TeSpeedButton3 = speedButton(BottomPanel, "TeSpeedButton3", tr("Jump"), tr("Jump to Operation"));
    TeSpeedButton2 = speedButton(BottomPanel, "TeSpeedButton2", tr("Delete"), tr("Delete Current Record"));
    MoveUp = speedButton(BottomPanel, "MoveUp", QString(), tr("Move Up"));
    MoveUp->setArrowType(Qt::UpArrow);
    MoveDown = speedButton(BottomPanel, "MoveDown", QString(), tr("Move Down"));
    MoveDown->setArrowType(Qt::DownArrow);
    TeButton1 = named(new QPushButton(tr("&Close"), BottomPanel), "TeButton1");
    TeButton1->setAutoDefault(false);
    auto *bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(4, 2, 4, 4);
    for (QWidget *w :
         std::initializer_list<QWidget *>{TeSpeedButton1, TeSpeedButton3, TeSpeedButton2, MoveUp, MoveDown})
        bottom->addWidget(w);
    bottom->addStretch(1);
    bottom->addWidget(TeButton1);

    // Every button runs its handler through busyCommand.
    auto wire = [this](QAbstractButton *b, void (TRouter::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, busyCommand([this, handler] { (this->*handler)(); }));
    };
    wire(TeSpeedButton5, &TRouter::TeSpeedButton5Click);
    wire(TeSpeedButton4, &TRouter::TeSpeedButton4Click);
    wire(TeSpeedButton7, &TRouter::TeSpeedButton7Click);
    wire(TeSpeedButton9, &TRouter::TeSpeedButton9Click);
    wire(TeSpeedButton6, &TRouter::TeSpeedButton6Click);
    wire(TeSpeedButton1, &TRouter::TeSpeedButton1Click);
    wire(TeSpeedButton3, &TRouter::TeSpeedButton3Click);
    wire(TeSpeedButton2, &TRouter::TeSpeedButton2Click);
    wire(MoveUp, &TRouter::MoveUpClick);
    wire(MoveDown, &TRouter::MoveDownClick);
    wire(TeButton1, &TRouter::TeButton1Click);
    // Runs on the user's choice, never because the window hides.
    connect(sql, &DropDownList::chosen, this, busyCommand([this] { SQLComboBoxCloseUp(); }));
    // Memo, picture and hyperlink cells answer double clicks in both grids.
    for (DBGrid *grid : {RouterGrid, RouterItemsGrid})
        connect(grid, &DBGrid::cellDoubleClicked, this, guarded([grid] { GridCellDoubleClick(grid); }));
    // Ctrl+Delete deletes as the Delete button does: a router takes its links along,
    // and a row of the operations grid is a link, not the operation it shows.
    RouterGrid->setDeleteRowCommand([this] { guard([this] { deleteRouter(); }); });
    RouterItemsGrid->setDeleteRowCommand([this] { guard([this] { deleteRouterOperation(); }); });

    // A drag of the splitter is limited by clampRouterSplit, from the current split, the top
    // panel's bottom edge, the window's height, the bottom panel's height, the width and the
    // splitter's height.
    Splitter1->limitTop = [this](int top) {
        return clampRouterSplit(top, {Split, TopPanel->geometry().bottom() + 1, height(), BottomPanel->height(),
                                      width(), Splitter1->height()});
    };
    // The new split is kept in Split, and LayoutPass places the grids around it.
    connect(Splitter1, &SplitterBar::moved, this, guarded([this](int top) {
                Split = top;
                LayoutPass();
            }));
}

// ---------------------------------------------------------------------------
// Creation and layout

void TRouter::FormCreate()
{
    // Without the plan database (already reported) there is nothing to show; without
    // the library the grids show every field.
    if (Flags::LibraryMissing || !DataModule1 || !DataModule1->ADOConnection1.isOpen())
        return;
    // Runs once the data module is open. It sets up the lists, the grids' columns and the filter's
    // field choices.
    TDataModule1 &dm = *DataModule1;
    // RouterQuery must be open before its field names are read below.
    if (!dm.RouterQuery.isOpen())
        dm.RouterQuery.open();
    // An operation stored here shows at once in the main window's operation list,
    // which read its rows before.
    dm.RouterItemsQuery.afterPost = [](Dataset &items) {
        // Nothing is done without a data module, or when the stored row has no operation key or
        // its key is null.
        if (!DataModule1 || !items.hasField(OperationKey) || items.isNull(OperationKey))
            return;
        Dataset &operations = DataModule1->ProgQuery;
        // Only the main list's row with that P_ID is read again, not the whole list.
        if (operations.isOpen() && operations.hasField(QStringLiteral("P_ID")))
            operations.refreshRows(QStringLiteral("P_ID"), items.value(OperationKey));
    };
    // The join's fields, which the operations grid's layout names.
    RefreshRouterItems();
    // Columns are cleared first, so they are never added onto older ones. A grid whose settings
    // table is closed keeps no set columns.
    RouterGrid->clearColumns();
    RouterItemsGrid->clearColumns();
    if (dm.SettingsGrid14Table.isOpen())
        RouterGrid->setColumns(buildColumnsFromLayout(dm.SettingsGrid14Table, dm.RouterQuery));
    if (dm.SettingsGrid15Table.isOpen())
        RouterItemsGrid->setColumns(buildColumnsFromLayout(dm.SettingsGrid15Table, dm.RouterItemsQuery));
    // The filter's field list shows the router fields sorted without regard to case. Index -1
    // leaves no field chosen until the user picks one.
    QStringList fields = dm.RouterQuery.fieldNames();
    std::sort(fields.begin(), fields.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    PartSortCombo->clear();
    PartSortCombo->addItems(fields);
    PartSortCombo->setCurrentIndex(-1);
}

void TRouter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A layout error during a resize is caught and shown by guard, so it does not leave the event
    // handler.
    guard([this] { LayoutPass(); });
}

// The panels take their size hints at the top and bottom. routerLayout splits the height between
// them into the router grid, the splitter and the operations grid. Split is written back as
// routerLayout returns it, so the next pass starts from that value.
void TRouter::LayoutPass()
{
    const int w = width();
    const int topHeight = TopPanel->sizeHint().height();
    const int bottomHeight = BottomPanel->sizeHint().height();
    TopPanel->setGeometry(0, 0, w, topHeight);
    BottomPanel->setGeometry(0, height() - bottomHeight, w, bottomHeight);
    const RouterLayout r = routerLayout({Split, topHeight, height(), bottomHeight, w, Splitter1->height()});
    Split = r.split;
    RouterGrid->setGeometry(0, r.routerGridTop, w, r.routerGridHeight);
    Splitter1->setGeometry(0, r.splitterTop, w, Splitter1->height());
    RouterItemsGrid->setGeometry(0, r.itemsGridTop, w, r.itemsGridHeight);
}

void TRouter::closeEvent(QCloseEvent *event)
{
    // A delete-all in progress ends before its next router.
    Flags::StopRequest = true;
    event->accept();
}

void TRouter::TeButton1Click()
{
    // The flag is raised before the window closes, so a delete-all still running stops at its next
    // router.
    Flags::StopRequest = true;
    close();
}

// ---------------------------------------------------------------------------
// The two lists

qint64 TRouter::currentRouter() const
{
    // Returns 0 when there is no stored row or its key is null. Everywhere in this window, 0 means
    // "no router".
    const Dataset &routers = DataModule1->RouterQuery;
    if (!hasStoredRow(routers) || !routers.hasField(RouterKey) || routers.isNull(RouterKey))
        return 0;
    return routers.asInteger(RouterKey);
}

qint64 TRouter::selectedOperation() const
{
    // Returns the operation of the selected link from the join's programs.P_ID, or 0 when there is
    // none.
    const Dataset &items = DataModule1->RouterItemsQuery;
    if (!hasStoredRow(items) || !items.hasField(OperationKey) || items.isNull(OperationKey))
        return 0;
    return items.asInteger(OperationKey);
}

void TRouter::storePendingRouter()
{
    // The grid's open cell is committed first, and then the row is stored, so a new router has its
    // key before currentRouter reads it.
    RouterGrid->commitPendingEdit();
    Dataset &routers = DataModule1->RouterQuery;
    if (routers.isOpen() && routers.isEditing())
        routers.checkBrowseMode();
}

void TRouter::RefreshRouterItems()
{
    // This does nothing during Delete All, which keeps the operations query closed until its
    // Finish runs this again.
    if (deletingAll_ || !DataModule1)
        return;
    Dataset &items = DataModule1->RouterItemsQuery;
    // What is typed into an operation is stored, not dropped with the old list.
    if (items.isOpen() && items.isEditing())
        items.checkBrowseMode();
    // A closed router list gives router 0 to itemsStatement.
    const qint64 router = DataModule1->RouterQuery.isOpen() ? currentRouter() : 0;
    const QString statement = RouterLinks::itemsStatement(router);
    // The same router again (after its links changed): read anew in place, which
    // spares the grid laying out its columns twice.
    if (items.isOpen() && items.sql() == statement) {
        items.refresh();
        return;
    }
    // A different router: new query text, so the grid lays out its columns again.
    items.replaceSql(statement);
}

void TRouter::showOperation(qint64 operation)
{
    // The list is read again and then placed on the given operation. With 0, it stays wherever the
    // refresh leaves it.
    RefreshRouterItems();
    if (operation)
        DataModule1->RouterItemsQuery.locate(OperationKey, operation);
}

void TRouter::RenumberRouterLinks()
{
    // The selected operation is remembered before the renumbering, so the list lands on it again
    // afterwards.
    const qint64 router = currentRouter();
    if (!router)
        return;
    const qint64 selected = selectedOperation();
    RouterLinks::renumberRouter(DataModule1->ADOConnection1, router);
    showOperation(selected);
}

// ---------------------------------------------------------------------------
// Router list

void TRouter::TeSpeedButton5Click()
{
    // New: the grid's open cell is committed before a new router row is inserted. Nothing happens
    // while the list is closed.
    Dataset &routers = DataModule1->RouterQuery;
    if (!routers.isOpen())
        return;
    RouterGrid->setFocus();
    RouterGrid->commitPendingEdit();
    routers.insert();
}

void TRouter::TeSpeedButton6Click()
{
    Dataset &routers = DataModule1->RouterQuery;
    // An empty filter turns filtering off instead of setting an empty filter.
    const QString filter = RouterLinks::partFilter(routers, PartSortCombo->currentText(), PartFilterEdit->text());
    if (filter.isEmpty()) {
        routers.setFiltered(false);
        return;
    }
    routers.setFilter(filter);
    routers.setFiltered(true);
}

void TRouter::SQLComboBoxCloseUp()
{
    TDataModule1 &dm = *DataModule1;
    // The chosen stored query runs on RouterQuery with three parameters: the two SQL boxes and the
    // filter value. Its callback rereads the operation list afterwards.
    RouterGrid->commitPendingEdit();
    StoredQueryRun::router(dm.RouterQuery, dm.DropdownSQLTable, SQLComboBox->currentText(),
                           {TeEdit1->text(), TeEdit2->text(), PartFilterEdit->text()},
                           [this] { RefreshRouterItems(); });
}

void TRouter::TeSpeedButton9Click()
{
    // Nothing happens without the copy window or with a closed router list.
    if (!CopyProgram || !DataModule1->RouterQuery.isOpen())
        return;
    // The router being typed is stored first, so the copy reads its key and number.
    storePendingRouter();
    // The copy walks the link table: it must hold the links added and moved here.
    Dataset &links = DataModule1->RouterOpLinkTable;
    if (links.isOpen())
        links.refresh();
    CopyProgram->showForRouter();
}

void TRouter::TeSpeedButton4Click()
{
    // What is typed into the router is stored before it prints or previews.
    storePendingRouter();
    PrintRouterCommand();
}

void TRouter::TeSpeedButton7Click()
{
    storePendingRouter();
    PreviewRouterCommand();
}

// ---------------------------------------------------------------------------
// Operations of the router

void TRouter::TeSpeedButton1Click()
{
    // A router must be stored and current. A router still being inserted gives 0, and nothing is
    // added.
    storePendingRouter();
    const qint64 router = currentRouter();
    if (!router)
        return;
    // The main window's current operation, once what is typed into it is stored.
    if (MainWindowHost *host = mainWindowHost())
        if (DBGrid *operations = host->operationGrid(); operations && !operations->commitPendingEdit())
            return;
    Dataset &operations = DataModule1->ProgQuery;
    if (operations.isOpen() && operations.isEditing())
        operations.checkBrowseMode();
    // The main list must stand on a stored operation with a P_ID.
    if (!hasStoredRow(operations) || operations.isNull(QStringLiteral("P_ID")))
        return;
    const qint64 operation = operations.asInteger(QStringLiteral("P_ID"));
    RouterItemsGrid->commitPendingEdit();
    // The link goes in for the current router. The operation selected in the lower grid is handed
    // to addOperation along with the one being added.
    RouterLinks::addOperation(DataModule1->ADOConnection1, router, selectedOperation(), operation);
    // The lower list lands on the operation just linked.
    showOperation(operation);
}

void TRouter::TeSpeedButton3Click()
{
    const qint64 operation = selectedOperation();
    Dataset &operations = DataModule1->ProgQuery;
    // Jump moves the main window's operation list to the operation of the selected link. Nothing
    // happens when no link is selected.
    if (operation && operations.isOpen())
        operations.locate(QStringLiteral("P_ID"), operation);
}

void TRouter::MoveUpClick()
{
    moveSelected(true);
}

void TRouter::MoveDownClick()
{
    moveSelected(false);
}

void TRouter::moveSelected(bool up)
{
    // Both pending edits are stored, then the selected link moves one place. The list is read
    // again only when moveOperation reports that something moved.
    storePendingRouter();
    RouterItemsGrid->commitPendingEdit();
    const qint64 router = currentRouter();
    const qint64 operation = selectedOperation();
    if (!router || !operation)
        return;
    if (RouterLinks::moveOperation(DataModule1->ADOConnection1, router, operation,
                                   up ? RouterLinks::Direction::Up : RouterLinks::Direction::Down))
        showOperation(operation);
}

// ---------------------------------------------------------------------------
// Delete Current Record

void TRouter::TeSpeedButton2Click()
{
    // The grid that has (or last had) the focus in this window.
    const QWidget *focus = focusWidget();
    // The focus counts when it is on the grid itself or inside it, for example on a cell's editor.
    // With the focus elsewhere, Delete does nothing.
    auto within = [focus](const DBGrid *grid) { return focus && (focus == grid || grid->isAncestorOf(focus)); };
    if (within(RouterGrid))
        deleteRouter();
    else if (within(RouterItemsGrid))
        deleteRouterOperation();
}

void TRouter::deleteRouter()
{
    // Ignored while Delete All runs, since it is already removing rows.
    if (deletingAll_)
        return;
    Dataset &routers = DataModule1->RouterQuery;
    // Delete works on a row being inserted, which has no position yet, or on a stored current row.
    if (!routers.isOpen() || (routers.state() != DatasetState::Insert && routers.position() < 0))
        return;
    RouterGrid->commitPendingEdit();
    // The keyword must match exactly, with the same case.
    const bool all = TeEdit2->text() == DeleteAllKeyword;
    const QString question = all ? tr("Did you make a mistake?\nDo you want to Delete ALL these Routers "
                                      "and All its Operations from programs")
                                 : tr("Delete this Router and All its Operations?");
    // Cancel is the default: Enter, or a run that cannot ask, deletes nothing.
    if (!prompter().okCancel(question, {}, Prompter::Button::Cancel))
        return;
    if (all) {
        deleteAllRouters();
        return;
    }
    // A new router not yet stored has no links: it is only dropped.
    const qint64 router = currentRouter();
    // The router's key was read before remove, because remove moves the current row to another
    // router.
    routers.remove();
    if (router)
        RouterLinks::removeRouterLinks(DataModule1->ADOConnection1, router);
}

// Deletes every router in the list, with all its operations, one router at a time. Progress is
// shown, and Close or Cancel stops it between routers.
void TRouter::deleteAllRouters()
{
    TDataModule1 &dm = *DataModule1;
    Dataset &routers = dm.RouterQuery;
    // A router still being typed is stored, so it is deleted like the rest.
    if (routers.isOpen() && routers.isEditing())
        routers.checkBrowseMode();
    // The flag is lowered first. A Close or Cancel from before would otherwise end the loop before
    // its first router.
    Flags::StopRequest = false;
    // The operation list shows every operation, as the deletes go by the whole table.
    Dataset &operations = dm.ProgQuery;
    if (operations.isOpen())
        operations.checkBrowseMode();
    operations.clearSql();
    operations.setSql(QStringLiteral("select * from programs"));
    operations.open();

    // The item tables deleteRouterOperations clears for each router's operations.
    const QStringList itemTables{dm.ToolTable.tableName(),       dm.ProcessTable.tableName(),
                                 dm.SetupTable.tableName(),      dm.ControlTable.tableName(),
                                 dm.InspectionTable.tableName(), dm.FixtureTable.tableName(),
                                 dm.GageTable.tableName()};

    // While the loop lets window messages run, only Close (and the progress window's
    // Cancel) may act: the other commands would change the lists being walked.
    const ControlsLocked locked({TopPanel, BottomPanel}, {TeButton1});
    // The bar's range is the number of routers at the start. Its value counts the routers deleted
    // so far.
    QProgressDialog progress(tr("Deleting routers ..."), tr("Cancel"), 0, routers.recordCount(), this);
    progress.setObjectName(QStringLiteral("DeleteAllProgress"));
    progress.setWindowModality(Qt::NonModal);
    // The progress window shows at once. It neither hides nor resets itself on reaching the
    // maximum, so it stays in view until the function returns.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Cancel only raises the flag, and the loop sees it at its next test.
    connect(&progress, &QProgressDialog::canceled, this, [] { Flags::StopRequest = true; });
    progress.setValue(0);

    // With the flag set, RefreshRouterItems returns at once. The operations query is closed, so
    // the join is not read again after every router.
    deletingAll_ = true;
    dm.RouterItemsQuery.close();
    // Whatever ends the loop (the last router, a stop or an error), the lists show
    // what is left and the controls come back.
    struct Finish {
        TRouter *window;
        // The flag is lowered first, so the RefreshRouterItems here runs. Errors are shown by
        // guard rather than leaving a destructor that may run while another error is unwinding.
        ~Finish()
        {
            window->deletingAll_ = false;
            window->RouterGrid->setUpdatesEnabled(true);
            window->RouterGrid->unsetCursor();
            guard([this] {
                TDataModule1 &dm = *DataModule1;
                if (dm.ProgQuery.isOpen())
                    dm.ProgQuery.refresh();
                window->RefreshRouterItems();
            });
        }
    } finish{this};

    // Each pass deletes the current row, and remove moves on to another row. The loop ends when no
    // row is left, on a stop, or when the list closes.
    routers.first();
    int done = 0;
    // The grid and the progress show the rows going a few times a second: painting
    // them after every router would cost more than the deletes.
    QElapsedTimer shown;
    shown.start();
    RouterGrid->setUpdatesEnabled(false);
    while (routers.isOpen() && routers.recordCount() > 0 && !Flags::StopRequest) {
        RouterGrid->setCursor(Qt::WaitCursor);
        const qint64 router = currentRouter();
        {
            // Each router's operations and its own row are written in one group, committed before
            // the next router.
            WriteGroup group(&dm.ADOConnection1);
            if (router)
                RouterLinks::deleteRouterOperations(dm.ADOConnection1, router, itemTables);
            routers.remove();
            group.commit();
        }
        ++done;
        // Example: at 5 ms a router, about twenty routers go between repaints.
        if (shown.elapsed() >= 100) {
            shown.restart();
            progress.setValue(done);
            RouterGrid->setUpdatesEnabled(true);
            RouterGrid->viewport()->repaint();
            RouterGrid->setUpdatesEnabled(false);
        }
        // Close, or Cancel in the progress window, raises StopRequest here.
        QCoreApplication::processEvents();
    }
}

void TRouter::deleteRouterOperation()
{
    if (deletingAll_)
        return;
    // The grid's open cell is committed before the selected link is read.
    RouterItemsGrid->commitPendingEdit();
    const qint64 router = currentRouter();
    const qint64 operation = selectedOperation();
    // Both a current router and a selected operation are needed.
    if (!router || !operation)
        return;
    if (!prompter().okCancel(tr("Delete this Router Operation?"), {}, Prompter::Button::Cancel))
        return;
    // Only the link goes; the operation stays in the operation list.
    RouterLinks::removeOperation(DataModule1->ADOConnection1, router, operation);
    // The list is read again without the removed link.
    RefreshRouterItems();
}
