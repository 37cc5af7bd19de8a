/*
 * Generates a large workspace whose content is fixed by its options. The library gets libraryRows
 * rows per kind spread over eight machines. The plan gets the requested number of operations,
 * grouped into parts of one to four operations, each with itemsPerTab items per kind, plus a
 * router for every twentieth part. A minstd_rand with a fixed seed makes every choice, so equal
 * options give the same files. Rows are built once in buildLibraryRows and reused both for the
 * library inserts and for the item copies, so that method must run before fillLibrary and
 * fillPlan.
 */
#include "tools/generate.h"

#include "tools/demodata.h"

#include "tools/rowdata.h"
#include "tools/workspace.h"

#include <QDateTime>
#include <cstdio>
#include <random>

namespace verodan::dbtool {

namespace {

using namespace schema;

constexpr int GeneratedMachines = 8;
constexpr quint32 Seed = 20240611;

const char *const nouns[] = {"Bracket", "Shaft",  "Housing",    "Flange", "Plate",  "Bushing", "Manifold",
                             "Pin",     "Cover",  "Spacer",     "Lever",  "Nozzle", "Block",   "Knob",
                             "Hub",     "Collar", "Gear blank", "Clamp",  "Rail",   "Yoke"};
const char *const qualifiers[] = {"mounting", "drive", "bearing", "outlet",  "adapter", "guide",
                                  "valve",    "hinge", "gearbox", "stepped", "locking", "sensor"};
const char *const materials[] = {"6061-T6 aluminum", "4140 steel",    "316 stainless",     "1018 steel",
                                 "932 bronze",       "Delrin acetal", "17-4 PH stainless", "Ductile iron"};
const char *const customers[] = {"Northfield Pumps", "Baystate Hydraulics", "Kestrel Marine",
                                 "Cedar Aero",       "Halvorsen Ag",        "Ridgeway Robotics"};
const char *const programmers[] = {"J. Okafor", "M. Lindqvist", "R. Patel", "S. Moreau"};

class Generator {
public:
    // The options are held by reference and must outlive the generator. The fixed seed makes every
    // run draw the same sequence.
    explicit Generator(const GenerateOptions &o) : o_(o), rng_(Seed) {}

    void buildLibraryRows()
    {
        const auto &machines = machineCatalog();
        for (const ItemKind &kind : itemKinds()) {
            std::vector<Row> rows;
            rows.reserve(size_t(o_.libraryRows));
            for (int i = 0; i < o_.libraryRows; ++i)
                rows.push_back(libraryRow(kind, i / GeneratedMachines, machines[size_t(i % GeneratedMachines)], {}));
            library_.push_back(std::move(rows));
            // Rows for items of a machine that has no library rows (tiny libraries).
            std::vector<Row> loose;
            // One fallback row per machine, used for items that do not link.
            for (int m = 0; m < GeneratedMachines; ++m)
                loose.push_back(libraryRow(kind, m, machines[size_t(m)], {}));
            unlinked_.push_back(std::move(loose));
        }
        // The number strings "1" to itemsPerTab are built once and reused by every item at that
        // position.
        for (int s = 1; s <= o_.itemsPerTab; ++s)
            toolNumbers_.push_back(QByteArray::number(s));
    }

    void fillLibrary(Database &db)
    {
        const auto &machines = machineCatalog();
        for (size_t k = 0; k < itemKinds().size(); ++k) {
            const ItemKind &kind = itemKinds()[k];
            QStringList cols = libraryInsertColumns(kind);
            cols.prepend(QStringLiteral("s_counter"));
            Statement ins = prepareInsert(db, QLatin1String(kind.libraryTable), cols);
            for (int i = 0; i < o_.libraryRows; ++i) {
                // s_counter is set to i + 1, so item links can compute library keys instead of
                // reading them back.
                ins.bind(1, qint64(i) + 1).bindStatic(2, machines[size_t(i % GeneratedMachines)].name);
                bindRow(ins, 3, library_[k][size_t(i)]);
                ins.run();
            }
        }
    }

    void fillPlan(Database &db)
    {
        insertMachines(db, GeneratedMachines);
        insertOperationsAndItems(db);
    }

private:
    // Takes a plain modulo of the generator output, so bound must be non-zero.
    quint32 next(quint32 bound) { return quint32(rng_() % bound); }

