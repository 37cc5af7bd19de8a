// The configuration a new workspace starts with: grid layouts, drop-down lists,
// stored queries, a report package, and the keys of "tarnel.ini".

#include "tools/workspace.h"

namespace verodan::dbtool {

namespace {

using namespace schema;

// The comparison counts letter case, so only the upper-case T_LINK and T_USE_LINK of the item
// tables match.
bool isLinkColumn(const char *name)
{
    return qstrcmp(name, "T_LINK") == 0 || qstrcmp(name, "T_USE_LINK") == 0;
}

// One row of a layout table before insertion. The order value is not stored here: insertLayouts
// numbers the rows as it writes them.
struct LayoutRow {
    bool show;
    int width;
    QString heading;
    QString field;
    bool readOnly;
};

// Columns with a heading are shown; keys are read-only. Columns without a heading
// (internal keys) are listed hidden, titled with their name, so the layout editor
// already offers them. The link columns go last: they matter to library work, not
// to reading a sheet.
std::vector<LayoutRow> layoutRows(const LayoutDef &layout)
{
    // The dataTable name is looked up without regard to case. main collects visible rows, and tail
    // collects rows that are moved to the end.
    const TableDef *table = findTable(QString::fromLatin1(layout.dataTable));
    std::vector<LayoutRow> main, tail;
    // The router grid shows the join's SeqOrder before anything else, as a visible, editable "Seq"
    // row 40 wide.
    const bool routerItems = qstrcmp(layout.layoutTable, "RouterItemsGrid") == 0;
    if (routerItems)
        main.push_back({true, 40, QStringLiteral("Seq"), QStringLiteral("SeqOrder"), false});
    for (const ColumnDef &c : table->columns) {
        // The router's join has two P_ID columns, named after their tables.
        if (routerItems && c.type == ColumnType::Key)
            continue;
        // An untitled column is hidden, given width 60 and headed by its own name. In Tools,
        // S_COUNTER becomes hidden, read-only and headed "S_COUNTER". In a library table,
        // s_counter is titled "ID", so it stays in main and is read-only only because it is a key.
        const bool titled = *c.heading != '\0';
        LayoutRow row{titled, titled ? c.width : 60, QString::fromUtf8(titled ? c.heading : c.name),
                      QString::fromLatin1(c.name),
                      c.type == ColumnType::Key || qstrcmp(c.name, "S_ID") == 0 || qstrcmp(c.name, "T_LINK") == 0};
        (isLinkColumn(c.name) || !titled ? tail : main).push_back(row);
    }
    // Tail rows keep their table order. For Tools the result is S_NUMBER and the 18 data columns,
    // then S_COUNTER, S_ID, T_LINK and T_USE_LINK.
    main.insert(main.end(), tail.begin(), tail.end());
    return main;
}

// A separate statement is prepared for each layout table, because the table name cannot be bound
// as a parameter.
void insertLayouts(Database &db)
{
    for (const LayoutDef &layout : layoutTables()) {
        Statement ins =
            db.prepare(QStringLiteral("INSERT INTO \"%1\" (show, \"order\", width, heading, field, read_only) "
                                      "VALUES (?, ?, ?, ?, ?, ?)")
                           .arg(QLatin1String(layout.layoutTable)));
        // Numbering restarts for each layout and runs from 1, bound as a double because the order
        // column is REAL.
        int order = 0;
        for (const LayoutRow &r : layoutRows(layout)) {
            ins.bind(1, r.show)
                .bind(2, double(++order))
                .bind(3, r.width)
                .bind(4, r.heading)
                .bind(5, r.field)
                .bind(6, r.readOnly);
            ins.run();
        }
    }
}

// One picklist row per item, written in the order listed, so entries keep that order by ID.
void insertPicklists(Database &db, const QStringList &machines)
{
    Statement ins = db.prepare(QStringLiteral("INSERT INTO picklist (fieldname, item) VALUES (?, ?)"));
    auto add = [&](const char *field, const QStringList &items) {
        for (const QString &item : items) {
            ins.bind(1, field).bind(2, item);
            ins.run();
        }
    };
    // Lists are matched to the layout's field text with letter case counting, so
    // the plan spelling and the library spelling of the machine column both get one.
    add("T_MACHINE", machines);
    add("t_machine", machines);
    // The text "True"/"False" serves the two Boolean fields that have drop-down lists.
    const QStringList yesNo = {QStringLiteral("True"), QStringLiteral("False")};
    add("T_USE_LINK", yesNo);
    add("T_CRITICAL", yesNo);
    add("T_HOLDER", {QStringLiteral("CAT40 ER32 collet chuck"), QStringLiteral("CAT40 shell mill arbor"),
                     QStringLiteral("CAT40 hydraulic chuck"), QStringLiteral("CAT40 shrink fit"),
                     QStringLiteral("CAT40 end mill holder"), QStringLiteral("VDI30 axial holder"),
                     QStringLiteral("VDI30 boring bar holder"), QStringLiteral("BMT65 turning block")});
    add("T_TOOL_TYPE",
        {QStringLiteral("End mill"), QStringLiteral("Ball mill"), QStringLiteral("Face mill"), QStringLiteral("Drill"),
         QStringLiteral("Spot drill"), QStringLiteral("Tap"), QStringLiteral("Reamer"), QStringLiteral("Chamfer mill"),
         QStringLiteral("Turning insert"), QStringLiteral("Boring bar"), QStringLiteral("Grooving insert")});
    add("T_FIXTURE_TYPE", {QStringLiteral("Vise"), QStringLiteral("Soft jaws"), QStringLiteral("3-jaw chuck"),
                           QStringLiteral("Collet"), QStringLiteral("Dedicated fixture"), QStringLiteral("Tombstone")});
    add("T_GAGE_TYPE", {QStringLiteral("Caliper"), QStringLiteral("Micrometer"), QStringLiteral("Bore gage"),
                        QStringLiteral("Thread plug"), QStringLiteral("Pin gage"), QStringLiteral("Height gage")});
    add("T_COOLANT", {QStringLiteral("Flood"), QStringLiteral("Mist"), QStringLiteral("Through spindle"),
                      QStringLiteral("Air"), QStringLiteral("None")});
    add("T_FREQUENCY", {QStringLiteral("First piece"), QStringLiteral("Every part"), QStringLiteral("1 in 5"),
                        QStringLiteral("1 in 10"), QStringLiteral("Each setup"), QStringLiteral("End of lot")});
    add("T_METHOD", {QStringLiteral("Visual"), QStringLiteral("Caliper"), QStringLiteral("Micrometer"),
                     QStringLiteral("CMM"), QStringLiteral("Height gage"), QStringLiteral("Go/No-go")});
    // Offers the report names that the two packages list, plus "Standard", which is also the first
    // package's name.
    add("p_report", {QStringLiteral("Standard"), QStringLiteral("OperationSheet.qr2"), QStringLiteral("ToolList.qr2")});
}

// Groups: 1 operation list, 2 process library, 97 router list, 99 both the
// operation list and the process library.
void insertStoredQueries(Database &db)
{
    struct Query {
        int group;
        const char *title;
        const char *sql;
    };
    // Placeholders such as [*1], [*2] and [*3] appear in the text; the statements are stored
    // exactly as written here.
    const Query queries[] = {
        {1, "Part number begins with",
         "select * from programs where P_PART_NUMBER like '[*1]%' order by P_PART_NUMBER, P_OPERATION"},
        {1, "Operations on machine",
         "select * from programs where T_MACHINE = '[*1]' order by P_PART_NUMBER, P_OPERATION"},
        {1, "Operations using tool",
         "select * from programs where P_ID in (select S_ID from Tools where T_DESCRIPTION like '%[*2]%') "
         "order by P_PART_NUMBER, P_OPERATION"},
        {1, "Filter field begins with", "select * from programs where [*3] like '[*1]%' order by [*3]"},
        {2, "Process steps containing",
         "select * from libraryprocess where T_DESCRIPTION like '%[*1]%' order by T_DESCRIPTION"},
        {2, "Process steps of machine", "select * from libraryprocess where t_machine = '[*3]' order by T_DESCRIPTION"},
        {97, "Routers of part number", "select * from routerheading where partnumber like '[*3]%' order by partnumber"},
        {97, "Routers by number", "select * from routerheading order by routernumber"},
        {99, "Newest 50 operations", "select top 50 * from programs order by P_DATE desc"},
    };
    // "Group" is quoted here too, because it is an SQL keyword.
    Statement ins =
        db.prepare(QStringLiteral("INSERT INTO SQLTable (\"Group\", Title, SQLStatement) VALUES (?, ?, ?)"));
    for (const Query &q : queries) {
        ins.bind(1, q.group).bind(2, q.title).bind(3, q.sql);
        ins.run();
    }
}

// The same statement is rebound and run twice. Each memo lists one entry per line, and the second
// package begins with a LANDSCAPE line ahead of its report files.
void insertReportPackages(Database &db)
{
    Statement ins = db.prepare(QStringLiteral("INSERT INTO Reports (PACKAGE, REPORTS_MEMO) VALUES (?, ?)"));
    ins.bind(1, "Standard").bind(2, "OperationSheet.qr2\nToolList.qr2");
    ins.run();
    ins.bind(1, "Floor Set").bind(2, "LANDSCAPE\nRouterSheet.qr2\nSetupSheet.qr2");
    ins.run();
}

} // namespace

// Fills the seventeen layout tables, picklist, SQLTable and Reports in db, so these tables must
// already exist there. machines supplies the entries of both machine-name lists.
void writeSettingsContent(Database &db, const QStringList &machines)
{
    insertLayouts(db);
    insertPicklists(db, machines);
    insertStoredQueries(db);
    insertReportPackages(db);
}

// Case-insensitive: setting "databasepath" replaces the value of DatabasePath and keeps the stored
// spelling of the key. An unknown key is appended at the end.
void setIniKey(IniKeys &keys, const QString &key, const QString &value)
{
    for (auto &kv : keys) {
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
            kv.second = value;
            return;
        }
    }
    keys.append({key, value});
}

