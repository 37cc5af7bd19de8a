/*
 * Builds the fixed demo workspace in several steps. It draws PNG pictures for every item kind, the
 * machines and each part, then fills the library database per kind and machine, a gage-control
 * database, the plan database (machines, operations, items, routers) and the settings database.
 * Last it writes the reports and the ini file. DemoBuilder carries state between the steps:
 * picture paths feed every later table, and library keys and rows from fillLibrary are what the
 * plan's items link to. operations_ from insertOperations drives both insertItems and
 * insertRouters, so the calls must keep that order. Every varied value comes from loop counters,
 * so each run produces the same workspace.
 */
#include "tools/demodata.h"

#include <QDir>
#include <QFile>

#include "tools/rowdata.h"
#include "tools/workspace.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <map>

namespace verodan::dbtool {

namespace {

using namespace schema;

// Only the first five machines of machineCatalog() are used, and machineFor relies on indices 0 to
// 4.
constexpr int DemoMachines = 5;
constexpr int LibraryRowsPerMachine = 8;

// One demo part. operations is the number of program rows insertOperations creates for it.
struct Part {
    const char *number;
    const char *description;
    const char *material;
    const char *customer;
    bool turned; // first operations on a lathe
    int operations;
};

// Fourteen parts: twelve with three operations and two with two, forty operations in all.
const Part parts[] = {
    {"PN-100120", "Bracket, mounting", "6061-T6 aluminum", "Northfield Pumps", false, 3},
    {"PN-100245", "Shaft, drive", "4140 steel, prehardened", "Baystate Hydraulics", true, 3},
    {"PN-100388", "Housing, bearing", "A356 aluminum casting", "Northfield Pumps", false, 3},
    {"PN-100412", "Flange, outlet", "316 stainless steel", "Kestrel Marine", true, 3},
    {"PN-100575", "Plate, adapter", "6061-T6 aluminum", "Cedar Aero", false, 3},
    {"PN-100630", "Bushing, guide", "932 bronze", "Baystate Hydraulics", true, 3},
    {"PN-100781", "Manifold, valve", "6061-T6 aluminum", "Kestrel Marine", false, 3},
    {"PN-100809", "Pin, hinge", "17-4 PH stainless", "Cedar Aero", true, 3},
    {"PN-100954", "Cover, gearbox", "Ductile iron 65-45-12", "Northfield Pumps", false, 3},
    {"PN-101067", "Spacer, stepped", "1018 steel", "Halvorsen Ag", true, 3},
    {"PN-101132", "Clamp arm", "4140 steel, prehardened", "Halvorsen Ag", false, 3},
    {"PN-101290", "Nozzle, spray", "303 stainless steel", "Kestrel Marine", true, 3},
    {"PN-101345", "Block, sensor", "Delrin acetal", "Cedar Aero", false, 2},
    {"PN-101408", "Knob, adjusting", "6061-T6 aluminum", "Halvorsen Ag", true, 2},
};

// Machines by index into machineCatalog(): MILL-1, LATHE-1, MILL-2, LATHE-2, HMC-1.
int machineFor(const Part &part, int op, int partIndex)
{
    // Turned parts run their first two operations on a lathe, alternating by part index, and every
    // other operation cycles through the three mills. For part index 1 (turned), op 0 takes
    // lathes[1], which is LATHE-2; op 1 takes lathes[0], LATHE-1; op 2 takes mills[0], MILL-1.
    const int mills[] = {0, 2, 4};
    const int lathes[] = {1, 3};
    if (part.turned && op < 2)
        return lathes[(partIndex + op) % 2];
    return mills[(partIndex + op) % 3];
}

// opWork is indexed by o % 4. turnWork is indexed by o, for the first three operations of turned
// parts only.
const char *const opWork[] = {"first side", "second side", "drill and tap", "finish"};
const char *const turnWork[] = {"turn OD and face", "turn second end", "mill flats and cross holes"};
const char *const programmers[] = {"J. Okafor", "M. Lindqvist", "R. Patel"};

// Small pictures drawn with plain shapes (no fonts, so no display is needed).
QByteArray picture(const QColor &color, int shape)
{
    // A 160×120 image on an off-white ground. shape % 4 picks one of four outlines, so consecutive
    // shape values give varied pictures.
    QImage img(160, 120, QImage::Format_ARGB32);
    img.fill(QColor(245, 245, 240));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(160), 3));
    p.setBrush(color);
    switch (shape % 4) {
    case 0:
        p.drawRoundedRect(30, 25, 100, 70, 10, 10);
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(80, 60), 18, 18);
        break;
    case 1:
        p.drawRect(20, 50, 120, 20);
        p.drawRect(45, 40, 40, 40);
        break;
    case 2:
        p.drawEllipse(QPoint(80, 60), 45, 45);
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(80, 60), 15, 15);
        break;
    default: {
        QPainterPath path;
        path.moveTo(20, 100);
        path.lineTo(80, 15);
        path.lineTo(140, 100);
        path.closeSubpath();
        p.drawPath(path);
    }
    }
    // The painter must end before the image is saved, so that all drawing is in the encoded PNG.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    // A failure to encode throws ToolError, which stops the workspace build.
    if (!buffer.open(QIODevice::WriteOnly) || !img.save(&buffer, "PNG"))
        throw ToolError(QStringLiteral("cannot draw a picture"));
    return png;
}