    void insertOperationsAndItems(Database &db)
    {
        const auto &machines = machineCatalog();
        const auto &kinds = itemKinds();

        const TableDef *programs = findTable(QStringLiteral("programs"));
        // Unlike the demo, every programs column is bound, including the first with the running
        // id.
        Statement prog = prepareInsert(db, QStringLiteral("programs"), programs->columnNames());
        std::vector<Statement> items;
        std::vector<int> toolNumberParam;
        for (const ItemKind &kind : kinds) {
            items.push_back(prepareInsert(db, QLatin1String(kind.itemTable), itemInsertColumns(kind)));
            const int col = dataColumnIndex(kind, "T_NUMBER");
            // The parameter number of T_NUMBER, after the four leading item parameters; -1 when
            // the kind has no such column.
            toolNumberParam.push_back(col >= 0 ? 5 + col : -1);
        }
        Statement head =
            prepareInsert(db, QStringLiteral("routerheading"),
                          {QStringLiteral("routernumber"), QStringLiteral("partnumber"), QStringLiteral("description"),
                           QStringLiteral("revision"), QStringLiteral("customer"), QStringLiteral("router_date")});
        Statement link =
            prepareInsert(db, QStringLiteral("RouterOpLink"),
                          {QStringLiteral("Router_ID"), QStringLiteral("P_ID"), QStringLiteral("SeqOrder")});

        const QDateTime start(QDate(2015, 1, 5), QTime(7, 0));
        // Fixed C-string buffers, refilled for each part or operation.
        char partNumber[32], description[128], program[32], date[32];
        qint64 id = 0;
        qint64 routers = 0;
        // Parts keep coming until the operation count is reached, and the last part is cut short
        // to fit.
        for (qint64 part = 0; id < o_.operations; ++part) {
            // Each part owns a block of three numbers, so numbers never repeat
            // but do not simply count up.
            std::snprintf(partNumber, sizeof partNumber, "PN-%06lld", 100000LL + part * 3 + next(3));
            const char *noun = nouns[next(std::size(nouns))];
            const char *qualifier = qualifiers[next(std::size(qualifiers))];
            const char *material = materials[next(std::size(materials))];
            const char *customer = customers[next(std::size(customers))];
            const char revision[2] = {char('A' + next(4)), 0};
            // One to four operations, capped at what remains: with 2 left and a draw giving 4, ops
            // is 2.
            const int ops = int(std::min<qint64>(1 + next(4), o_.operations - id));
            const qint64 firstId = id + 1;
            for (int op = 0; op < ops; ++op) {
                ++id;
                const int machine = int(next(GeneratedMachines));
                std::snprintf(description, sizeof description, "%s, %s - op %d", noun, qualifier, (op + 1) * 10);
                // Program numbers wrap every 90000 ids.
                std::snprintf(program, sizeof program, "O%05lld", 1000 + id % 90000);
                const QByteArray when =
                    start.addSecs(id * 2671).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
                // Copied into date so that the router heading after the loop reuses the last
                // operation's date.
                std::snprintf(date, sizeof date, "%s", when.constData());
                prog.bind(1, id)
                    .bind(2, partNumber)
                    .bind(3, QByteArray::number((op + 1) * 10).constData())
                    .bindStatic(4, machines[size_t(machine)].name)
                    .bind(5, description)
                    .bindStatic(6, revision)
                    .bindStatic(7, customer)
                    .bindStatic(8, material)
                    .bind(9, program)
                    .bind(10, 1.0 + next(600) / 10.0)
                    .bind(11, 15.0 + next(8) * 15)
                    .bindStatic(12, programmers[next(4)])
                    .bind(13, date);
                // About a third of the operations name the standard report, and about a fifth
                // carry the note.
                prog.bind(14, next(3) == 0 ? "Standard" : nullptr);
                prog.bind(15, next(5) == 0 ? "Deburr between operations.\nKeep parts in the foam tray." : nullptr);
                // The last two columns are bound null.
                prog.bindNull(16).bindNull(17);
                prog.run();

                // Each kind's items are written right after their operation, using that
                // operation's machine.
                for (size_t k = 0; k < kinds.size(); ++k)
                    insertItems(items[k], k, id, machine, toolNumberParam[k]);
            }
            // Every twentieth part has a router over its operations.
            if (part % 20 == 0) {
                head.bind(1, QStringLiteral("R-%1").arg(10000 + ++routers))
                    .bind(2, partNumber)
                    .bind(3, QStringLiteral("Routing, %1, %2").arg(QLatin1String(noun), QLatin1String(qualifier)))
                    .bindStatic(4, revision)
                    .bindStatic(5, customer)
                    .bind(6, date);
                head.run();
                const qint64 router = db.lastInsertId();
                // Links the part's operations, firstId to id, with sequence 1, 2 and so on.
                for (qint64 p = firstId; p <= id; ++p) {
                    link.bind(1, router).bind(2, p).bind(3, double(p - firstId + 1));
                    link.run();
                }
            }
        }
    }

