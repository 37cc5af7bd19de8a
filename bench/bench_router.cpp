// The router window: moving through the router list (the operations following),
// Move Up on a long router and deleting all routers with their operations, each
// against the raw SQLite floor of the same statements measured in the same run. Each
// benchmark reports x_raw: its time divided by the floor's.
#include "bench/benchworkspace.h"

#include "app/startup.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/sqldialect.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "router/router.h"
#include "router/routerlinks.h"
#include "shell/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int Routers = 1000;
constexpr int LinksPerRouter = 20;
constexpr int LongRouter = Routers + 1; // 200 links
constexpr int LongRouterLinks = 200;
constexpr int DeletedRouters = 500;

// CPU time of this thread since from.
double seconds(double from)
{
    return threadSeconds() - from;
}

// The items statement of a router, prepared fresh and read whole: the floor of
// what the operations grid does when the router list moves.
void rawItems(RawStatements &raw, qint64 router)
{
    sqlite3_stmt *stmt = raw.fresh(translateSql(RouterLinks::itemsStatement(router)));
    benchmark::DoNotOptimize(stepAll(stmt));
    sqlite3_finalize(stmt);
}

QString numbers(int last, int first = 1)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) ")
        .arg(first)
        .arg(last);
}

// Operations 1 .. routers * links (with one row in every item table when items),
// routers 1 .. routers of links each, in order.
QString routerData(int routers, int links, bool items)
{
    const int operations = routers * links;
    QString sql = numbers(operations)
                  + QStringLiteral("INSERT INTO programs(P_ID, P_PART_NUMBER, P_OPERATION, T_MACHINE) "
                                   "SELECT i, 'PN-' || i, '10', 'LATHE-1' FROM n;");
    if (items)
        for (const char *table : BenchItemTables)
            sql += numbers(operations)
                   + QStringLiteral("INSERT INTO \"%1\"(S_ID, S_NUMBER) SELECT i, 0 FROM n;").arg(QLatin1String(table));
    sql += numbers(routers)
           + QStringLiteral("INSERT INTO routerheading(router_id, routernumber, partnumber) "
                            "SELECT i, 'R' || i, 'PN-' || i FROM n;");
    sql += numbers(operations - 1, 0)
           + QStringLiteral("INSERT INTO RouterOpLink(Router_ID, P_ID, SeqOrder) SELECT i / %1 + 1, i + 1, i % %1 + 1 "
                            "FROM n;")
                 .arg(links);
    return sql;
}

// A workspace made by "verodan-db create" holding planSql's rows; the program started
// on it with the router window shown.
class RouterWorkspace : public BenchProgram {
public:
    explicit RouterWorkspace(const QString &planSql)
        : BenchProgram([&planSql](const QString &dir) {
              SqlConnection plan;
              plan.open(dir + QStringLiteral("Verodan.mdb"));
              plan.executeNative(QStringLiteral("BEGIN;") + planSql + QStringLiteral("COMMIT;"));
          })
    {
        if (started() && Router)
            Router->show();
    }
    bool started() const { return BenchProgram::started() && Router; }
};

// One pass down 1,000 routers of 20 links: every move reads the router's operations
// into the operations grid. Floor: the same statement per router, prepared and read.
void BM_RouterScroll1000(benchmark::State &state)
{
    RouterWorkspace w(routerData(Routers, LinksPerRouter, false));
    if (!w.started()) {
        state.SkipWithError("start-up failed");
        return;
    }
    Dataset &routers = DataModule1->RouterQuery;
    RawStatements raw(DataModule1->ADOConnection1);
    std::vector<double> mine, floor;
    for (auto _ : state) {
        auto t0 = threadSeconds();
        for (int r = 0; r < routers.recordCount(); ++r)
            routers.moveTo(r);
        mine.push_back(seconds(t0));

        state.PauseTiming();
        if (DataModule1->RouterItemsQuery.recordCount() != LinksPerRouter) {
            state.SkipWithError("the operations did not follow");
            break;
        }
        const int field = routers.fieldIndex(QStringLiteral("router_id"));
        std::vector<qint64> ids;
        for (int r = 0; r < routers.recordCount(); ++r)
            ids.push_back(routers.valueAt(r, field).toLongLong());
        t0 = threadSeconds();
        for (qint64 id : ids)
            rawItems(raw, id);
        floor.push_back(seconds(t0));
        routers.first();
        state.ResumeTiming();
    }
    reportMedians(state, mine, floor);
}