// A library row together with the key the database gave it on insert, so items can copy the row
// and link to the key.
struct LibraryEntry {
    qint64 key;
    Row row;
};

// Library rows by kind and machine.
using Library = std::map<std::pair<int, int>, std::vector<LibraryEntry>>;

// Holds the data each build step hands to the later ones. It borrows the writer, which must
// outlive it.
class DemoBuilder {
public:
    explicit DemoBuilder(WorkspaceWriter &w) : w_(w) {}

    void writePictures()
    {
        const QColor colors[] = {QColor(70, 130, 180), QColor(200, 120, 50), QColor(90, 160, 90),
                                 QColor(160, 80, 160), QColor(190, 60, 60),  QColor(60, 150, 150),
                                 QColor(150, 150, 60), QColor(110, 110, 110)};
        // n keeps counting across kinds and parts, so each picture gets its own colour and shape
        // pair (colours cycle every 8). The machine picture reuses colour 7 with shape 1.
        int n = 0;
        for (const ItemKind &kind : itemKinds()) {
            // Each file is named after its item table in lower case. Its workspace path is kept
            // for the library rows and items of that kind.
            const QString file = QStringLiteral("%1.png").arg(QString::fromLatin1(kind.itemTable).toLower());
            w_.writeFile(file, picture(colors[n % 8], n));
            kindPictures_.push_back(w_.path(file));
            ++n;
        }
        w_.writeFile(QStringLiteral("machine.png"), picture(colors[7], 1));
        machinePicture_ = w_.path(QStringLiteral("machine.png"));
        for (const Part &part : parts) {
            const QString file = QStringLiteral("%1.png").arg(QLatin1String(part.number));
            w_.writeFile(file, picture(colors[n % 8], n));
            partPictures_.push_back(w_.path(file));
            ++n;
        }
    }

    void fillLibrary(Database &db)
    {
        const auto &machines = machineCatalog();
        // The pair of k (the index into itemKinds) and m (the machine) is the same pair that keys
        // library_ for insertItems.
        for (int k = 0; k < int(itemKinds().size()); ++k) {
            const ItemKind &kind = itemKinds()[size_t(k)];
            Statement ins = prepareInsert(db, QLatin1String(kind.libraryTable), libraryInsertColumns(kind));
            int index = 0;
            for (int m = 0; m < DemoMachines; ++m) {
                // index runs over all 40 rows of a kind (5 machines × 8 rows), so each row gets
                // its own generated content.
                for (int j = 0; j < LibraryRowsPerMachine; ++j, ++index) {
                    Row row =
                        libraryRow(kind, index, machines[size_t(m)], j % 2 == 0 ? kindPictures_[size_t(k)] : QString());
                    // Parameter 1 is the machine name, and the row's columns start at parameter 2.
                    ins.bind(1, machines[size_t(m)].name);
                    bindRow(ins, 2, row);
                    ins.run();
                    // lastInsertId is read right after run, before the next insert, so it is this
                    // row's key.
                    library_[{k, m}].push_back({db.lastInsertId(), std::move(row)});
                }
            }
        }
    }