    void insertItems(Statement &ins, size_t kind, qint64 operation, int machine, int toolNumberParam)
    {
        // Library rows of machine m are those with index = m (mod machines).
        const int available =
            o_.libraryRows > machine ? (o_.libraryRows - machine + GeneratedMachines - 1) / GeneratedMachines : 0;
        for (int s = 0; s < o_.itemsPerTab; ++s) {
            // About one item in twenty is unlinked, and every item is when the machine has no
            // library rows.
            const bool linked = available > 0 && next(20) != 0;
            ins.bind(1, operation).bind(2, double(s));
            if (linked) {
                // Picks one of the machine's rows. Its key is index + 1, which matches the
                // s_counter set in fillLibrary.
                const int index = machine + GeneratedMachines * int(next(quint32(available)));
                // About one linked item in ten has its link flag off.
                ins.bind(3, qint64(index) + 1).bind(4, next(10) != 0);
                bindRow(ins, 5, library_[kind][size_t(index)]);
            } else {
                ins.bindNull(3).bind(4, false);
                // Unlinked items copy the machine's fallback row with a null key.
                bindRow(ins, 5, unlinked_[kind][size_t(machine)]);
            }
            // Replaces the row's number with the item's position number when the kind has one.
            if (toolNumberParam > 0)
                ins.bindStatic(toolNumberParam, toolNumbers_[size_t(s)].constData());
            ins.run();
        }
    }

    const GenerateOptions &o_;
    std::minstd_rand rng_;
    std::vector<std::vector<Row>> library_;  // by kind, by index
    std::vector<std::vector<Row>> unlinked_; // by kind, by machine
    std::vector<QByteArray> toolNumbers_;
};

} // namespace

void generateWorkspace(const QString &folder, const GenerateOptions &options)
{
    // All options are checked before the writer is created.
    if (options.operations <= 0)
        throw ToolError(QStringLiteral("--operations must be a positive number"));
    if (options.itemsPerTab < 0)
        throw ToolError(QStringLiteral("--items-per-tab must not be negative"));
    if (options.libraryRows < 0)
        throw ToolError(QStringLiteral("--library-rows must not be negative"));

    // Unlike the demo, this list has no gage-control file.
    WorkspaceWriter w(folder, options.force,
                      {QLatin1String(PlanFileName), QLatin1String(SettingsFileName), QLatin1String(LibraryFileName),
                       QLatin1String(IniFileName)});
    Generator gen(options);
    // The rows must exist before either database is filled.
    gen.buildLibraryRows();
    w.buildDatabase(QLatin1String(LibraryFileName), DatabaseFile::Library, [&](Database &db) { gen.fillLibrary(db); });
    w.buildDatabase(QLatin1String(PlanFileName), DatabaseFile::Plan, [&](Database &db) { gen.fillPlan(db); });
    w.buildDatabase(QLatin1String(SettingsFileName), DatabaseFile::Settings,
                    [](Database &db) { writeSettingsContent(db, machineNames(GeneratedMachines)); });
    // The report packages of the settings database name the demo's reports.
    writeDemoReports(w);
    // The default ini keys are written unchanged.
    w.writeIni(defaultIniKeys());
    w.commit();
}

} // namespace verodan::dbtool
