/*
 * Generates sample rows for a database tool: a fixed catalog of machines written to the Machines
 * table, and library rows for seven kinds of items, each derived only from a row index and a
 * machine. Each value function fills a name-to-value hash. libraryRow then turns the hash into
 * Cells in the order itemDataColumns gives for the kind, so a column the function did not set
 * becomes a null-variant cell. Rows go into statements built by prepareInsert and are filled by
 * bindRow. The column-list helpers put their leading columns before the data columns so that
 * positions line up with the placeholders.
 */
#include "tools/rowdata.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <cmath>
#include <iterator>
#include <numbers>
#include <sqlite3.h>

namespace verodan::dbtool {

using namespace schema;

// The column type decides the conversion, not the variant's own type: a bool sent to a Boolean
// column becomes the integer 1 or 0, and a number sent to a text column becomes its string form.
Cell Cell::fromVariant(const QVariant &v, ColumnType type)
{
    Cell c;
    // A column missing from the value hash arrives here as an invalid QVariant (QHash::value's
    // default), so it keeps the default-constructed cell.
    if (!v.isValid() || v.isNull())
        return c;
    switch (type) {
    case ColumnType::Key:
    case ColumnType::Integer:
    case ColumnType::Boolean:
        c.kind = Int;
        c.i = v.toLongLong();
        break;
    case ColumnType::Real:
    case ColumnType::Single:
        c.kind = Real;
        c.d = v.toDouble();
        break;
    case ColumnType::DateTime:
        c.kind = Text;
        // Seconds are the finest unit kept; a value at midnight becomes "... 00:00:00", and
        // milliseconds are dropped.
        c.text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
        break;
    default:
        c.kind = Text;
        c.text = v.toString().toUtf8();
        break;
    }
    return c;
}

// Cells fill consecutive placeholders starting at firstIndex. With libraryInsertColumns the first
// placeholder is t_machine, so the data cells start at 2; with itemInsertColumns they start at 5.
// Text cells hand over a pointer into the cell's own byte array.
void bindRow(Statement &stmt, int firstIndex, const Row &row)
{
    int idx = firstIndex;
    for (const Cell &c : row) {
        switch (c.kind) {
        case Cell::Null: stmt.bindNull(idx); break;
        case Cell::Int: stmt.bind(idx, c.i); break;
        case Cell::Real: stmt.bind(idx, c.d); break;
        case Cell::Text: stmt.bindStatic(idx, c.text.constData(), int(c.text.size())); break;
        }
        ++idx;
    }
}

// For table "Machines" and columns a, b the text is INSERT INTO "Machines" ("a", "b") VALUES (?,
// ?), so there is one placeholder per column, in the list's order.
Statement prepareInsert(Database &db, const QString &table, const QStringList &columns)
{
    QStringList quoted, marks;
    for (const QString &c : columns) {
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    return db.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                          .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
}

// Built once, on the first call, as a function-local static; every caller gets the same eight
// entries in the same order. Lathes have a Y travel of 0 and the flag true, which switches the
// value functions to their lathe tables.
const std::vector<MachineInfo> &machineCatalog()
{
    static const std::vector<MachineInfo> machines = {
        {"MILL-1", "Vertical machining center, 40 taper", "Vertical mill", "Fanuc-style 0i", 3, 8100, 762, 406, 508,
         "Bay 1", false},
        {"LATHE-1", "2-axis CNC lathe, 8 in. chuck", "Lathe", "Fanuc-style 0i-TF", 2, 4000, 254, 0, 533, "Bay 2", true},
        {"MILL-2", "Vertical machining center, 4th axis", "Vertical mill", "Heidenhain-style TNC", 4, 12000, 1016, 508,
         635, "Bay 1", false},
        {"LATHE-2", "Lathe with live tooling and sub-spindle", "Mill-turn", "Fanuc-style 31i", 3, 5000, 320, 0, 650,
         "Bay 2", true},
        {"HMC-1", "Horizontal machining center, pallet changer", "Horizontal mill", "Fanuc-style 31i", 4, 10000, 730,
         730, 800, "Bay 3", false},
        {"MILL-3", "Small vertical mill for second operations", "Vertical mill", "Fanuc-style 0i", 3, 10000, 508, 406,
         394, "Bay 1", false},
        {"5AX-1", "5-axis trunnion machining center", "5-axis mill", "Heidenhain-style TNC", 5, 18000, 650, 520, 475,
         "Bay 3", false},
        {"SWISS-1", "Sliding-headstock lathe, 20 mm bar", "Swiss lathe", "Fanuc-style 32i", 5, 10000, 100, 0, 210,
         "Bay 2", true},
    };
    return machines;
}

// A count above eight is capped at the catalog size, and zero or a negative count gives an empty
// list. Because the order is the catalog's, the names match the rows insertMachines writes for the
// same count.
QStringList machineNames(int count)
{
    QStringList names;
    const auto &all = machineCatalog();
    for (int i = 0; i < count && i < int(all.size()); ++i)
        names << QString::fromLatin1(all[size_t(i)].name);
    return names;
}

// One prepared statement is rebound and run for each machine. The placeholder numbers 1 to 12 are
// positional, so they must follow the Machines column order after the key.
void insertMachines(Database &db, int count, const QString &pictureFile)
{
    const TableDef *t = findTable(QStringLiteral("Machines"));
    QStringList cols = t->columnNames();
    // The key column is left out so the database assigns it, which leaves twelve columns for the
    // twelve bindings below.
    cols.removeFirst(); // generated key
    Statement ins = prepareInsert(db, QStringLiteral("Machines"), cols);
    const auto &all = machineCatalog();
    for (int i = 0; i < count && i < int(all.size()); ++i) {
        const MachineInfo &m = all[size_t(i)];
        ins.bind(1, m.name)
            .bind(2, m.description)
            .bind(3, m.type)
            .bind(4, m.control)
            .bind(5, m.axes)
            .bind(6, m.maxRpm)
            .bind(7, m.travelX)
            .bind(8, m.travelY)
            .bind(9, m.travelZ)
            .bind(10, m.location);
        // The eleventh column gets one of two fixed texts, chosen only by the lathe flag.
        ins.bind(11, m.lathe ? "Check chuck pressure at the start of every shift."
                             : "Warm up spindle 10 min before finishing work.");
        ins.bind(12, pictureFile.isEmpty() ? QString() : pictureFile);
        ins.run();
    }
}

namespace {

using Values = QHash<QString, QVariant>;

// Cycles through an array by index modulo its length, so any non-negative index is valid: with 5
// items, index 7 gives items[2]. A negative int cast to size_t wraps, so callers pass only
// non-negative indices. For a braced list the element type is given explicitly, and the result is
// copied at once because the temporary array ends with the full expression.
template <typename T, size_t N>
const T &pick(const T (&items)[N], int i)
{
    return items[size_t(i) % N];
}

// Whole values print without decimals and others with one: 12 gives "12" and 6.8 gives "6.8".
QString mm(double v)
{
    return QString::number(v, 'f', v == std::floor(v) ? 0 : 1);
}

// Uses rpm = 1000·vc / (π·d), with d clamped to at least 1 so a zero diameter cannot divide by
// zero. The result is truncated to tens and capped at the machine's limit. Example: vc 150 and d
// 10 give 4774.6, then 4774, then 4770, which is below MILL-1's 8100.
int spindleSpeed(double cuttingSpeed, double diameter, int maxRpm)
{
    const int rpm = int(1000.0 * cuttingSpeed / (std::numbers::pi * std::max(diameter, 1.0)));
    return std::min(rpm / 10 * 10, maxRpm);
}

const char *const vendors[] = {"Ardent Tooling", "Corvid Carbide", "Halden Tool Co.", "Marlow Cutting Tools"};

// The tool type cycles with i, and variant (i / 8) changes once per full cycle of the eight types,
// so rows 0–7 use sizes from variant 0 and rows 8–15 from variant 1.
void toolValues(Values &v, int i, const MachineInfo &m)
{
    const int variant = i / 8; // one cycle through the types per 8 rows
    if (m.lathe) {
        struct T {
            const char *type, *desc;
            double dia, radius, length;
            int flutes;
            double vc;
        };
        const T types[] = {
            {"Turning insert", "CNMG 120408 roughing insert", 0, 0.8, 100, 1, 220},
            {"Turning insert", "DCGT 11T304 finishing insert", 0, 0.4, 100, 1, 260},
            {"Drill", "%1 mm carbide drill, coolant thru", 0, 0, 0, 2, 90},
            {"Boring bar", "%1 mm min. bore boring bar", 0, 0.4, 150, 1, 160},
            {"Grooving insert", "3 mm grooving / part-off insert", 3, 0.2, 100, 1, 120},
            {"Turning insert", "16ER 1.5 ISO threading insert", 0, 0, 100, 1, 120},
            {"Drill", "Center drill #%1", 0, 0, 0, 2, 40},
            {"Reamer", "%1 mm H7 reamer", 0, 0, 0, 6, 20},
        };
        const T &t = pick(types, i);
        // Grooving takes its own 3 mm, turning inserts get 0, and every other lathe tool takes a
        // size by variant. Example: i = 2 gives a Drill of 6.8 mm, described as "6.8 mm carbide
        // drill, coolant thru".
        const double dia =
            t.dia > 0
                ? t.dia
                : (std::string(t.type) == "Turning insert" ? 0 : pick<double>({6.8, 8.5, 10.2, 12, 14, 16}, variant));
        v[QStringLiteral("T_TOOL_TYPE")] = t.type;
        QString desc = QString::fromLatin1(t.desc);
        // "#%1" is tested first because it also contains "%1". The center drill gets a number from
        // variant (1–4) instead of a diameter.
        if (desc.contains(QLatin1String("#%1")))
            desc = desc.arg(variant % 4 + 1);
        else if (desc.contains(QLatin1String("%1")))
            desc = desc.arg(mm(dia));
        v[QStringLiteral("T_DESCRIPTION")] = desc;
        v[QStringLiteral("T_DIAMETER")] = dia;
        v[QStringLiteral("T_CORNER_RADIUS")] = t.radius;
        // Types without a fixed length get dia·6 + 40, so a 6.8 mm drill is 80.8 long.
        v[QStringLiteral("T_LENGTH")] = t.length > 0 ? t.length : dia * 6 + 40;
        v[QStringLiteral("T_FLUTES")] = t.flutes;
        v[QStringLiteral("T_HOLDER")] =
            pick<const char *>({"VDI30 axial holder", "VDI30 boring bar holder", "BMT65 turning block"}, i);
        // Tools with a fixed length get 30, 35 or 40 by variant; the rest get dia·4 + 10.
        v[QStringLiteral("T_STANDOUT")] = t.length > 0 ? 30.0 + variant % 3 * 5 : dia * 4 + 10;
        // Tools of diameter 0, the turning inserts, are computed at 40 mm. Example: vc 220 gives
        // 1750.7, which becomes 1750, under LATHE-1's 4000.
        v[QStringLiteral("T_SPEED")] = spindleSpeed(t.vc, dia > 0 ? dia : 40, m.maxRpm);
        // Example: 6.8 mm gives 0.05 + 0.034 = 0.084; diameter-0 inserts get a flat 0.25.
        v[QStringLiteral("T_FEED")] = dia > 0 ? 0.05 + dia / 200.0 : 0.25;
    } else {
        struct T {
            const char *type, *desc;
            int flutes;
            double vc;
        };
        const T types[] = {
            {"End mill", "%1 mm 3-flute carbide end mill", 3, 150},
            {"Drill", "%1 mm carbide drill, 5xD", 2, 90},
            {"Spot drill", "%1 mm 90 deg. spot drill", 2, 60},
            {"Tap", "M%1 spiral point tap", 3, 12},
            {"Face mill", "%1 mm face mill, 5 inserts", 5, 300},
            {"Chamfer mill", "%1 mm 90 deg. chamfer mill", 4, 120},
            {"Reamer", "%1 mm H7 carbide reamer", 6, 25},
            {"Ball mill", "%1 mm 2-flute ball mill", 2, 180},
        };
        const T &t = pick(types, i);
        // The index variant + i % 3 shifts consecutive rows through the sizes: i = 0 gives 6 and i
        // = 1 gives 8.
        double dia = pick<double>({6, 8, 10, 12, 16, 4, 20, 3}, variant + i % 3);
        // Face mills instead use 50, 63 or 80, chosen by variant, so they are the only mill tools
        // at 50 or more.
        if (std::string(t.type) == "Face mill")
            dia = pick<double>({50, 63, 80}, variant);
        v[QStringLiteral("T_TOOL_TYPE")] = t.type;
        v[QStringLiteral("T_DESCRIPTION")] = QString::fromLatin1(t.desc).arg(mm(dia));
        v[QStringLiteral("T_DIAMETER")] = dia;
        // A ball mill's radius is half its diameter; other mill tools get 0.5 on every fourth row
        // and 0 otherwise.
        v[QStringLiteral("T_CORNER_RADIUS")] = std::string(t.type) == "Ball mill" ? dia / 2 : (i % 4 == 0 ? 0.5 : 0.0);
        v[QStringLiteral("T_LENGTH")] = dia * 4 + 38;
        v[QStringLiteral("T_FLUTES")] = t.flutes;
        // The 50 mm threshold sends only face mills to the arbor.
        v[QStringLiteral("T_HOLDER")] = dia >= 50
                                            ? "CAT40 shell mill arbor"
                                            : pick<const char *>({"CAT40 ER32 collet chuck", "CAT40 hydraulic chuck",
                                                                  "CAT40 shrink fit", "CAT40 end mill holder"},
                                                                 i);
        v[QStringLiteral("T_STANDOUT")] = dia >= 50 ? 45.0 : dia * 3 + 15;
        v[QStringLiteral("T_SPEED")] = spindleSpeed(t.vc, dia, m.maxRpm);
        // flutes·dia·10 rounded to one decimal: 3 flutes at 6 mm give 180.
        v[QStringLiteral("T_FEED")] = std::round(t.flutes * dia * 0.01 * 1000 * 10) / 10;
    }
    // T_NUMBER stays empty: the tool number belongs to the operation, and an empty
    // library value is never pushed into linked items.
    v[QStringLiteral("T_LIFE")] = 30 + (i * 7) % 8 * 15;
    // The comparison adds 1 on every fifth row (i % 5 == 0), giving 2, and 1 otherwise.
    v[QStringLiteral("T_NUM_REQ")] = 1 + (i % 5 == 0);
    // The vendor changes every two rows because the index is halved.
    const char *vendor = pick(vendors, i / 2);
    // Two uppercase letters of the vendor plus 1000 + i padded to five digits: i = 0 gives
    // "AR-01000".
    const QString catalog = QStringLiteral("%1-%2")
                                .arg(QString::fromLatin1(vendor).left(2).toUpper())
                                .arg(1000 + i, 5, 10, QLatin1Char('0'));
    v[QStringLiteral("T_VENDOR")] = vendor;
    v[QStringLiteral("T_CATALOG_NO")] = catalog;
    v[QStringLiteral("T_HYPERLINK")] = QStringLiteral("https://tools.example.com/catalog/%1").arg(catalog);
    // On every third row the memo quotes the stand-out plus 10. A 6 mm end mill at i = 0 has 33,
    // so the memo reads 43.
    if (i % 3 == 0)
        v[QStringLiteral("T_MEMO")] = QStringLiteral("Measure length on the presetter after every insert change.\n"
                                                     "Max. stand-out without approval: %1 mm.")
                                          .arg(mm(v[QStringLiteral("T_STANDOUT")].toDouble() + 10));
}

// Mill rows cycle through five fixture types and lathe rows through four. Fixture numbers FX-001
// upward follow i + 1.
void fixtureValues(Values &v, int i, const MachineInfo &m)
{
    struct F {
        const char *type, *desc;
        double torque;
    };
    const F mill[] = {
        {"Vise", "6 in. machine vise, hardened jaws", 60},
        {"Soft jaws", "Aluminum soft jaws, bored for %1 mm", 40},
        {"Dedicated fixture", "Fixture plate with 2 dowels and 4 clamps", 35},
        {"Tombstone", "4-sided tombstone, 8 stations", 80},
        {"Vise", "Double-station vise, 4 in.", 50},
    };
    const F lathe[] = {
        {"3-jaw chuck", "8 in. 3-jaw power chuck, hard jaws", 0},
        {"Soft jaws", "Soft jaws bored for %1 mm", 0},
        {"Collet", "%1 mm 5C collet", 0},
        {"Dedicated fixture", "Face driver with live center", 0},
    };
    const F &f = m.lathe ? pick(lathe, i) : pick(mill, i);
    v[QStringLiteral("T_FIXTURE_NO")] = QStringLiteral("FX-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
    // Bored sizes run from 20 to 75 in steps of 5, repeating every 12 rows.
    v[QStringLiteral("T_DESCRIPTION")] = QString::fromLatin1(f.desc).contains(QLatin1String("%1"))
                                             ? QString::fromLatin1(f.desc).arg(20 + i % 12 * 5)
                                             : QString::fromLatin1(f.desc);
    v[QStringLiteral("T_FIXTURE_TYPE")] = f.type;
    // The letter cycles every 4 rows and the digit every 9, so i = 0 gives "Rack A1" and i = 5
    // gives "Rack B6".
    v[QStringLiteral("T_LOCATION")] = QStringLiteral("Rack %1%2").arg(QChar(u'A' + i % 4)).arg(i % 9 + 1);
    // Lathe fixtures have a torque of 0, which is stored as null rather than zero.
    v[QStringLiteral("T_CLAMP_TORQUE")] = f.torque > 0 ? QVariant(f.torque) : QVariant();
    v[QStringLiteral("T_NUM_REQ")] = 1;
    if (i % 2 == 0)
        v[QStringLiteral("T_MEMO")] =
            QStringLiteral("Clean locating surfaces before loading.\nStore with rust preventive.");
    v[QStringLiteral("T_HYPERLINK")] =
        QStringLiteral("https://fixtures.example.com/drawings/FX-%1.pdf").arg(i + 1, 3, 10, QLatin1Char('0'));
}

void gageValues(Values &v, int i, const MachineInfo &)
{
    struct G {
        const char *type, *desc, *range;
        double resolution;
    };
    const G gages[] = {
        {"Caliper", "Digital caliper 150 mm", "0-150 mm", 0.01},
        {"Micrometer", "Outside micrometer %1", "%1 mm", 0.001},
        {"Bore gage", "Dial bore gage %1", "%1 mm", 0.002},
        {"Thread plug", "Thread plug gage M%2x1.25 6H", "M%2", 0},
        {"Pin gage", "Pin gage set %1", "%1 mm", 0.001},
        {"Height gage", "Digital height gage 300 mm", "0-300 mm", 0.01},
    };
    const G &g = pick(gages, i);
    // span and size change once per cycle of the six types: rows 0–5 use "0-25" and 6, rows 6–11
    // use "25-50" and 8.
    const QString span = QStringLiteral("%1-%2").arg(i / 6 % 4 * 25).arg(i / 6 % 4 * 25 + 25);
    const QString size = QString::number(6 + i / 6 % 5 * 2);
    auto fill = [&](const char *text) {
        // replace is used instead of arg because arg fills the lowest marker present, which would
        // put the span into a "%2"-only text. Example: i = 3 gives "Thread plug gage M6x1.25 6H"
        // with range "M6".
        return QString::fromLatin1(text).replace(QLatin1String("%1"), span).replace(QLatin1String("%2"), size);
    };
    // The first six rows are G-001 to G-006, the numbers that controlValues refers to.
    v[QStringLiteral("T_GAGE_NO")] = QStringLiteral("G-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
    v[QStringLiteral("T_DESCRIPTION")] = fill(g.desc);
    v[QStringLiteral("T_GAGE_TYPE")] = g.type;
    v[QStringLiteral("T_RANGE")] = fill(g.range);
    v[QStringLiteral("T_RESOLUTION")] = g.resolution > 0 ? QVariant(g.resolution) : QVariant();
    // The due date moves 11 days per row and wraps within 365 days of the base date.
    v[QStringLiteral("T_CAL_DUE")] = QDateTime(QDate(2025, 1, 15).addDays(i * 11 % 365), QTime(0, 0));
    v[QStringLiteral("T_NUM_REQ")] = 1;
    if (i % 3 == 1)
        v[QStringLiteral("T_MEMO")] = QStringLiteral("Check zero against the master before use.");
    v[QStringLiteral("T_HYPERLINK")] =
        QStringLiteral("https://quality.example.com/gages/G-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
}

void processValues(Values &v, int i, const MachineInfo &m)
{
    struct P {
        const char *desc;
        int tool;
        double depth, time;
    };
    const P mill[] = {
        {"Face top, remove %1 mm", 1, 1.0, 1.5},        {"Rough pocket, leave 0.3 mm on walls", 2, 3.0, 6.0},
        {"Finish pocket walls and floor", 3, 0.3, 4.5}, {"Spot drill all holes", 4, 1.0, 0.8},
        {"Drill 4x 6.8 mm thru", 5, 20.0, 1.2},         {"Tap 4x M8x1.25, %1 mm deep", 6, 16.0, 1.0},
        {"Finish contour, climb cut", 3, 0.2, 3.0},     {"Chamfer all edges 0.5 x 45 deg.", 7, 0.5, 1.4},
    };
    const P lathe[] = {
        {"Face end, remove %1 mm", 1, 1.0, 0.6},
        {"Rough turn OD, leave 0.4 mm", 1, 2.5, 2.2},
        {"Finish turn OD to size", 2, 0.4, 1.6},
        {"Drill center hole", 7, 5.0, 0.4},
        {"Drill thru", 3, 40.0, 1.1},
        {"Bore ID, leave 0.2 mm", 4, 1.0, 1.8},
        {"Cut thread M20x1.5", 6, 0.9, 1.0},
        {"Part off at length", 5, 3.0, 0.5},
    };
    // The description's %1 runs 1, 2, 3 with i / 8, changing once per cycle of the eight steps.
    // The tool number is written as "T" plus the table entry.
    const P &p = m.lathe ? pick(lathe, i) : pick(mill, i);
    v[QStringLiteral("T_DESCRIPTION")] =
        QString::fromLatin1(p.desc).replace(QLatin1String("%1"), QString::number(1 + i / 8 % 3));
    v[QStringLiteral("T_TOOL_NO")] = QStringLiteral("T%1").arg(p.tool);
    // Speeds run from 1200 upward in steps of 370 modulo 5000, capped by the machine.
    v[QStringLiteral("T_SPEED")] = std::min(m.maxRpm, 1200 + (i * 370) % 5000);
    // Lathe feeds run from 0.10 to 0.25; mill feeds run from 300 to 800 in steps of 100.
    v[QStringLiteral("T_FEED")] = m.lathe ? 0.1 + i % 4 * 0.05 : 300.0 + i % 6 * 100;
    v[QStringLiteral("T_DEPTH")] = p.depth;
    v[QStringLiteral("T_COOLANT")] = pick<const char *>({"Flood", "Flood", "Through spindle", "Mist", "Air"}, i);
    v[QStringLiteral("T_TIME")] = p.time;
    if (i % 4 == 1)
        v[QStringLiteral("T_MEMO")] = QStringLiteral("Watch chip evacuation; pause and clear chips if they pack.");
    if (i % 3 == 0)
        v[QStringLiteral("T_HYPERLINK")] =
            QStringLiteral("https://docs.example.com/work-instructions/WI-%1.pdf").arg(i + 1, 4, 10, QLatin1Char('0'));
}

void controlValues(Values &v, int i, const MachineInfo &)
{
    struct K {
        const char *name;
        double nominal, plus, minus;
        const char *gage;
    };
    const K chars[] = {
        {"Bore dia. H7", 20.0, 0.021, 0.0, "G-003"},   {"Overall length", 62.5, 0.1, 0.1, "G-001"},
        {"OD dia. h6", 40.0, 0.0, 0.016, "G-002"},     {"Thread M8x1.25 6H", 8.0, 0, 0, "G-004"},
        {"Pocket depth", 12.0, 0.05, 0.05, "G-006"},   {"Hole position", 0.0, 0.05, 0.0, "G-006"},
        {"Surface finish Ra", 1.6, 0.0, 1.6, "G-005"},
    };
    const K &k = pick(chars, i);
    // The scale rises by 0.25 per cycle of the seven characteristics, up to 2.0, then repeats.
    // Example: i = 7 gives a bore of 20 · 1.25 = 25. Hole position stays 0 at every scale.
    const double scale = 1.0 + (i / 7 % 5) * 0.25;
    v[QStringLiteral("T_CHARACTERISTIC")] = k.name;
    v[QStringLiteral("T_NOMINAL")] = k.nominal * scale;
    v[QStringLiteral("T_TOL_PLUS")] = k.plus;
    v[QStringLiteral("T_TOL_MINUS")] = k.minus;
    v[QStringLiteral("T_GAGE_NO")] = k.gage;
    v[QStringLiteral("T_FREQUENCY")] = pick<const char *>({"First piece", "1 in 5", "1 in 10", "Every part"}, i);
    // Critical rows and memo rows use the same test, so only every third row gets both the flag
    // and the note.
    v[QStringLiteral("T_CRITICAL")] = i % 3 == 0;
    if (i % 3 == 0)
        v[QStringLiteral("T_MEMO")] =
            QStringLiteral("Critical characteristic: record every measurement on the SPC chart.");
    if (i % 2 == 0)
        v[QStringLiteral("T_HYPERLINK")] =
            QStringLiteral("https://quality.example.com/spc/%1.html").arg(QString::fromLatin1(k.gage));
}

void setupValues(Values &v, int i, const MachineInfo &m)
{
    const char *const mill[] = {
        "Clean vise and jaws, check for chips", "Load part against the stop, clamp to torque",
        "Set G54 at top center of stock",       "Touch off all tools on the presetter",
        "Indicate jaw parallel within 0.01 mm", "Dry run the program with feed override at 25 %",
    };
    const char *const lathe[] = {
        "Mount and bore soft jaws", "Set chuck pressure to 20 bar", "Set work shift at part face",
        "Touch off turret tools",   "Check bar stop position",      "Dry run the program in single block",
    };
    v[QStringLiteral("T_DESCRIPTION")] = m.lathe ? pick(lathe, i) : pick(mill, i);
    // The work offset changes every six rows, one cycle of the steps: G54, G54, G55, G56.
    v[QStringLiteral("T_WORK_OFFSET")] = pick<const char *>({"G54", "G54", "G55", "G56"}, i / 6);
    // Fixture numbers FX-001 to FX-012 repeat every 12 rows, within the range fixtureValues uses
    // for its first twelve rows.
    v[QStringLiteral("T_FIXTURE_NO")] = QStringLiteral("FX-%1").arg(i % 12 + 1, 3, 10, QLatin1Char('0'));
    // Times run 2, 5, 8, 11 and 14.
    v[QStringLiteral("T_TIME")] = 2.0 + i % 5 * 3;
    if (i % 3 == 2)
        v[QStringLiteral("T_MEMO")] = QStringLiteral("Second person checks the offset before the first part.");
    if (i % 3 == 0)
        v[QStringLiteral("T_HYPERLINK")] =
            QStringLiteral("https://docs.example.com/setup/SU-%1.pdf").arg(i + 1, 4, 10, QLatin1Char('0'));
}

void inspectionValues(Values &v, int i, const MachineInfo &)
{
    struct D {
        const char *desc, *dimension, *method;
    };
    const D details[] = {
        {"Deburr all edges", "", "Visual"},
        {"Check surface finish", "Ra 1.6", "Visual"},
        {"Stamp part number and lot", "", "Visual"},
        {"First piece to CMM", "All dimensions", "CMM"},
        {"Check thread with go/no-go gage", "M8x1.25 6H", "Go/No-go"},
        {"Measure overall length", "62.5 +/-0.1", "Caliper"},
        {"Measure bore", "20 H7", "Micrometer"},
    };
    const D &d = pick(details, i);
    v[QStringLiteral("T_DESCRIPTION")] = d.desc;
    // An empty dimension text becomes null instead of an empty string.
    v[QStringLiteral("T_DIMENSION")] = *d.dimension ? QVariant(QString::fromLatin1(d.dimension)) : QVariant();
    v[QStringLiteral("T_METHOD")] = d.method;
    v[QStringLiteral("T_FREQUENCY")] = pick<const char *>({"First piece", "Every part", "1 in 10", "End of lot"}, i);
    v[QStringLiteral("T_RESPONSIBLE")] = i % 3 == 0 ? "QC" : "Operator";
    if (i % 4 == 3)
        v[QStringLiteral("T_MEMO")] = QStringLiteral("Record results on the inspection sheet.");
    if (i % 3 == 1)
        v[QStringLiteral("T_HYPERLINK")] =
            QStringLiteral("https://quality.example.com/procedures/QP-%1.pdf").arg(i + 1, 4, 10, QLatin1Char('0'));
}

} // namespace

// Dispatches on the kind's item table name. Any name other than the six tested falls through to
// the inspection values. Hash keys that are not data columns of the kind are ignored. The lookup
// is case-sensitive, so the keys must match the column names exactly.
Row libraryRow(const ItemKind &kind, int index, const MachineInfo &machine, const QString &pictureFile)
{
    Values v;
    const QLatin1String table(kind.itemTable);
    if (table == QLatin1String("Tools"))
        toolValues(v, index, machine);
    else if (table == QLatin1String("Fixtures"))
        fixtureValues(v, index, machine);
    else if (table == QLatin1String("Gages"))
        gageValues(v, index, machine);
    else if (table == QLatin1String("Process"))
        processValues(v, index, machine);
    else if (table == QLatin1String("Control"))
        controlValues(v, index, machine);
    else if (table == QLatin1String("Setup"))
        setupValues(v, index, machine);
    else
        inspectionValues(v, index, machine);
    // With an empty picture name the picture column stays unset and so becomes null.
    if (!pictureFile.isEmpty())
        v[QStringLiteral("T_PICTURE")] = pictureFile;

    Row row;
    for (const ColumnDef &c : itemDataColumns(kind))
        row.push_back(Cell::fromVariant(v.value(QString::fromLatin1(c.name)), c.type));
    return row;
}

// The data columns follow in the same order libraryRow fills its cells, so the row binds from the
// second placeholder.
QStringList libraryInsertColumns(const ItemKind &kind)
{
    QStringList cols{QStringLiteral("t_machine")};
    for (const ColumnDef &c : itemDataColumns(kind))
        cols << QString::fromLatin1(c.name);
    return cols;
}

// The four leading columns come first, so a Row from libraryRow binds from placeholder 5.
QStringList itemInsertColumns(const ItemKind &kind)
{
    QStringList cols{QStringLiteral("S_ID"), QStringLiteral("S_NUMBER"), QStringLiteral("T_LINK"),
                     QStringLiteral("T_USE_LINK")};
    for (const ColumnDef &c : itemDataColumns(kind))
        cols << QString::fromLatin1(c.name);
    return cols;
}

// The result is a position among the data columns only, not in either insert column list, so
// callers add the leading-column count themselves. Names are compared case-insensitively, and -1
// means no match.
int dataColumnIndex(const ItemKind &kind, const char *column)
{
    const auto cols = itemDataColumns(kind);
    for (size_t i = 0; i < cols.size(); ++i)
        if (qstricmp(cols[i].name, column) == 0)
            return int(i);
    return -1;
}

} // namespace verodan::dbtool