    void fillGageControl(Database &db)
    {
        // Index 6 of itemKinds() is used as the gage kind. Its library columns plus serial number,
        // location and status make up the gagemaster insert.
        const ItemKind &gages = itemKinds()[6];
        QStringList cols = libraryInsertColumns(gages);
        cols << QStringLiteral("T_SERIAL_NO") << QStringLiteral("T_LOCATION") << QStringLiteral("T_STATUS");
        Statement ins = prepareInsert(db, QStringLiteral("gagemaster"), cols);
        const auto &machines = machineCatalog();
        // Fifteen gages spread over the five machines, one in three of them with a picture.
        for (int i = 0; i < 15; ++i) {
            const MachineInfo &m = machines[size_t(i % DemoMachines)];
            const Row row = libraryRow(gages, i, m, i % 3 == 0 ? kindPictures_[6] : QString());
            ins.bind(1, m.name);
            bindRow(ins, 2, row);
            // The extra columns follow the row's columns: with a row of n cells, they are
            // parameters n+2 to n+4.
            const int next = 2 + int(row.size());
            // Serial numbers step by 37 from a fixed base. Gage 4 is the only one out for
            // calibration.
            ins.bind(next, QStringLiteral("SN-%1").arg(48213 + i * 37));
            ins.bind(next + 1, QStringLiteral("Crib drawer %1").arg(i % 6 + 1));
            ins.bind(next + 2, i == 4 ? "Out for calibration" : "In service");
            ins.run();
        }
    }

    void fillPlan(Database &db)
    {
        // Machines come first, and each later step uses state left by the one before it: items
        // need operations_, and routers need operations_ too.
        insertMachines(db, DemoMachines, machinePicture_);
        insertOperations(db);
        insertItems(db);
        insertRouters(db);
    }

private:
    struct Operation {
        qint64 id;
        int part;
        int machine;
    };