// The keys come out in the order they are added. The tab captions follow itemKinds, so TabName4 is
// "Op. Detail" and TabName7 is "Gages".
IniKeys defaultIniKeys()
{
    IniKeys k;
    auto add = [&k](const QString &key, const QString &value) { k.append({key, value}); };
    // Empty: the databases lie in the program folder (or VERODAN_HOME).
    add(QStringLiteral("DatabasePath"), QString());
    add(QStringLiteral("ReportPath"), QString());
    add(QStringLiteral("DefaultRouterReport"), QString());
    add(QStringLiteral("GageControlDatabase"), QString());
    add(QStringLiteral("PrintComposite"), QStringLiteral("1"));
    add(QStringLiteral("EditAlways"), QStringLiteral("1"));
    add(QStringLiteral("HighlightLine"), QStringLiteral("1"));
    add(QStringLiteral("UseGageControl"), QStringLiteral("0"));
    add(QStringLiteral("Theme"), QStringLiteral("-1"));
    add(QStringLiteral("Color"), QStringLiteral("0"));
    add(QStringLiteral("Brightness"), QStringLiteral("0"));
    add(QStringLiteral("Tab1Table"), QStringLiteral("libraryprocess"));
    add(QStringLiteral("Tab2Table"), QStringLiteral("librarycontrol"));
    add(QStringLiteral("Tab3Table"), QStringLiteral("libraryinspection"));
    add(QStringLiteral("Tab4Table"), QStringLiteral("inspection"));
    add(QStringLiteral("Tab5Table"), QStringLiteral("control"));
    add(QStringLiteral("Tab6Table"), QStringLiteral("process"));
    int n = 0;
    for (const ItemKind &kind : itemKinds())
        add(QStringLiteral("TabName%1").arg(++n), QString::fromLatin1(kind.tabName));
    add(QStringLiteral("TabSort1"), QStringLiteral("S_NUMBER"));

    // Library query buttons: tag = library * 100 + button. "[]" is the Param edit,
    // "[*1]" the machine box, "[*2]"/"[*3]" the sort boxes. Statements stay on one
    // line without ";" (the editor's line separator) and without commas, which
    // some INI readers take for list separators.
    struct Button {
        int tag;
        const char *title;
        const char *sql;
    };
    // The hundreds digit groups the buttons by library: 1 tools, 2 process, 3 gages, 4 fixtures, 5
    // inspection, 6 control, 7 setup. For example, 103 is button 3 of library 1.
    const Button buttons[] = {
        {101, "Tools of machine by diameter",
         "select * from librarytools where t_machine = '[*1]' order by T_DIAMETER"},
        {102, "Tools whose description contains Param",
         "select * from librarytools where T_DESCRIPTION like '%[]%' order by T_DIAMETER"},
        {103, "Tools of machine sorted by Sort1", "select * from librarytools where t_machine = '[*1]' order by [*2]"},
        {201, "Process steps containing Param", "select * from libraryprocess where T_DESCRIPTION like '%[]%'"},
        {301, "Gages of machine", "select * from librarygages where t_machine = '[*1]' order by T_GAGE_NO"},
        {302, "Gages whose type contains Param", "select * from librarygages where T_GAGE_TYPE like '%[]%'"},
        {401, "Fixtures of machine", "select * from libraryfixtures where t_machine = '[*1]' order by T_FIXTURE_NO"},
        {402, "Fixtures whose description contains Param",
         "select * from libraryfixtures where T_DESCRIPTION like '%[]%'"},
        {501, "Op. details of machine", "select * from libraryinspection where t_machine = '[*1]'"},
        {502, "Op. details containing Param", "select * from libraryinspection where T_DESCRIPTION like '%[]%'"},
        {601, "Critical characteristics",
         "select * from librarycontrol where T_CRITICAL = True order by T_CHARACTERISTIC"},
        {602, "Characteristics containing Param", "select * from librarycontrol where T_CHARACTERISTIC like '%[]%'"},
        {701, "Setup steps of machine", "select * from librarysetup where t_machine = '[*1]'"},
        {702, "Setup steps containing Param", "select * from librarysetup where T_DESCRIPTION like '%[]%'"},
    };
    // Each button adds a pair of keys, for example SQL101 and SQLTitle101, with the statement
    // before its title.
    for (const Button &b : buttons) {
        add(QStringLiteral("SQL%1").arg(b.tag), QString::fromLatin1(b.sql));
        add(QStringLiteral("SQLTitle%1").arg(b.tag), QString::fromLatin1(b.title));
    }
    return k;
}

} // namespace verodan::dbtool
