/*
 * Sets up the shared data module. The constructor binds each dataset to the plan, library or
 * settings connection and gives it a table or a query text. Item lists also get a sort order and a
 * master link to ProgQuery, so moving to another program re-reads them. Every dataset and data
 * source is then indexed by its lower-cased name, so names coming from outside the code can be
 * resolved. The last step, wireEvents, installs the hooks, after all datasets are configured. The
 * ToolTable hooks hand the current S_NUMBER from beforeInsert to onNewRecord through
 * ItemInsertBase.
 */
#include "data/datamodule.h"

// Starts out null and is not set here. The destructor clears it only when it still points at the
// module being destroyed, so the global is never left pointing at a dead module.
TDataModule1 *DataModule1 = nullptr;

namespace {
// Shared sort order of the seven item tables; setIndexFieldNames splits it at the semicolon.
// Within one program S_ID is constant, because the master link filters on it, so S_NUMBER decides
// the order the rows show in.
const char *const kItemOrder = "S_ID;S_NUMBER";
}

TDataModule1::TDataModule1()
{
    // ProgQuery has no master of its own. It is the master of the item tables and of
    // ReportMachineTable, so its current row decides what they show.
    ProgQuery.setConnection(&ADOConnection1);
    ProgQuery.setSql(QStringLiteral("select * from programs\norder by P_PART_NUMBER"));

    // Pairs a dataset with one string. Depending on the list, the string is a table name, a
    // library query text or a settings layout table name.
    struct Item {
        Dataset *ds;
        const char *table;
    };
    const Item items[] = {{&ToolTable, "Tools"},           {&FixtureTable, "Fixtures"}, {&GageTable, "Gages"},
                          {&ProcessTable, "Process"},      {&ControlTable, "Control"},  {&SetupTable, "Setup"},
                          {&InspectionTable, "Inspection"}};
    // setMaster makes effectiveSql add "where S_ID=?" and bind the current program's P_ID. Each
    // item table therefore holds only the rows of that program and is read again when the program
    // changes.
    for (const Item &i : items) {
        i.ds->setConnection(&ADOConnection1);
        i.ds->setTableName(QString::fromLatin1(i.table));
        i.ds->setIndexFieldNames(QString::fromLatin1(kItemOrder));
        i.ds->setMaster(&ProgQuery, QStringLiteral("P_ID"), QStringLiteral("S_ID"));
    }

    // A second set of datasets on the same seven tables, with no order and no master. They read
    // every row of their table, whichever program is current.
    const Item updates[] = {{&TarnelUpdateTable, "Tools"},
                            {&FixtureListUpdateTable, "Fixtures"},
                            {&GageListUpdateTable, "Gages"},
                            {&ProcessListUpdateTable, "Process"},
                            {&InspectionListUpdateTable, "Inspection"},
                            {&ControlListUpdateTable, "Control"},
                            {&SetupListUpdateTable, "Setup"}};
    for (const Item &i : updates) {
        i.ds->setConnection(&ADOConnection1);
        i.ds->setTableName(QString::fromLatin1(i.table));
    }

    // MachineTable lists all machines. ReportMachineTable keeps only the machine named by the
    // current program's T_MACHINE and follows it as ProgQuery moves.
    MachineTable.setConnection(&ADOConnection1);
    MachineTable.setTableName(QStringLiteral("Machines"));
    ReportMachineTable.setConnection(&ADOConnection1);
    ReportMachineTable.setTableName(QStringLiteral("Machines"));
    ReportMachineTable.setIndexFieldNames(QStringLiteral("T_MACHINE"));
    ReportMachineTable.setMaster(&ProgQuery, QStringLiteral("T_MACHINE"), QStringLiteral("T_MACHINE"));

    RouterQuery.setConnection(&ADOConnection1);
    RouterQuery.setSql(QStringLiteral("select * from routerheading"));
    RouterItemsQuery.setConnection(&ADOConnection1);
    RouterItemsQuery.setSql(QStringLiteral("SELECT * FROM Programs WHERE programs.P_ID=1"));
    RouterOpLinkTable.setConnection(&ADOConnection1);
    RouterOpLinkTable.setTableName(QStringLiteral("RouterOpLink"));
    RouterOpLinkTable.setIndexFieldNames(QStringLiteral("SeqOrder"));

    // Library queries run on LibraryConnection, and here the item's string is the whole SQL text.
    // setSql clears any table name, so these datasets read through translateSql rather than
    // building a select from a table.
    const Item library[] = {{&ToolQuery, "select * from librarytools"},
                            {&FixtureQuery, "select * from libraryfixtures where s_counter=1"},
                            {&GageQuery, "select * from librarygages where s_counter=1"},
                            {&ProcessQuery, "select * from libraryprocess"},
                            {&InspectionQuery, "select * from libraryinspection"},
                            {&ControlQuery, "select * from librarycontrol"},
                            {&SetupQuery, "select * from librarysetup where s_counter=1"}};
    for (const Item &i : library) {
        i.ds->setConnection(&LibraryConnection);
        i.ds->setSql(QString::fromLatin1(i.table));
    }

    // Grid layout tables in the settings database, each ordered by its "order" column.
    // effectiveSql quotes index field names with quoteIdent, so the reserved word works as a
    // column name.
    const Item layouts[] = {{&SettingsProgramTable, "grid1"},
                            {&SettingsGrid2Table, "grid2"},
                            {&SettingsGrid5Table, "FixtureGrid"},
                            {&SettingsGrid6Table, "GagesGrid"},
                            {&SettingsGrid11Table, "ProcessGrid"},
                            {&SettingsGrid12Table, "InspectionGrid"},
                            {&SettingsGrid16Table, "ControlGrid"},
                            {&SettingsGrid17Table, "SetupGrid"},
                            {&SettingsGrid14Table, "RouterGrid"},
                            {&SettingsGrid15Table, "RouterItemsGrid"},
                            {&SettingsToolLibraryGridTable, "ToolLibraryGrid"},
                            {&SettingsFixtureLibraryTable, "FixtureLibraryGrid"},
                            {&SettingsGageLibraryTable, "GageLibraryGrid"},
                            {&SettingsProcessLibraryTable, "ProcessLibraryGrid"},
                            {&SettingsInspectionLibraryTable, "InspectionLibraryGrid"},
                            {&SettingsControlLibraryTable, "ControlLibraryGrid"},
                            {&SettingsSetupLibraryTable, "SetupLibraryGrid"}};
    for (const Item &i : layouts) {
        i.ds->setConnection(&Settings);
        i.ds->setTableName(QString::fromLatin1(i.table));
        i.ds->setIndexFieldNames(QStringLiteral("order"));
    }
    SettingsPicklistTable.setConnection(&Settings);
    SettingsPicklistTable.setTableName(QStringLiteral("picklist"));
    SettingsPicklistTable.setIndexFieldNames(QStringLiteral("fieldname"));
    ReportsTable.setConnection(&Settings);
    ReportsTable.setTableName(QStringLiteral("Reports"));
    DropdownSQLTable.setConnection(&Settings);
    DropdownSQLTable.setTableName(QStringLiteral("SQLTable"));

    // Every dataset has to appear in this list to be found by dataset(name). One left out still
    // works through its member, but a name coming from outside will not find it.
    Dataset *all[] = {&ProgQuery,
                      &ToolTable,
                      &FixtureTable,
                      &GageTable,
                      &ProcessTable,
                      &ControlTable,
                      &SetupTable,
                      &InspectionTable,
                      &TarnelUpdateTable,
                      &FixtureListUpdateTable,
                      &GageListUpdateTable,
                      &ProcessListUpdateTable,
                      &InspectionListUpdateTable,
                      &ControlListUpdateTable,
                      &SetupListUpdateTable,
                      &MachineTable,
                      &ReportMachineTable,
                      &RouterQuery,
                      &RouterItemsQuery,
                      &RouterOpLinkTable,
                      &ToolQuery,
                      &FixtureQuery,
                      &GageQuery,
                      &ProcessQuery,
                      &InspectionQuery,
                      &ControlQuery,
                      &SetupQuery,
                      &SettingsProgramTable,
                      &SettingsGrid2Table,
                      &SettingsGrid5Table,
                      &SettingsGrid6Table,
                      &SettingsGrid11Table,
                      &SettingsGrid12Table,
                      &SettingsGrid16Table,
                      &SettingsGrid17Table,
                      &SettingsGrid14Table,
                      &SettingsGrid15Table,
                      &SettingsToolLibraryGridTable,
                      &SettingsFixtureLibraryTable,
                      &SettingsGageLibraryTable,
                      &SettingsProcessLibraryTable,
                      &SettingsInspectionLibraryTable,
                      &SettingsControlLibraryTable,
                      &SettingsSetupLibraryTable,
                      &SettingsPicklistTable,
                      &ReportsTable,
                      &DropdownSQLTable};
    // Keys are lower-cased here and dataset() lowers its argument too, so lookups ignore case. If
    // two datasets had the same name, the later one in the list would replace the earlier.
    for (Dataset *d : all)
        byName_[d->name().toLower()] = d;

    DataSource *sources[] = {&ProgDataSource,
                             &ToolDataSource,
                             &FixtureDataSource,
                             &GageDataSource,
                             &ProcessDataSource,
                             &ControlDataSource,
                             &SetupDataSource,
                             &InspectionDataSource,
                             &RouterDataSource,
                             &RouterItemsDataSource,
                             &__MachineDataSource,
                             &ReportMachineDataSource,
                             &ToolQueryDataSource,
                             &FixtureQueryDataSource,
                             &GageQueryDataSource,
                             &ProcessQueryDataSource,
                             &InspectionQueryDataSource,
                             &ControlQueryDataSource,
                             &SetupQueryDataSource};
    // The map serves name lookups, and sources_ keeps the declared order for dataSources(). Both
    // hold the same pointers.
    for (DataSource *s : sources) {
        sourcesByName_[s->name.toLower()] = s;
        sources_.push_back(s);
    }

    wireEvents();
}