    void insertOperations(Database &db)
    {
        // Every programs column except the first is inserted, so the first column is left to the
        // database. The generated id is then read with lastInsertId. The binds below must follow
        // columnNames() order.
        const TableDef *t = findTable(QStringLiteral("programs"));
        QStringList cols = t->columnNames();
        cols.removeFirst();
        Statement ins = prepareInsert(db, QStringLiteral("programs"), cols);
        const auto &machines = machineCatalog();
        const QDateTime start(QDate(2024, 3, 4), QTime(7, 30));
        int opCount = 0;
        for (int p = 0; p < int(std::size(parts)); ++p) {
            const Part &part = parts[p];
            // opCount counts operations across all parts and drives every varied field below.
            for (int o = 0; o < part.operations; ++o, ++opCount) {
                const int m = machineFor(part, o, p);
                // Turned parts name lathe work for their first three operations, while other parts
                // cycle through opWork.
                const QString work = QString::fromLatin1(part.turned && o < 3 ? turnWork[o] : opWork[o % 4]);
                const QString reports[] = {QStringLiteral("Standard"), QStringLiteral("OperationSheet.qr2"), QString()};
                int c = 0;
                ins.bind(++c, part.number);
                // Operation numbers are 10, 20, 30 within each part.
                ins.bind(++c, QString::number((o + 1) * 10));
                ins.bind(++c, machines[size_t(m)].name);
                ins.bind(++c, QStringLiteral("%1 - %2").arg(QLatin1String(part.description), work));
                // The revision letter runs A to C by part index.
                ins.bind(++c, QString(QChar(u'A' + p % 3)));
                ins.bind(++c, part.customer);
                ins.bind(++c, part.material);
                // Program numbers O1000, O1010 and so on follow the overall operation count.
                ins.bind(++c, QStringLiteral("O%1").arg(1000 + opCount * 10));
                // The cycle time varies with opCount*7 mod 23. For opCount 3 this is 21, so the
                // time is 2.5 + 21*0.75 = 18.25.
                ins.bind(++c, 2.5 + (opCount * 7 % 23) * 0.75);
                ins.bind(++c, 20.0 + (opCount % 4) * 15);
                ins.bind(++c, programmers[opCount % 3]);
                // Each operation's date lies three days and 1700 seconds (28 minutes 20 seconds)
                // after the previous one.
                ins.bind(
                    ++c,
                    start.addDays(opCount * 3).addSecs(opCount * 1700).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                // The report cycles through a named report, a report file and none.
                ins.bind(++c, reports[opCount % 3]);
                ins.bind(++c, opCount % 2 == 0
                                  ? QStringLiteral("Deburr between operations.\nKeep parts in the foam tray.")
                                  : QString());
                ins.bind(++c, partPictures_[size_t(p)]);
                // Every third operation (opCount 1, 4, 7, …) points this column at the part's
                // picture, and the others at a web address built from the part number.
                ins.bind(++c, opCount % 3 == 1
                                  ? partPictures_[size_t(p)]
                                  : QStringLiteral("https://plm.example.com/parts/%1").arg(QLatin1String(part.number)));
                ins.run();
                // The id, part and machine are kept for insertItems and insertRouters.
                operations_.push_back({db.lastInsertId(), p, m});
            }
        }
    }

    // Items come from the library of the operation's machine. Most stay linked
    // and follow library changes; some are detached (T_USE_LINK false), some were
    // edited after the transfer, a few were typed in by hand and link to nothing.
    void insertItems(Database &db)
    {
        for (int k = 0; k < int(itemKinds().size()); ++k) {
            const ItemKind &kind = itemKinds()[size_t(k)];
            Statement ins = prepareInsert(db, QLatin1String(kind.itemTable), itemInsertColumns(kind));
            // Edited text goes into T_DESCRIPTION, or into T_CHARACTERISTIC for kinds without a
            // description.
            const int descCol = dataColumnIndex(kind, "T_DESCRIPTION");
            const int editCol = descCol >= 0 ? descCol : dataColumnIndex(kind, "T_CHARACTERISTIC");
            const int numberCol = dataColumnIndex(kind, "T_NUMBER");
            const int pictureCol = dataColumnIndex(kind, "T_PICTURE");
            // counter runs across all operations of one kind and decides which items become
            // hand-typed, detached or edited.
            int counter = 0;
            for (size_t o = 0; o < operations_.size(); ++o) {
                const Operation &op = operations_[o];
                // Two to five items per operation and kind, shifted by k so that tabs differ.
                const int count = 2 + int(o + size_t(k)) % 4;
                // Items draw only from the library rows of the operation's machine.
                const auto &rows = library_[{k, op.machine}];
                for (int s = 0; s < count; ++s, ++counter) {
                    // Spreads the choice over the machine's 8 rows. Operation 2, item 1 and kind 0
                    // give (6 + 5 + 0) % 8 = 3.
                    const LibraryEntry &lib = rows[size_t(int(o) * 3 + s * 5 + k) % rows.size()];
                    Row row = lib.row;
                    QVariant link = lib.key;
                    // Every sixth item (counter 5, 11, …) is detached while keeping its link key.
                    bool useLink = counter % 6 != 5;
                    // Counters 4, 13, 22 and so on get a fresh row with index 200 or more, outside
                    // the library's 0 to 39 range. That row is marked Special and has no link.
                    // This check comes before the % 5 one, so a counter that meets both (22) is
                    // hand-typed, not edited.
                    if (counter % 9 == 4) {
                        row = libraryRow(kind, 200 + counter, machineCatalog()[size_t(op.machine)], QString());
                        row[size_t(editCol)].text = "Special: " + row[size_t(editCol)].text;
                        link = QVariant();
                        useLink = false;
                    } else if (counter % 5 == 2) {
                        row[size_t(editCol)].text += " (changed for this job)";
                    }
                    // Items are numbered 1 to count within the tab, except the last item of the
                    // very first operation, which gets "*".
                    if (numberCol >= 0)
                        row[size_t(numberCol)] = Cell::fromVariant(
                            o == 0 && s == count - 1 ? QStringLiteral("*") : QString::number(s + 1), ColumnType::Text);
                    // The first item on each tab always has a picture: the kind's picture fills in
                    // when the library row had none.
                    if (s == 0 && row[size_t(pictureCol)].kind == Cell::Null)
                        row[size_t(pictureCol)] = Cell::fromVariant(kindPictures_[size_t(k)], ColumnType::Text);
                    // Parameters 1 to 4 are the operation id, the sort position, the library key
                    // or null, and the link flag. The data columns start at parameter 5.
                    ins.bind(1, op.id).bind(2, double(s)).bindVariant(3, link).bind(4, useLink);
                    bindRow(ins, 5, row);
                    ins.run();
                }
            }
            // A tool row whose operation was deleted: it belongs to no operation
            // but still follows its library row.
            if (qstrcmp(kind.itemTable, "Tools") == 0) {
                // Copies the first library row of machine 0 and numbers it 1.
                const LibraryEntry &lib = library_[{k, 0}].front();
                Row row = lib.row;
                row[size_t(numberCol)] = Cell::fromVariant(QStringLiteral("1"), ColumnType::Text);
                // Bound to operation id 0 at position 0, still linked to the library key with the
                // link flag on.
                ins.bind(1, qint64(0)).bind(2, 0.0).bind(3, lib.key).bind(4, true);
                bindRow(ins, 5, row);
                ins.run();
            }
        }
    }

    void insertRouters(Database &db)
    {
        Statement head =
            prepareInsert(db, QStringLiteral("routerheading"),
                          {QStringLiteral("routernumber"), QStringLiteral("partnumber"), QStringLiteral("description"),
                           QStringLiteral("revision"), QStringLiteral("customer"), QStringLiteral("router_date"),
                           QStringLiteral("router_memo")});
        Statement link =
            prepareInsert(db, QStringLiteral("RouterOpLink"),
                          {QStringLiteral("Router_ID"), QStringLiteral("P_ID"), QStringLiteral("SeqOrder")});
        // addRouter writes one heading, then links each operation in the given order with SeqOrder
        // 1, 2 and so on. The day of the router date is number % 28 + 1 as two digits: 1001 gives
        // 22.
        auto addRouter = [&](int number, int part, const std::vector<qint64> &ops, const char *memo) {
            head.bind(1, QStringLiteral("R-%1").arg(number))
                .bind(2, parts[part].number)
                .bind(3, QStringLiteral("Routing, %1").arg(QLatin1String(parts[part].description)))
                .bind(4, QString(QChar(u'A' + part % 3)))
                .bind(5, parts[part].customer)
                .bind(6, QStringLiteral("2024-04-%1 08:00:00").arg(number % 28 + 1, 2, 10, QLatin1Char('0')))
                .bind(7, memo);
            head.run();
            const qint64 router = db.lastInsertId();
            int seq = 0;
            for (qint64 op : ops) {
                link.bind(1, router).bind(2, op).bind(3, double(++seq));
                link.run();
            }
        };
        // Returns a part's operation ids in insertion order, which is operation order.
        auto opsOf = [&](int part) {
            std::vector<qint64> ids;
            for (const Operation &op : operations_)
                if (op.part == part)
                    ids.push_back(op.id);
            return ids;
        };
        addRouter(1001, 0, opsOf(0), "Anodize clear after operation 30 (outside service).");
        // Routers 1002 and 1005 are given no memo.
        addRouter(1002, 1, opsOf(1), nullptr);
        addRouter(1003, 2, opsOf(2), "Castings from the foundry are inspected on receipt.");
        // An assembly router that borrows operations of two other parts: an
        // operation may stand on several routers.
        std::vector<qint64> assembly = opsOf(3);
        const std::vector<qint64> bushing = opsOf(5);
        assembly.insert(assembly.end(), bushing.begin(), bushing.end());
        // Router 1004 holds part 3's three operations followed by part 5's three, sequenced 1 to
        // 6.
        addRouter(1004, 3, assembly, "Press bushing PN-100630 into the flange after machining.");
        addRouter(1005, 6, opsOf(6), nullptr);
    }

    WorkspaceWriter &w_;
    std::vector<QString> kindPictures_;
    std::vector<QString> partPictures_;
    QString machinePicture_;
    Library library_;
    std::vector<Operation> operations_;
};

} // namespace