// Move Up on the middle link of a 200-link router, numbered whole: the links read,
// three numbers written, the operations read again and the moved one made current.
// Floor: the same statements (links read, three updates in one transaction, the
// operations read).
void BM_RouterMoveUp200(benchmark::State &state)
{
    RouterWorkspace w(
        routerData(Routers, LinksPerRouter, false)
        + QStringLiteral("INSERT INTO routerheading(router_id, routernumber) VALUES (%1, 'LONG');").arg(LongRouter)
        + numbers(LongRouterLinks)
        + QStringLiteral("INSERT INTO RouterOpLink(Router_ID, P_ID, SeqOrder) SELECT %1, i, i FROM n;")
              .arg(LongRouter));
    if (!w.started()) {
        state.SkipWithError("start-up failed");
        return;
    }
    TDataModule1 &dm = *DataModule1;
    dm.RouterQuery.locate(QStringLiteral("router_id"), LongRouter);
    Dataset &items = dm.RouterItemsQuery;
    SqlConnection &c = dm.ADOConnection1;
    RawStatements raw(c);
    constexpr int Row = LongRouterLinks / 2;
    std::vector<double> mine, floor;
    for (auto _ : state) {
        state.PauseTiming();
        items.moveTo(Row);
        const qint64 moved = items.asInteger(QStringLiteral("programs.P_ID"));
        state.ResumeTiming();

        auto t0 = threadSeconds();
        Router->MoveUpClick();
        mine.push_back(seconds(t0));

        state.PauseTiming();
        if (items.asInteger(QStringLiteral("programs.P_ID")) != moved || items.position() != Row - 1) {
            state.SkipWithError("the link did not move");
            break;
        }
        // The same pair swapped back, the raw way.
        t0 = threadSeconds();
        {
            sqlite3_stmt *read = raw.cached(QStringLiteral(
                "SELECT OpLink_ID, P_ID, SeqOrder FROM RouterOpLink WHERE Router_ID=? ORDER BY SeqOrder, OpLink_ID"));
            sqlite3_bind_int64(read, 1, LongRouter);
            qint64 ids[2] = {0, 0};
            int at = 0;
            while (sqlite3_step(read) == SQLITE_ROW) {
                if (at == Row - 1 || at == Row)
                    ids[at - (Row - 1)] = sqlite3_column_int64(read, 0);
                benchmark::DoNotOptimize(sqlite3_column_double(read, 2));
                ++at;
            }
            sqlite3_reset(read);
            Transaction t(c);
            sqlite3_stmt *write = raw.cached(QStringLiteral("UPDATE RouterOpLink SET SeqOrder=? WHERE OpLink_ID=?"));
            const double s = Row + 1;
            const std::pair<qint64, double> writes[] = {{ids[1], s - 2 + 0.1}, {ids[0], s}, {ids[1], s - 1}};
            for (const auto &[id, seq] : writes) {
                sqlite3_bind_double(write, 1, seq);
                sqlite3_bind_int64(write, 2, id);
                sqlite3_step(write);
                sqlite3_reset(write);
            }
            t.commit();
            rawItems(raw, LongRouter);
        }
        floor.push_back(seconds(t0));
        items.refresh();
        state.ResumeTiming();
    }
    reportMedians(state, mine, floor);
}