TDataModule1::~TDataModule1()
{
    // Clears the global only when it refers to this instance, so destroying another instance
    // leaves the live module reachable.
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

void TDataModule1::wireEvents()
{
    // Runs before beginInsert clears the buffer, so the current row can still be read. It records
    // that row's S_NUMBER, or 0 when the list is empty or the number is null, for onNewRecord to
    // use.
    ToolTable.beforeInsert = [this](Dataset &d) {
        ItemInsertBase =
            (d.isEmpty() || d.isNull(QStringLiteral("S_NUMBER"))) ? 0.0 : d.asFloat(QStringLiteral("S_NUMBER"));
    };
    // Gives the new row a number halfway past the current one. With a current S_NUMBER of 3 the
    // new row gets 3.5, and once posted, placeInOrder moves it between 3 and 4. It runs while
    // beginInsert is initializing, so this value alone does not mark the row modified, and an
    // untouched new row is still dropped.
    ToolTable.onNewRecord = [this](Dataset &d) { d.setValue(QStringLiteral("S_NUMBER"), ItemInsertBase + 0.5); };
    // afterEdit fires only when edit() switches a stored row to Edit. Inserts and values written
    // while the row is already editing do not set DataChanged.
    ToolTable.afterEdit = [this](Dataset &) { DataChanged = true; };
    // RefreshRouterItems stays empty until the router window installs it, so it is checked on
    // every scroll.
    RouterQuery.afterScroll = [this](Dataset &) {
        if (RefreshRouterItems)
            RefreshRouterItems();
    };
}

// Case-insensitive because names are stored lower-cased. Returns nullptr for a name that is not
// registered.
Dataset *TDataModule1::dataset(const QString &name) const
{
    auto it = byName_.find(name.toLower());
    return it == byName_.end() ? nullptr : it->second;
}

// The same lookup over data sources, keyed by their lower-cased name field.
DataSource *TDataModule1::dataSource(const QString &name) const
{
    auto it = sourcesByName_.find(name.toLower());
    return it == sourcesByName_.end() ? nullptr : it->second;
}

std::array<Dataset *, 7> TDataModule1::itemTables()
{
    // Tab order differs from the order the constructor configures the tables in, so index i here
    // is not the i-th entry of the constructor's items list.
    return {&ProcessTable, &ControlTable, &SetupTable, &InspectionTable, &ToolTable, &FixtureTable, &GageTable};
}

void TDataModule1::setKeyOnlyUpdates()
{
    // Only the plan datasets are switched. Library and settings datasets keep their default update
    // mode.
    Dataset *plan[] = {&ProgQuery,    &ToolTable,  &FixtureTable,    &GageTable,   &ProcessTable,
                       &ControlTable, &SetupTable, &InspectionTable, &RouterQuery, &RouterItemsQuery};
    for (Dataset *d : plan)
        d->setKeyOnlyUpdates(true);
}