void createDemoWorkspace(const QString &folder, bool force)
{
    // The writer is given the names of every file the demo produces, along with force.
    WorkspaceWriter w(folder, force,
                      {QLatin1String(PlanFileName), QLatin1String(SettingsFileName), QLatin1String(LibraryFileName),
                       QLatin1String(GageControlFileName), QLatin1String(IniFileName)});
    DemoBuilder demo(w);
    // Pictures come first because library, gage and plan rows store their paths.
    demo.writePictures();
    // The library is built before the plan, since items copy the rows and keys collected here.
    w.buildDatabase(QLatin1String(LibraryFileName), DatabaseFile::Library, [&](Database &db) { demo.fillLibrary(db); });
    w.buildDatabase(QLatin1String(GageControlFileName), DatabaseFile::GageControl,
                    [&](Database &db) { demo.fillGageControl(db); });
    w.buildDatabase(QLatin1String(PlanFileName), DatabaseFile::Plan, [&](Database &db) { demo.fillPlan(db); });
    w.buildDatabase(QLatin1String(SettingsFileName), DatabaseFile::Settings,
                    [](Database &db) { writeSettingsContent(db, machineNames(DemoMachines)); });

    // The default keys are adjusted here and written only after the reports.
    IniKeys keys = defaultIniKeys();
    // Named but off, so a user can try the gage-control library by ticking one box.
    setIniKey(keys, QStringLiteral("GageControlDatabase"), w.path(QLatin1String(GageControlFileName)));
    setIniKey(keys, QStringLiteral("UseGageControl"), QStringLiteral("0"));
    // One user menu entry that points at the workspace folder, with an empty parameter.
    setIniKey(keys, QStringLiteral("UserMenuItem1"), QStringLiteral("Workspace folder"));
    setIniKey(keys, QStringLiteral("UserMenuCommand1"), w.folder());
    setIniKey(keys, QStringLiteral("UserMenuParam1"), QString());
    writeDemoReports(w);
    w.writeIni(keys);
    // commit comes last, after every database, report and the ini file have been written.
    w.commit();
}

void writeDemoReports(WorkspaceWriter &w)
{
    // In the workspace folder: the program lists the reports of the folder it starts
    // in, and the report folder setting stays empty.
    for (const QString &name : QDir(QStringLiteral(":/demoreports")).entryList(QDir::Files)) {
        // Each file in the :/demoreports resource folder is copied under its own name. A file that
        // cannot be read throws ToolError.
        QFile report(QStringLiteral(":/demoreports/") + name);
        if (!report.open(QIODevice::ReadOnly))
            throw ToolError(QStringLiteral("cannot read the report %1 built into verodan-db").arg(name));
        w.writeFile(name, report.readAll());
    }
}

} // namespace verodan::dbtool