// Delete-all on 500 listed routers of 20 links, each link to an operation of its own
// with one row in every item table: 10,000 operations go with their items and links.
// Floor: the same statements, one transaction per router.
void BM_RouterDeleteAll500(benchmark::State &state)
{
    RouterWorkspace w{QString()};
    if (!w.started()) {
        state.SkipWithError("start-up failed");
        return;
    }
    TDataModule1 &dm = *DataModule1;
    SqlConnection &c = dm.ADOConnection1;
    QString empty = QStringLiteral("DELETE FROM programs; DELETE FROM routerheading; DELETE FROM RouterOpLink;");
    for (const char *table : BenchItemTables)
        empty += QStringLiteral("DELETE FROM \"%1\";").arg(QLatin1String(table));
    auto reset = [&] {
        c.executeNative(QStringLiteral("BEGIN;") + empty + routerData(DeletedRouters, LinksPerRouter, true)
                        + QStringLiteral("COMMIT;"));
        dm.RouterQuery.refresh();
        dm.RouterQuery.first();
        dm.ProgQuery.refresh();
    };
    RawStatements raw(c);
    std::vector<double> mine, floor;
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        Router->TeEdit2->setText(QStringLiteral("DELETEALL"));
        Router->RouterGrid->setFocus();
        w.prompts().push(Prompter::Button::Ok);
        state.ResumeTiming();

        auto t0 = threadSeconds();
        Router->TeSpeedButton2Click();
        mine.push_back(seconds(t0));

        state.PauseTiming();
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM programs")).toInt() != 0
            || c.scalar(QStringLiteral("SELECT COUNT(*) FROM Tools")).toInt() != 0) {
            state.SkipWithError("the routers' operations were not deleted");
            break;
        }
        reset();
        t0 = threadSeconds();
        for (int router = 1; router <= DeletedRouters; ++router) {
            Transaction t(c);
            sqlite3_stmt *read = raw.cached(QStringLiteral(
                "SELECT OpLink_ID, P_ID, SeqOrder FROM RouterOpLink WHERE Router_ID=? ORDER BY SeqOrder, OpLink_ID"));
            sqlite3_bind_int64(read, 1, router);
            std::vector<qint64> operations;
            while (sqlite3_step(read) == SQLITE_ROW)
                operations.push_back(sqlite3_column_int64(read, 1));
            sqlite3_reset(read);
            for (qint64 op : operations) {
                sqlite3_stmt *exists = raw.cached(QStringLiteral("SELECT 1 FROM programs WHERE P_ID=?"));
                sqlite3_bind_int64(exists, 1, op);
                const bool found = sqlite3_step(exists) == SQLITE_ROW;
                sqlite3_reset(exists);
                if (!found)
                    continue;
                auto run = [&](const QString &sql) {
                    sqlite3_stmt *del = raw.cached(sql);
                    sqlite3_bind_int64(del, 1, op);
                    sqlite3_step(del);
                    sqlite3_reset(del);
                };
                for (const char *table : BenchItemTables)
                    run(QStringLiteral("DELETE FROM \"%1\" WHERE S_ID=?").arg(QLatin1String(table)));
                run(QStringLiteral("DELETE FROM RouterOpLink WHERE P_ID=?"));
                run(QStringLiteral("DELETE FROM programs WHERE P_ID=?"));
            }
            sqlite3_stmt *del = raw.cached(QStringLiteral("DELETE FROM routerheading WHERE router_id=?"));
            sqlite3_bind_int64(del, 1, router);
            sqlite3_step(del);
            sqlite3_reset(del);
            t.commit();
        }
        floor.push_back(seconds(t0));
        state.ResumeTiming();
    }
    reportMedians(state, mine, floor);
}

} // namespace

BENCHMARK(BM_RouterScroll1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RouterMoveUp200)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_RouterDeleteAll500)->Unit(benchmark::kMillisecond)->Iterations(3);
