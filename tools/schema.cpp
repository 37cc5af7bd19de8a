/*
 * Holds the whole schema as static data and turns it into SQL. Each item kind's data columns are
 * joined after the five item key columns to form its plan table, and after s_counter and t_machine
 * to form its library table, so both tables share the same data column names in the same order.
 * buildTables runs once, on the first call to tables(), and its push order becomes the creation
 * order within each file. The lookups findTable, tablesOf, indexesOf and itemDataColumns all
 * search that one vector. createTableSql and createIndexSql emit quoted CREATE statements, taking
 * each column's type text from declaredType.
 */
#include "tools/schema.h"

namespace verodan::schema {

namespace {

using C = ColumnType;

// Columns shared by the item tables and the library tables of one kind. Item rows
// and library rows are matched by these names when library rows are transferred
// into an operation and when library changes are pushed into linked items.
// Drop-down lists are keyed by field name alone, so columns that want different
// lists get different names (T_TOOL_TYPE, T_FIXTURE_TYPE ... rather than T_TYPE).
const std::vector<ColumnDef> toolData = {
    {"T_NUMBER", C::Text, "Tool", 45},
    {"T_DESCRIPTION", C::Text, "Description", 200},
    {"T_TOOL_TYPE", C::Text, "Type", 90},
    {"T_DIAMETER", C::Real, "Dia", 55},
    {"T_CORNER_RADIUS", C::Real, "Radius", 50},
    {"T_LENGTH", C::Real, "Length", 55},
    {"T_FLUTES", C::Integer, "Flutes", 45},
    {"T_HOLDER", C::Text, "Holder", 90},
    {"T_STANDOUT", C::Real, "Stand-out", 60},
    {"T_SPEED", C::Integer, "RPM", 55},
    {"T_FEED", C::Real, "Feed", 55},
    {"T_LIFE", C::Integer, "Life (min)", 60},
    {"T_NUM_REQ", C::Integer, "Qty", 40},
    {"T_VENDOR", C::Text, "Vendor", 90},
    {"T_CATALOG_NO", C::Text, "Catalog No.", 90},
    {"T_MEMO", C::Memo, "Notes", 60},
    {"T_PICTURE", C::Text, "Picture", 90},
    {"T_HYPERLINK", C::Text, "Document", 90},
};

// T_DESCRIPTION, T_NUM_REQ, T_MEMO, T_PICTURE and T_HYPERLINK have the same names and types here
// as in the tool list. Because drop-down lists are keyed by field name alone, one list for any of
// them would serve every kind that carries it.
const std::vector<ColumnDef> fixtureData = {
    {"T_FIXTURE_NO", C::Text, "Fixture", 70},
    {"T_DESCRIPTION", C::Text, "Description", 200},
    {"T_FIXTURE_TYPE", C::Text, "Type", 90},
    {"T_LOCATION", C::Text, "Location", 80},
    {"T_CLAMP_TORQUE", C::Real, "Torque (Nm)", 70},
    {"T_NUM_REQ", C::Integer, "Qty", 40},
    {"T_MEMO", C::Memo, "Notes", 60},
    {"T_PICTURE", C::Text, "Picture", 90},
    {"T_HYPERLINK", C::Text, "Document", 90},
};

// The gagemaster table reuses this whole list after Gage_ID and t_machine. Transfer from the
// gage-control database therefore finds these same names in it. T_CAL_DUE is declared DATETIME.
const std::vector<ColumnDef> gageData = {
    {"T_GAGE_NO", C::Text, "Gage", 70},          {"T_DESCRIPTION", C::Text, "Description", 200},
    {"T_GAGE_TYPE", C::Text, "Type", 90},        {"T_RANGE", C::Text, "Range", 80},
    {"T_RESOLUTION", C::Real, "Resolution", 65}, {"T_CAL_DUE", C::DateTime, "Calibration Due", 110},
    {"T_NUM_REQ", C::Integer, "Qty", 40},        {"T_MEMO", C::Memo, "Notes", 60},
    {"T_PICTURE", C::Text, "Picture", 90},       {"T_HYPERLINK", C::Text, "Document", 90},
};

// T_SPEED and T_FEED repeat the tool list's names and types, so a drop-down list on either field
// applies to both kinds.
const std::vector<ColumnDef> processData = {
    {"T_DESCRIPTION", C::Text, "Description", 250},
    {"T_TOOL_NO", C::Text, "Tool", 45},
    {"T_SPEED", C::Integer, "RPM", 55},
    {"T_FEED", C::Real, "Feed", 55},
    {"T_DEPTH", C::Real, "Depth", 50},
    {"T_COOLANT", C::Text, "Coolant", 70},
    {"T_TIME", C::Real, "Time (min)", 65},
    {"T_MEMO", C::Memo, "Notes", 60},
    {"T_PICTURE", C::Text, "Picture", 90},
    {"T_HYPERLINK", C::Text, "Document", 90},
};

// T_CRITICAL is declared BOOLEAN. Its drop-down list is True/False, and library button 601 filters
// on it. T_GAGE_NO shares its name with the gage list's first data column.
const std::vector<ColumnDef> controlData = {
    {"T_CHARACTERISTIC", C::Text, "Characteristic", 170},
    {"T_NOMINAL", C::Real, "Nominal", 60},
    {"T_TOL_PLUS", C::Real, "+Tol", 50},
    {"T_TOL_MINUS", C::Real, "-Tol", 50},
    {"T_GAGE_NO", C::Text, "Gage", 70},
    {"T_FREQUENCY", C::Text, "Frequency", 90},
    {"T_CRITICAL", C::Boolean, "Critical", 50},
    {"T_MEMO", C::Memo, "Notes", 60},
    {"T_PICTURE", C::Text, "Picture", 90},
    {"T_HYPERLINK", C::Text, "Document", 90},
};

// T_FIXTURE_NO shares its name with the first data column of the fixture list.
const std::vector<ColumnDef> setupData = {
    {"T_DESCRIPTION", C::Text, "Description", 250},
    {"T_WORK_OFFSET", C::Text, "Offset", 50},
    {"T_FIXTURE_NO", C::Text, "Fixture", 70},
    {"T_TIME", C::Real, "Time (min)", 65},
    {"T_MEMO", C::Memo, "Notes", 60},
    {"T_PICTURE", C::Text, "Picture", 90},
    {"T_HYPERLINK", C::Text, "Document", 90},
};

const std::vector<ColumnDef> inspectionData = {
    {"T_DESCRIPTION", C::Text, "Detail", 250}, {"T_DIMENSION", C::Text, "Dimension", 90},
    {"T_METHOD", C::Text, "Method", 90},       {"T_FREQUENCY", C::Text, "Frequency", 90},
    {"T_RESPONSIBLE", C::Text, "By", 60},      {"T_MEMO", C::Memo, "Notes", 60},
    {"T_PICTURE", C::Text, "Picture", 90},     {"T_HYPERLINK", C::Text, "Document", 90},
};

// S_COUNTER and S_ID must be the first two columns: rows are copied by position
// after the key, and the owner is found in the second column.
const std::vector<ColumnDef> itemKeys = {
    {"S_COUNTER", C::Key, "", 0},
    {"S_ID", C::Integer, "", 0},
    {"S_NUMBER", C::Real, "No.", 40},
    {"T_LINK", C::Integer, "Link", 45},
    {"T_USE_LINK", C::Boolean, "Use Link", 55},
};

// A library row's first column is never copied into an item row, so the key must
// come first; the library carries no S_ID/S_NUMBER/T_LINK/T_USE_LINK, which
// transfer would otherwise copy over the item's link data.
const std::vector<ColumnDef> libraryKeys = {
    {"s_counter", C::Key, "ID", 45},
    {"t_machine", C::Text, "Machine", 80},
};

// Returns a new vector holding a's columns followed by b's. For example, itemKeys (5) joined with
// toolData (18) gives the 23 columns of Tools, with the keys first.
std::vector<ColumnDef> concat(const std::vector<ColumnDef> &a, const std::vector<ColumnDef> &b)
{
    std::vector<ColumnDef> r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

// Ties one kind's plan table to its library table and its data columns. Because buildTables loops
// over these entries twice, an item table and its library table can never get different data
// column lists.
struct KindData {
    const char *itemTable;
    const char *libraryTable;
    const std::vector<ColumnDef> *data;
};

// The order here (Process, Control, Setup, Inspection, Tools, Fixtures, Gages) decides the
// creation order of the item tables in the plan file and of the library tables in the library
// file.
const KindData kindData[] = {
    {"Process", "libraryprocess", &processData}, {"Control", "librarycontrol", &controlData},
    {"Setup", "librarysetup", &setupData},       {"Inspection", "libraryinspection", &inspectionData},
    {"Tools", "librarytools", &toolData},        {"Fixtures", "libraryfixtures", &fixtureData},
    {"Gages", "librarygages", &gageData},
};

// The order of the pushes is the order tablesOf returns for each file, and hence the order in
// which tables are created.
std::vector<TableDef> buildTables()
{
    std::vector<TableDef> t;
    using F = DatabaseFile;

    // P_ID must stay first as the generated key, and P_PART_NUMBER second. Positions in this table
    // are relied on elsewhere.
    t.push_back({"programs",
                 F::Plan,
                 {
                     {"P_ID", C::Key, "ID", 45},
                     {"P_PART_NUMBER", C::Text, "Part Number", 110},
                     {"P_OPERATION", C::Text, "Op", 40},
                     {"T_MACHINE", C::Text, "Machine", 90},
                     {"P_DESCRIPTION", C::Text, "Description", 200},
                     {"P_REVISION", C::Text, "Rev", 40},
                     {"P_CUSTOMER", C::Text, "Customer", 110},
                     {"P_MATERIAL", C::Text, "Material", 110},
                     {"P_PROGRAM", C::Text, "NC Program", 90},
                     {"P_CYCLE_TIME", C::Real, "Cycle (min)", 70},
                     {"P_SETUP_TIME", C::Real, "Setup (min)", 70},
                     {"P_PROGRAMMER", C::Text, "Programmer", 80},
                     {"P_DATE", C::DateTime, "Date", 120},
                     {"p_report", C::Text, "Report", 110},
                     {"P_MEMO", C::Memo, "Notes", 60},
                     {"P_PICTURE", C::Text, "Picture", 90},
                     {"P_HYPERLINK", C::Text, "Document", 90},
                 }});
    // Each item table gets the five item key columns before its data columns. itemDataColumns
    // depends on this when it skips exactly ItemKeyColumnCount columns.
    for (const KindData &k : kindData)
        t.push_back({k.itemTable, F::Plan, concat(itemKeys, *k.data)});
    // A key of its own rather than the machine name, so renaming a machine in the
    // settings editor is an ordinary update.
    t.push_back({"Machines",
                 F::Plan,
                 {
                     {"MACHINE_ID", C::Key, "ID", 40},
                     {"T_MACHINE", C::Text, "Machine", 90},
                     {"T_DESCRIPTION", C::Text, "Description", 200},
                     {"T_MACHINE_TYPE", C::Text, "Type", 90},
                     {"T_CONTROL", C::Text, "Control", 90},
                     {"T_AXES", C::Integer, "Axes", 40},
                     {"T_MAX_RPM", C::Integer, "Max RPM", 60},
                     {"T_TRAVEL_X", C::Real, "X Travel", 60},
                     {"T_TRAVEL_Y", C::Real, "Y Travel", 60},
                     {"T_TRAVEL_Z", C::Real, "Z Travel", 60},
                     {"T_LOCATION", C::Text, "Location", 80},
                     {"T_MEMO", C::Memo, "Notes", 60},
                     {"T_PICTURE", C::Text, "Picture", 90},
                 }});
    // Copying a router copies every column after router_id, so it must stay first.
    t.push_back({"routerheading",
                 F::Plan,
                 {
                     {"router_id", C::Key, "ID", 40},
                     {"routernumber", C::Text, "Router", 80},
                     {"partnumber", C::Text, "Part Number", 110},
                     {"description", C::Text, "Description", 200},
                     {"revision", C::Text, "Rev", 40},
                     {"customer", C::Text, "Customer", 110},
                     {"router_date", C::DateTime, "Date", 120},
                     {"router_memo", C::Memo, "Notes", 60},
                 }});
    // Joins routers to operations. Every column has an empty heading, so the layout code would
    // list them hidden. RouterItemsGrid adds its own visible Seq row for SeqOrder instead.
    t.push_back({"RouterOpLink",
                 F::Plan,
                 {
                     {"OpLink_ID", C::Key, "", 0},
                     {"Router_ID", C::Integer, "", 0},
                     {"P_ID", C::Integer, "", 0},
                     // The router window reckons positions in single precision.
                     {"SeqOrder", C::Single, "Seq", 40},
                 }});
    // A single untitled column p_id, with no key column of its own.
    t.push_back({"changed",
                 F::Plan,
                 {
                     {"p_id", C::Integer, "", 0},
                 }});

    // The settings editor labels layout columns by position, so this order is fixed.
    for (const LayoutDef &l : layoutTables()) {
        // Layout tables are built from layoutTables, with the same seven columns repeated for each
        // entry: seventeen settings tables. None has a heading, since they are never laid out
        // themselves.
        t.push_back({l.layoutTable,
                     F::Settings,
                     {
                         {"ID", C::Key},
                         {"show", C::Boolean},
                         {"order", C::Real},
                         {"width", C::Integer},
                         {"heading", C::Text},
                         {"field", C::Text},
                         {"read_only", C::Boolean},
                     }});
    }
    // One row per drop-down entry. fieldname names the field the list belongs to, and item is one
    // entry.
    t.push_back({"picklist",
                 F::Settings,
                 {
                     {"ID", C::Key},
                     {"fieldname", C::Text},
                     {"item", C::Text},
                 }});
    // Stored queries. "Group" is an SQL keyword, so it works only because createTableSql quotes
    // every column name.
    t.push_back({"SQLTable",
                 F::Settings,
                 {
                     {"SQL_ID", C::Key},
                     {"Group", C::Integer},
                     {"Title", C::Text},
                     {"SQLStatement", C::Memo},
                 }});
    // One row per report package. REPORTS_MEMO holds one line per entry.
    t.push_back({"Reports",
                 F::Settings,
                 {
                     {"ID", C::Key},
                     {"PACKAGE", C::Text},
                     {"REPORTS_MEMO", C::Memo},
                 }});

    // The library tables are built from the same kindData entries as the item tables, so each one
    // gets s_counter and t_machine followed by exactly the item table's data columns.
    for (const KindData &k : kindData)
        t.push_back({k.libraryTable, F::Library, concat(libraryKeys, *k.data)});

    // The gage-control database of a calibration system: Gage_ID is the link value
    // and must come first (the first column is never copied into an item row); the
    // gage columns carry the item table's names so transfer matches them.
    t.push_back({"gagemaster", F::GageControl,
                 concat(
                     {
                         {"Gage_ID", C::Key, "ID", 45},
                         {"t_machine", C::Text, "Machine", 80},
                     },
                     concat(gageData, {
                                          {"T_SERIAL_NO", C::Text, "Serial No.", 90},
                                          {"T_LOCATION", C::Text, "Location", 80},
                                          {"T_STATUS", C::Text, "Status", 70},
                                      }))});
    // The result is copied once into the static in tables(), and nothing changes it afterwards.
    return t;
}

} // namespace

// The switch covers every ColumnType enumerator. Key yields SQLite's INTEGER PRIMARY KEY form, so
// that column becomes the rowid and takes a new value when an insert leaves it out.
const char *declaredType(ColumnType type)
{
    switch (type) {
    case ColumnType::Key: return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case ColumnType::Integer: return "INTEGER";
    case ColumnType::Real: return "REAL";
    // Stored as a double all the same (REAL affinity).
    case ColumnType::Single: return "FLOAT4";
    case ColumnType::Boolean: return "BOOLEAN";
    // NOCASE is SQLite's built-in collation, and it folds only ASCII letters when comparing.
    case ColumnType::Text: return "TEXT COLLATE NOCASE";
    // "MEMO" alone would give the column numeric affinity, and SQLite would store a
    // memo such as "007" or "1.50" as a number. The second word gives it text
    // affinity; the data layer still reads the type as long text.
    case ColumnType::Memo: return "MEMO TEXT COLLATE NOCASE";
    case ColumnType::DateTime: return "DATETIME";
    case ColumnType::Blob: return "BLOB";
    }
    // Reached only for a value outside the listed enumerators.
    return "TEXT";
}

// Names follow the order of the columns vector and are read as Latin-1.
QStringList TableDef::columnNames() const
{
    QStringList names;
    for (const ColumnDef &c : columns)
        names << QString::fromLatin1(c.name);
    return names;
}

// A linear, case-insensitive search that returns the first match. For example, "t_machine" finds
// T_MACHINE in programs. The pointer refers into this TableDef's vector.
const ColumnDef *TableDef::column(const char *columnName) const
{
    const QString wanted = QString::fromLatin1(columnName);
    for (const ColumnDef &c : columns)
        if (wanted.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Seventeen entries, and grid1 and RouterItemsGrid both lay out programs. Each entry also yields
// one settings table in buildTables.
const std::vector<LayoutDef> &layoutTables()
{
    static const std::vector<LayoutDef> layouts = {
        {"grid1", "programs"},
        {"grid2", "Tools"},
        {"FixtureGrid", "Fixtures"},
        {"GagesGrid", "Gages"},
        {"ProcessGrid", "Process"},
        {"ControlGrid", "Control"},
        {"InspectionGrid", "Inspection"},
        {"SetupGrid", "Setup"},
        {"RouterGrid", "routerheading"},
        {"RouterItemsGrid", "programs"},
        {"ToolLibraryGrid", "librarytools"},
        {"FixtureLibraryGrid", "libraryfixtures"},
        {"GageLibraryGrid", "librarygages"},
        {"ProcessLibraryGrid", "libraryprocess"},
        {"ControlLibraryGrid", "librarycontrol"},
        {"InspectionLibraryGrid", "libraryinspection"},
        {"SetupLibraryGrid", "librarysetup"},
    };
    return layouts;
}

// A function-local static, built on the first call. Since it is never modified, the pointers
// handed out by findTable and tablesOf stay valid for the rest of the run.
const std::vector<TableDef> &tables()
{
    static const std::vector<TableDef> all = buildTables();
    return all;
}

// Each entry names the table it indexes, and indexesOf works out the index's file from that table.
const std::vector<IndexDef> &indexes()
{
    // What the program looks up: an operation's items in (S_ID, S_NUMBER) order,
    // linked items by T_LINK, a router's operations in sequence, the routers of an
    // operation, operations by part number, library rows by machine.
    static const std::vector<IndexDef> all = {
        {"ix_programs_part", "programs", "P_PART_NUMBER"},
        {"ix_process_sid", "Process", "S_ID, S_NUMBER"},
        {"ix_process_link", "Process", "T_LINK"},
        {"ix_control_sid", "Control", "S_ID, S_NUMBER"},
        {"ix_control_link", "Control", "T_LINK"},
        {"ix_setup_sid", "Setup", "S_ID, S_NUMBER"},
        {"ix_setup_link", "Setup", "T_LINK"},
        {"ix_inspection_sid", "Inspection", "S_ID, S_NUMBER"},
        {"ix_inspection_link", "Inspection", "T_LINK"},
        {"ix_tools_sid", "Tools", "S_ID, S_NUMBER"},
        {"ix_tools_link", "Tools", "T_LINK"},
        {"ix_fixtures_sid", "Fixtures", "S_ID, S_NUMBER"},
        {"ix_fixtures_link", "Fixtures", "T_LINK"},
        {"ix_gages_sid", "Gages", "S_ID, S_NUMBER"},
        {"ix_gages_link", "Gages", "T_LINK"},
        {"ix_routeroplink_router", "RouterOpLink", "Router_ID, SeqOrder"},
        {"ix_routeroplink_pid", "RouterOpLink", "P_ID"},
        {"ix_libraryprocess_machine", "libraryprocess", "t_machine"},
        {"ix_librarycontrol_machine", "librarycontrol", "t_machine"},
        {"ix_librarysetup_machine", "librarysetup", "t_machine"},
        {"ix_libraryinspection_machine", "libraryinspection", "t_machine"},
        {"ix_librarytools_machine", "librarytools", "t_machine"},
        {"ix_libraryfixtures_machine", "libraryfixtures", "t_machine"},
        {"ix_librarygages_machine", "librarygages", "t_machine"},
    };
    return all;
}

// The Inspection kind has the tab caption "Op. Detail". defaultIniKeys writes these captions as
// TabName1 to TabName7 in this order.
const std::vector<ItemKind> &itemKinds()
{
    // The main window's tab order.
    static const std::vector<ItemKind> kinds = {
        {"Process", "Process", "libraryprocess", "ProcessGrid", "ProcessLibraryGrid"},
        {"Control", "Control", "librarycontrol", "ControlGrid", "ControlLibraryGrid"},
        {"Setup", "Setup", "librarysetup", "SetupGrid", "SetupLibraryGrid"},
        {"Op. Detail", "Inspection", "libraryinspection", "InspectionGrid", "InspectionLibraryGrid"},
        {"Tools", "Tools", "librarytools", "grid2", "ToolLibraryGrid"},
        {"Fixtures", "Fixtures", "libraryfixtures", "FixtureGrid", "FixtureLibraryGrid"},
        {"Gages", "Gages", "librarygages", "GagesGrid", "GageLibraryGrid"},
    };
    return kinds;
}

// Keeps the order of tables() and returns pointers into its static vector.
std::vector<const TableDef *> tablesOf(DatabaseFile file)
{
    std::vector<const TableDef *> r;
    for (const TableDef &t : tables())
        if (t.file == file)
            r.push_back(&t);
    return r;
}

// The file comes from the indexed table. An index whose table findTable cannot find is left out of
// every file.
std::vector<const IndexDef *> indexesOf(DatabaseFile file)
{
    std::vector<const IndexDef *> r;
    for (const IndexDef &i : indexes()) {
        const TableDef *t = findTable(QString::fromLatin1(i.table));
        if (t && t->file == file)
            r.push_back(&i);
    }
    return r;
}

// A case-insensitive linear search that returns the first table whose name matches, for example
// "tools" finds Tools. It returns null when no table matches.
const TableDef *findTable(const QString &name)
{
    for (const TableDef &t : tables())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Returns an empty list when the kind's item table is not found. Otherwise it drops the first five
// columns: for Tools, 23 columns become the 18 data columns starting at T_NUMBER.
std::vector<ColumnDef> itemDataColumns(const ItemKind &kind)
{
    const TableDef *t = findTable(QString::fromLatin1(kind.itemTable));
    if (!t)
        return {};
    return {t->columns.begin() + ItemKeyColumnCount, t->columns.end()};
}

// Table and column names are double-quoted, so keyword names such as "order" and "Group" are
// accepted. For example, picklist gives CREATE TABLE "picklist" ("ID" INTEGER PRIMARY KEY
// AUTOINCREMENT, "fieldname" TEXT COLLATE NOCASE, "item" TEXT COLLATE NOCASE).
QString createTableSql(const TableDef &table)
{
    QStringList cols;
    for (const ColumnDef &c : table.columns)
        cols << QStringLiteral("\"%1\" %2").arg(QLatin1String(c.name), QLatin1String(declaredType(c.type)));
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(QLatin1String(table.name), cols.join(QStringLiteral(", ")));
}

// The index and table names are quoted, but the columns text is inserted as written, so "S_ID,
// S_NUMBER" becomes a two-column index in that order.
QString createIndexSql(const IndexDef &index)
{
    return QStringLiteral("CREATE INDEX \"%1\" ON \"%2\" (%3)")
        .arg(QLatin1String(index.name), QLatin1String(index.table), QLatin1String(index.columns));
}

} // namespace verodan::schema
