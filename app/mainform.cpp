#include "app/mainform.h"

#include "app/aboutbox.h"
#include "app/layout.h"
#include "app/windowgeometry.h"
#include "shell/configfile.h"
#include "shell/errorhandler.h"
#include "shell/prompter.h"
#include "shell/shelllauncher.h"
#include "shell/splitterbar.h"
#include "shell/startupform.h"
#include "shell/theme.h"

#include "automation/automationserver.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/cellactions.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "grid/gridlayout.h"
#include "library/librarywindow.h"
#include "library/toolexchangewindow.h"
#include "plan/itemcommands.h"
#include "plan/itemtabs.h"
#include "plan/maingrids.h"
#include "plan/operationlist.h"
#include "plan/storedqueryrunner.h"
#include "reports/reportrun.h"
#include "router/copyprogram.h"
#include "router/router.h"
#include "settings/settingsform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <memory>

TMainForm *MainForm = nullptr;

namespace {

// The lists are sorted the way the old sorted lists compared: ignoring case.
void fillSorted(QComboBox *combo, QStringList entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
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

// The active item grid's dataset, once what its cell editor still holds is in the
// row (a delete or cut copies it); nullptr without one, or when the field refused it.
Dataset *committedItemDataset()
{
    DBGrid *grid = ActiveItemGrid();
    return grid && grid->dataset() && grid->commitPendingEdit() ? grid->dataset() : nullptr;
}

// Stored geometry may come from a larger screen, or be plain wrong (a huge width
// cannot even be painted): the window stays within the screens' available area.
// Header panel bottom, and what menu, tool bar, header, bottom group and status bar
// take from the window's height.
constexpr int FirstStartListTop = 77;
constexpr int FirstStartFixedHeight = 190;

QRect screenArea(const QWidget *w)
{
    const QScreen *screen = w->screen();
    return screen ? screen->availableVirtualGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    guard([&] {
        // A window getting lower first pulls the splitter up, so the tabs keep room.
        const int pos = splitterPosForNewHeight(SplitterPos, event->size().height(), TeThemeGroupBox1->height());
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
void TMainForm::splitterMoved(int top)
{
    applyLayout(placeAroundSplitter(layoutInput(), top));
}

void TMainForm::reportMissingDatabase(const QString &fileName)
{
    prompter().error(tr("Can't find Database ") + fileName + QStringLiteral("\n")
                     + tr("Enter Path in Settings or INI file"));
}

void TMainForm::reportReadOnlyDatabases()
{
    QStringList files;
    TDataModule1 &dm = *DataModule1;
    for (const SqlConnection *c : {&dm.ADOConnection1, &dm.Settings, &dm.LibraryConnection, &dm.GageConnection})
        if (c->isReadOnly())
            files << QDir::toNativeSeparators(c->fileName());
    readOnlyLabel_->setVisible(!files.isEmpty());
    readOnlyLabel_->setToolTip(files.join(QLatin1Char('\n')));
    if (!files.isEmpty())
        prompter().warning(tr("These database files are read-only; changes to them cannot be stored:\n")
                           + files.join(QLatin1Char('\n')));
}

void TMainForm::watchOperationList()
{
    DatasetModel *model = Grid1->datasetModel();
    auto count = guarded([this] { updateOperationCount(); });
    connect(model, &QAbstractItemModel::modelReset, this, count);
    connect(model, &QAbstractItemModel::rowsInserted, this, count);
    connect(model, &QAbstractItemModel::rowsRemoved, this, count);
    connect(model, &DatasetModel::currentRowChanged, this, guarded([this] { updateCurrentOperation(); }));
    // A new operation is counted once it is stored: storing it only changes its row.
    auto inserting = std::make_shared<bool>(false);
    connect(model, &QAbstractItemModel::dataChanged, this, guarded([this, inserting] {
                const bool now = DataModule1->ProgQuery.state() == DatasetState::Insert;
                if (now != *inserting) {
                    *inserting = now;
                    updateOperationCount();
                } else {
                    updateCurrentOperation();
                }
            }));
}

void TMainForm::updateOperationCount()
{
    const Dataset &list = DataModule1->ProgQuery;
    // The unsaved new row is not in the table yet: it would make "40 of 39".
    const int rows = list.isOpen() ? list.recordCount() - (list.state() == DatasetState::Insert ? 1 : 0) : 0;
    int all = rows;
    // A filtered list says of how many; the count is cheap on the indexed table.
    if (DataModule1->ADOConnection1.isOpen()) {
        try {
            all = DataModule1->ADOConnection1.scalar(QStringLiteral("select count(*) from programs")).toInt();
        } catch (const std::exception &) {
            all = rows; // a workspace without the table: the list is all there is
        }
    }
    rowCountLabel_->setText(rows == all ? tr("%1 operations").arg(rows) : tr("%1 of %2 operations").arg(rows).arg(all));
    updateCurrentOperation();
}

void TMainForm::updateCurrentOperation()
{
    const Dataset &list = DataModule1->ProgQuery;
    QStringList parts;
    if (list.isOpen() && !list.isEmpty()) {
        const QStringList fields = list.fieldNames();
        for (const char *name : {"P_PART_NUMBER", "P_OPERATION", "T_MACHINE"}) {
            const QString field = QString::fromLatin1(name);
            if (fields.contains(field, Qt::CaseInsensitive) && !list.text(field).isEmpty())
                parts << list.text(field);
        }
    }
    operationLabel_->setText(parts.join(QStringLiteral("  \u00b7  ")));
}

void TMainForm::bindGrids()
{
    TDataModule1 *dm = DataModule1;
    Grid1->setDataSource(&dm->ProgDataSource);
    DataSource *tabs[7] = {&dm->ProcessDataSource,    &dm->ControlDataSource, &dm->SetupDataSource,
                           &dm->InspectionDataSource, &dm->ToolDataSource,    &dm->FixtureDataSource,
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
    watchOperationList();
    // The user starts in the operation list, not on the first tool bar button.
    Grid1->setFocus();

    // 1. Options. The height applies at once; the rest waits for the databases.
    ShowStartupStep(tr("Reading INI File"));
    ProgramFolder = programFolder();
    const ConfigFile ini(ProgramFolder + QStringLiteral("tarnel.ini"));
    namespace K = Config::Key;
    namespace D = Config::Default;
    const QString &S = Config::Section;
    // A file that exists but cannot be read gives the defaults: say so once, and
    // leave the file alone at shutdown.
    if (const std::optional<QString> problem = ini.readProblem()) {
        configUnreadable_ = true;
        prompter().message(*problem + tr(" The defaults are used and the file is not changed."));
    }
    const QRect screen = screenArea(this);
    StoredGeometry stored;
    stored.left = ini.readInteger(S, K::Left, D::Left);
    stored.top = ini.readInteger(S, K::Top, D::Top);
    stored.height = ini.readInteger(S, K::Height, D::Height);
    // Only a file that never held a size is a first start; a spoilt or unreadable one
    // gives the defaults.
    if (configUnreadable_ || !ini.readString(S, K::Width, QString()).isEmpty()
        || !ini.readString(S, K::Height, QString()).isEmpty())
        stored.width = ini.readInteger(S, K::Width, D::Width);
    stored.maximized = ini.readBool(S, K::Maximized, false);
    const WindowPlacement placement =
        placeMainWindow(stored, screen, QSize(MainFormDesignedWidth, MainFormDesignedHeight), minimumSize());
    LastHeight = placement.rect.height();
    // The first start shows its useful size at once, even without a database.
    resize(stored.width ? width() : placement.rect.width(), LastHeight);
    if (!stored.width)
        move(placement.rect.topLeft());
    int redBar = ini.readInteger(S, K::RedBar, D::RedBar);
    // At the first start the operation list gets nearly half of the room, not five rows.
    if (!stored.width && ini.readString(S, K::RedBar, QString()).isEmpty())
        redBar = FirstStartListTop + (placement.rect.height() - FirstStartFixedHeight) * 45 / 100;
    DatabasePath = ini.readString(S, K::DatabasePath, D::DatabasePath);
    ReportPath = ini.readString(S, K::ReportPath, D::ReportPath);
    UseGageControl = ini.readBool(S, K::UseGageControl, D::UseGageControl);
    GageControlDatabase = ini.readString(S, K::GageControlDatabase, D::GageControlDatabase);
    ThemeIndex = ini.readInteger(S, K::Theme, D::Theme);
    ThemeColor = ini.readInteger(S, K::Color, D::Color);
    ThemeBrightness = ini.readInteger(S, K::Brightness, D::Brightness);
    PrintComposite = ini.readBool(S, K::PrintComposite, D::PrintComposite);
    MarkLibraryChanges = ini.readBool(S, K::MarkLibraryChanges, D::MarkLibraryChanges);
    HighlightLine = ini.readBool(S, K::HighlightLine, D::HighlightLine);
    EditAlways = ini.readBool(S, K::EditAlways, D::EditAlways);
    SortField = ini.readString(S, K::SortField, D::SortField);
    const int tab = ini.readInteger(S, K::Tab, D::Tab);
    applyTheme(ThemeIndex, ThemeColor, ThemeBrightness);
    if (tab >= 0 && tab < MainPageControl->count())
        MainPageControl->setCurrentIndex(tab);

    // 2-6. The plan database; without it nothing else is opened.
    ShowStartupStep(tr("Main Database"));
    if (DatabasePath.isEmpty())
        DatabasePath = ProgramFolder;
    folderLabel_->setText(QDir::toNativeSeparators(DatabasePath));
    folderLabel_->setToolTip(folderLabel_->text());
    // Plain concatenation: a folder without its final separator names another file.
    const QString planFile = DatabasePath + QStringLiteral("Verodan.mdb");
    if (!QFileInfo(planFile).isFile()) {
        reportMissingDatabase(planFile);
        return;
    }
    dm.ADOConnection1.open(planFile);

    ShowStartupStep(tr("Activate Tables"));
    for (Dataset *d : {&dm.ProgQuery, &dm.ToolTable, &dm.FixtureTable, &dm.GageTable, &dm.ProcessTable,
                       &dm.ControlTable, &dm.SetupTable, &dm.InspectionTable})
        d->open();

    ShowStartupStep(tr("Activate Router Table"));
    for (Dataset *d : {&dm.RouterQuery, &dm.RouterOpLinkTable, &dm.RouterItemsQuery, &dm.ReportMachineTable})
        d->open();

    dm.setKeyOnlyUpdates();

    // 7. The settings database; without it only the settings tables stay closed.
    ShowStartupStep(tr("Settings Database"));
    const QString settingsFile = DatabasePath + QStringLiteral("settings.mdb");
    if (QFileInfo(settingsFile).isFile()) {
        ShowStartupStep(tr("Activate Settings Tables"));
        dm.Settings.open(settingsFile);
        for (Dataset *d : {&dm.SettingsProgramTable, &dm.SettingsGrid2Table, &dm.SettingsPicklistTable,
                           &dm.SettingsToolLibraryGridTable})
            d->open();
        ShowStartupStep(tr("Activate Settings Tables"));
        const std::initializer_list<Dataset *> itemLayouts = {
            &dm.SettingsGrid5Table,  &dm.SettingsGrid6Table,  &dm.SettingsGrid11Table, &dm.SettingsGrid12Table,
            &dm.SettingsGrid14Table, &dm.SettingsGrid15Table, &dm.SettingsGrid16Table, &dm.SettingsGrid17Table};
        for (Dataset *d : itemLayouts)
            d->open();
        ShowStartupStep(tr("Activate Library Tables"));
        const std::initializer_list<Dataset *> libraryLayouts = {
            &dm.SettingsFixtureLibraryTable,    &dm.SettingsGageLibraryTable,    &dm.SettingsProcessLibraryTable,
            &dm.SettingsInspectionLibraryTable, &dm.SettingsControlLibraryTable, &dm.SettingsSetupLibraryTable};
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
    ShowStartupStep(tr("Library Database"));
    const QString libraryFile = DatabasePath + QStringLiteral("ProcessLibrary.mdb");
    if (!QFileInfo(libraryFile).isFile()) {
        reportMissingDatabase(libraryFile);
        Flags::LibraryMissing = true;
        reportReadOnlyDatabases();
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
        ShowStartupStep(tr("Gage Database"));
        if (GageControlDatabase.isEmpty()) {
            prompter().message(tr("Is set for using Gage Control but no database set"));
        } else {
            dm.GageQuery.close();
            dm.GageConnection.close();
            dm.GageConnection.open(GageControlDatabase);
            dm.GageQuery.setConnection(&dm.GageConnection);
            dm.GageQuery.setSql(QStringLiteral("select * from gagemaster"));
            dm.GageQuery.open();
        }
    }

    reportReadOnlyDatabases();

    // 10. Splitter and geometry.
    SplitterPos = redBar;
    resize(placement.rect.size());
    move(placement.rect.topLeft());
    if (placement.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);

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
    // Without a remembered field the part number is chosen, so that a typed filter
    // value applies at once.
    const int remembered = SortField.isEmpty() ? -1 : indexOfText(PartSortCombo, SortField);
    PartSortCombo->setCurrentIndex(remembered >= 0 ? remembered
                                                   : indexOfText(PartSortCombo, QStringLiteral("P_PART_NUMBER")));

    QStringList toolFields = DataModule1->ToolTable.fieldNames();
    toolFields << QString();
    fillSorted(ToolSortCombo, toolFields);
    ToolSortCombo->setCurrentIndex(indexOfText(ToolSortCombo, QString()));
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Clients of the automation interface still hold objects: the user decides.
    bool allowed = true;
    guard([&] { allowed = automationAllowsClose(); });
    if (!allowed) {
        event->ignore();
        return;
    }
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
        for (Dataset *d :
             {&dm.ProcessTable, &dm.ControlTable, &dm.SetupTable, &dm.InspectionTable, &dm.ToolTable, &dm.FixtureTable,
              &dm.GageTable, &dm.ProgQuery, &dm.RouterQuery, &dm.RouterItemsQuery, &dm.ToolQuery, &dm.FixtureQuery,
              &dm.GageQuery, &dm.ProcessQuery, &dm.InspectionQuery, &dm.ControlQuery, &dm.SetupQuery}) {
            if (d->isOpen() && d->isEditing())
                guard([d] { d->checkBrowseMode(); });
        }
        dm.DataChanged = false;
    }

    const ConfigFile ini(ProgramFolder.isEmpty() ? configFileName() : ProgramFolder + QStringLiteral("tarnel.ini"));
    if (configUnreadable_ && ini.readProblem())
        return; // said at start-up
    // One write: a failure leaves the whole file as it was.
    namespace K = Config::Key;
    // A maximised window keeps its normal size for the next time it is restored.
    const bool maximized = isMaximized();
    const QRect normal = maximized ? normalGeometry() : QRect(pos(), size());
    QList<std::pair<QString, QString>> values = {
        {K::Left, QString::number(normal.x())},        {K::Top, QString::number(normal.y())},
        {K::Height, QString::number(normal.height())}, {K::Width, QString::number(normal.width())},
        {K::RedBar, QString::number(Splitter1->y())},  {K::SortField, PartSortCombo->currentText()}};
    // A file whose window was never maximised stays as older versions wrote it.
    if (maximized || !ini.readString(Config::Section, K::Maximized, QString()).isEmpty())
        values.append({K::Maximized, maximized ? QStringLiteral("1") : QStringLiteral("0")});
    ini.writeStrings(Config::Section, values);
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

void TMainForm::itemTabChanged()
{
    if (!Flags::StartupComplete)
        return;
    if (!ToolLibrary || !FixtureLibrary || !GageLibrary || !ProcessLibrary || !inspectionLibrary || !ControlLibrary
        || !SetupLibrary)
        return;
    const QString caption = ActiveTabCaption();
    const int tab = ItemTabs::matchingTab(caption, ItemTabs::currentNames());
    if (tab > 0) {
        // In tab order, as ItemTabs numbers them.
        TLibraryWindow *const libraries[ItemTabs::Count] = {
            ProcessLibrary, ControlLibrary, SetupLibrary, inspectionLibrary, ToolLibrary, FixtureLibrary, GageLibrary};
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
    LibraryButton->setToolTip(caption + tr(" Library"));
}

// The commands of the table in mainformcontrols.cpp, each reached through a guarded
// connection. Printing, reports, help, libraries and router come with later work.
void TMainForm::openSettings()
{
    if (Settings)
        Settings->exec();
}
void TMainForm::printReport()
{
    PrintReportCommand(Grid1);
}
void TMainForm::previewReport()
{
    PreviewReportCommand();
}
void TMainForm::setUpPrinter()
{
    SetPrinterCommand(this);
}
void TMainForm::editReport()
{
    EditReportCommand(this);
}
void TMainForm::exitProgram()
{
    close();
}
void TMainForm::addOperation()
{
    ItemCommands::AddOperation(*DataModule1);
}
void TMainForm::duplicateOperation()
{
    if (CopyProgram)
        CopyProgram->showForOperation();
}
void TMainForm::DeleteOperation()
{
    DeleteOperation(CommandOriginator::User);
}
void TMainForm::deleteItem()
{
    if (Dataset *items = committedItemDataset())
        ItemCommands::DeleteItem(*items, ItemClipboard);
}
void TMainForm::insertItem()
{
    ItemCommands::InsertItem(*DataModule1);
}
void TMainForm::cutItem()
{
    if (Dataset *items = committedItemDataset())
        ItemCommands::CutItem(*items, ItemClipboard, ActiveTabCaption(), prompter());
}
void TMainForm::copyItem()
{
    if (Dataset *items = committedItemDataset())
        ItemCommands::CopyItem(*items, ItemClipboard);
}
void TMainForm::pasteItem()
{
    if (Dataset *items = ActiveItemDataset())
        ItemCommands::PasteItem(*items, ItemClipboard, DataModule1->ProgQuery);
}
void TMainForm::moveItemUp()
{
    Dataset *items = ActiveItemDataset();
    if (items && items->isOpen() && ActiveTabSortsByNumber())
        ItemCommands::MoveItemUp(*items);
}
void TMainForm::moveItemDown()
{
    Dataset *items = ActiveItemDataset();
    if (items && items->isOpen() && ActiveTabSortsByNumber())
        ItemCommands::MoveItemDown(*items);
}
void TMainForm::renumberTools()
{
    if (Dataset *items = ActiveItemDataset())
        ItemCommands::RenumberTools(*items);
}
void TMainForm::refreshTabGrid()
{
    Dataset *items = ActiveItemDataset();
    if (items && items->isOpen())
        items->refresh();
}
void TMainForm::openLibrary()
{
    ShowActiveLibraryWindow();
}
void TMainForm::openLibraryItem()
{
    JumpToLibraryItem();
}
void TMainForm::exportTools()
{
    ExportOperationTools(itemGrid(5));
}
void TMainForm::openRouter()
{
    if (!Router)
        return;
    Router->show();
    Router->raise();
    Router->activateWindow();
}
void TMainForm::showHelp()
{
    openHelpFile(QStringLiteral("user-guide.html"), tr("The user guide"));
}
void TMainForm::showReportHelp()
{
    ReportHelpCommand();
}
void TMainForm::showAbout()
{
    if (AboutBox)
        AboutBox->exec();
}

void TMainForm::runStoredQuery()
{
    StoredQueryRun::mainWindow(
        DataModule1->ProgQuery, DataModule1->DropdownSQLTable, SQLComboBox->currentText(),
        {PartFilterEdit->text(), ToolFilterEdit->text(), PartSortCombo->currentText(), ToolSortCombo->currentText()});
}
void TMainForm::sortOperationsByTitle(int column)
{
    TitleSortField = Grid1->datasetModel()->fieldName(column);
    FilterOperations();
}

void TMainForm::FilterOperations()
{
    // A value with no field to look in lists everything: the user is told why.
    if (TitleSortField.isEmpty() && PartSortCombo->currentText().isEmpty() && !PartFilterEdit->text().isEmpty())
        prompter().message(tr("No field is chosen in the Sort list: the filter value is not used."));
    const OperationList::Inputs in{PartSortCombo->currentText(), PartFilterEdit->text(), TitleSortField,
                                   ToolSortCombo->currentText(), ToolFilterEdit->text()};
    // Cleared before the list opens: a title the database rejects must not stay to
    // spoil every later rebuild.
    TitleSortField.clear();
    OperationList::reopen(DataModule1->ProgQuery, OperationList::filterStatement(in, ActiveItemTableName()));
}

void TMainForm::showOperation(qint64 key)
{
    Dataset &operations = DataModule1->ProgQuery;
    if (operations.isOpen() && operations.locate(QStringLiteral("P_ID"), key))
        return;
    OperationList::reopen(operations, QStringLiteral("select * from programs where p_id=") + QString::number(key));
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
void TMainForm::gridDoubleClicked(DBGrid *grid)
{
    if (grid != TabGrids[2])
        GridCellDoubleClick(grid);
}
void TMainForm::gridRightButtonReleased(DBGrid *grid)
{
    if (grid != TabGrids[2])
        GridCellRightButton(grid);
}

void TMainForm::BuildGridColumns(int number)
{
    const MainGridInfo *info = mainGridInfo(number);
    if (!info)
        return;
    ShowStartupStep(tr(info->stepCaption));
    DBGrid *grid = gridByNumber(number);
    grid->clearColumns();
    grid->setColumns(buildMainGridColumns(*DataModule1, number));
}

void TMainForm::ApplyPicklists()
{
    ShowStartupStep(tr("Set Picklists"));
    for (DBGrid *grid : grids()) {
        QVector<GridColumn> columns = grid->columns();
        clearPicklists(columns);
        grid->setColumns(columns);
    }
    for (int number = 1; number <= 8; ++number) {
        ShowStartupStep(tr(mainGridInfo(number)->picklistCaption));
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

DBGrid *TMainForm::itemGrid(int tab) const
{
    return tab >= 1 && tab <= int(TabGrids.size()) ? TabGrids[size_t(tab - 1)] : nullptr;
}

QAction *TMainForm::addUserMenuEntry(const QString &caption)
{
    UserMenu->menuAction()->setVisible(true);
    return UserMenu->addAction(caption);
}

QString TMainForm::currentItemTabCaption() const
{
    return MainPageControl->tabText(MainPageControl->currentIndex());
}

void TMainForm::setItemTabCaption(int tab, const QString &caption)
{
    if (tab >= 1 && tab <= MainPageControl->count())
        MainPageControl->setTabText(tab - 1, caption);
}
