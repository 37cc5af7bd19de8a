// Operation list rebuilds and the multi-row item commands over the benchmark
// workspace, each against the raw SQLite floor of the same statements measured in the
// same run. Each benchmark reports x_raw: its time divided by the floor's.
#include "bench/benchworkspace.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "grid/dbgrid.h"
#include "plan/itemcommands.h"
#include "plan/operationlist.h"
#include "shell/prompter.h"

#include <QCoreApplication>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The data module on the benchmark workspace with the item lists following the list.
struct Workspace {
    TDataModule1 dm;
    RawStatements raw{dm.ADOConnection1};
    Workspace()
    {
        dm.ADOConnection1.open(benchPlanFile());
        dm.ProgQuery.setSql(QStringLiteral("select * from programs where P_ID=1"));
        dm.ProgQuery.open();
        for (Dataset *d : dm.itemTables())
            d->open();
    }
    SqlConnection &conn() { return dm.ADOConnection1; }

    // Floor of a list rebuild: the statement stepped with every value read, then the
    // seven item statements for its first operation.
    double rawListSeconds(const QString &statement)
    {
        double best = 1e9;
        for (int round = 0; round < 4; ++round) { // the first round only warms the cache
            const auto t0 = Clock::now();
            sqlite3_stmt *stmt = raw.fresh(statement);
            qint64 first = -1;
            benchmark::DoNotOptimize(stepAll(stmt, &first));
            sqlite3_finalize(stmt);
            readItems(first);
            if (round > 0)
                best = std::min(best, seconds(t0));
        }
        return best;
    }
    void readItems(qint64 operation)
    {
        for (const char *table : BenchItemTables) {
            sqlite3_stmt *s =
                raw.cached(QStringLiteral("select * from \"%1\" where \"S_ID\"=? order by \"S_ID\", \"S_NUMBER\"")
                               .arg(QLatin1String(table)));
            sqlite3_bind_int64(s, 1, operation);
            benchmark::DoNotOptimize(stepAll(s));
            sqlite3_reset(s);
        }
    }

    // A new operation with rowsPerTable rows in each of the given tables; its key.
    qint64 makeOperation(int rowsPerTable, int tables)
    {
        Transaction t(conn());
        conn().executeNative(
            QStringLiteral("INSERT INTO programs(P_PART_NUMBER, P_OPERATION) VALUES('ZZ-BENCH', '10')"));
        const qint64 id = conn().lastInsertId();
        for (int k = 0; k < tables; ++k)
            for (int i = 0; i < rowsPerTable; ++i)
                conn().executeNative(
                    QStringLiteral("INSERT INTO \"%1\"(S_ID, S_NUMBER, T_MEMO) VALUES(?, ?, 'bench row')")
                        .arg(QLatin1String(BenchItemTables[k])),
                    {id, double(i) + 0.5});
        t.commit();
        return id;
    }
};

void listRebuild(benchmark::State &state, const OperationList::Inputs &in, bool search)
{
    Workspace w;
    const QString statement = search ? OperationList::searchStatement(in, QStringLiteral("Tools"))
                                     : OperationList::filterStatement(in, QStringLiteral("Tools"));
    const double raw = w.rawListSeconds(statement);
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // As the window does it: build the statement, replace and reopen.
        const QString built = search ? OperationList::searchStatement(in, QStringLiteral("Tools"))
                                     : OperationList::filterStatement(in, QStringLiteral("Tools"));
        OperationList::reopen(w.dm.ProgQuery, built);
        total += seconds(t0);
        rows = w.dm.ProgQuery.recordCount();
    }
    state.counters["x_raw"] = total / double(state.iterations()) / raw;
    state.counters["raw_ms"] = raw * 1000;
    state.counters["rows"] = rows;
}

void BM_FilterOperationsMode2(benchmark::State &state)
{
    listRebuild(state, {QStringLiteral("P_PART_NUMBER"), QStringLiteral("PN-10"), {}, {}, {}}, false);
}

void BM_FilterOperationsMode3(benchmark::State &state)
{
    listRebuild(state,
                {{}, {}, QStringLiteral("P_PART_NUMBER"), QStringLiteral("T_DESCRIPTION"), QStringLiteral("Center")},
                false);
}

void BM_SearchItems(benchmark::State &state)
{
    listRebuild(state, {{}, {}, {}, QStringLiteral("T_DESCRIPTION"), QStringLiteral("Center")}, true);
}

// RenumberItems over a tool list of 200 rows whose numbers all need changing.
void BM_RenumberItems200(benchmark::State &state)
{
    constexpr int Rows = 200;
    Workspace w;
    const qint64 id = w.makeOperation(Rows, 1);
    w.dm.ProgQuery.setSql(QStringLiteral("select * from programs where P_ID=%1").arg(id));
    w.dm.ProgQuery.open();
    Dataset &tools = w.dm.ToolTable;
    std::vector<qint64> keys;
    for (int p = 0; p < tools.recordCount(); ++p)
        keys.push_back(tools.valueAt(p, tools.fieldIndex(QStringLiteral("S_COUNTER"))).toLongLong());
    const QString shift = QStringLiteral("UPDATE Tools SET S_NUMBER = S_NUMBER + 0.5 WHERE S_ID=%1").arg(id);

    // The floor: the same 200 updates by key, prepared once, in one transaction, and
    // the list read again (the command shows the new order). Both sides are medians:
    // now and then a commit also writes the log back into the database, and a mean
    // of one side against a best of the other would compare different things.
    constexpr int Rounds = 50;
    sqlite3_stmt *list = w.raw.fresh(QStringLiteral("select * from Tools where S_ID=? order by S_ID, S_NUMBER"));
    std::vector<double> rawTimes;
    for (int round = 0; round < Rounds; ++round) {
        w.conn().executeNative(shift);
        const auto t0 = Clock::now();
        sqlite3_stmt *s = w.raw.cached(QStringLiteral("UPDATE \"Tools\" SET \"S_NUMBER\"=? WHERE \"S_COUNTER\"=?"));
        w.conn().begin();
        for (int i = 0; i < Rows; ++i) {
            sqlite3_bind_double(s, 1, double(i));
            sqlite3_bind_int64(s, 2, keys[size_t(i)]);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        w.conn().commit();
        sqlite3_bind_int64(list, 1, id);
        benchmark::DoNotOptimize(stepAll(list));
        sqlite3_reset(list);
        rawTimes.push_back(seconds(t0));
    }
    sqlite3_finalize(list);

    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        w.conn().executeNative(shift);
        tools.refresh();
        tools.moveTo(Rows / 2);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        ItemCommands::RenumberItems(tools);
        times.push_back(seconds(t0));
    }
    w.dm.ProgQuery.close();
    removeBenchOperation(w.conn(), id);
    const double raw = median(rawTimes);
    state.counters["x_raw"] = median(times) / raw;
    state.counters["raw_us"] = raw * 1e6;
    state.counters["median_us"] = median(times) * 1e6;
}

// Delete Operation on an operation with 140 item rows (20 in each list). Every round
// makes two such operations and deletes one by the floor's statements, the other by
// the command, so both sides meet the same database state and the same load on the
// machine. Both report medians of the thread's CPU time (x_raw; the wall clock's
// ratio is x_raw_wall). The floor: the same deletes by key in one transaction, then
// the item lists of the operation that becomes current. With grids, each list is
// shown in a grid as the main window shows it; their painting is not timed, and
// both sides begin right after it.
void deleteOperation140(benchmark::State &state, bool grids)
{
    constexpr int PerTable = 20;
    Workspace w;
    ScriptedPrompter yes;
    PrompterScope scope(yes);
    std::vector<std::unique_ptr<DBGrid>> views;
    if (grids) {
        for (DataSource *source :
             {&w.dm.ProgDataSource, &w.dm.ToolDataSource, &w.dm.FixtureDataSource, &w.dm.GageDataSource,
              &w.dm.ProcessDataSource, &w.dm.ControlDataSource, &w.dm.SetupDataSource, &w.dm.InspectionDataSource}) {
            views.push_back(std::make_unique<DBGrid>());
            views.back()->setDataSource(source);
            views.back()->resize(640, 200);
            views.back()->show();
        }
        QCoreApplication::processEvents();
    }

    // Both sides start right after the grids have painted, as the command does in the
    // program: a paint pass leaves other data in the processor's caches.
    auto paint = [&views] {
        for (auto &v : views)
            v->viewport()->repaint();
    };

    auto rawDelete = [&w, &paint](qint64 id) {
        std::vector<std::pair<int, qint64>> rows;
        for (int k = 0; k < 7; ++k) {
            sqlite3_stmt *s = w.raw.cached(
                QStringLiteral("select S_COUNTER from \"%1\" where S_ID=?").arg(QLatin1String(BenchItemTables[k])));
            sqlite3_bind_int64(s, 1, id);
            while (sqlite3_step(s) == SQLITE_ROW)
                rows.emplace_back(k, sqlite3_column_int64(s, 0));
            sqlite3_reset(s);
        }
        paint();
        const double cpu0 = threadSeconds();
        const auto t0 = Clock::now();
        w.conn().begin();
        for (const auto &[k, key] : rows) {
            sqlite3_stmt *s = w.raw.cached(
                QStringLiteral("DELETE FROM \"%1\" WHERE \"S_COUNTER\"=?").arg(QLatin1String(BenchItemTables[k])));
            sqlite3_bind_int64(s, 1, key);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_stmt *p = w.raw.cached(QStringLiteral("DELETE FROM \"programs\" WHERE \"P_ID\"=?"));
        sqlite3_bind_int64(p, 1, id);
        sqlite3_step(p);
        sqlite3_reset(p);
        w.conn().commit();
        w.readItems(1);
        return std::pair{threadSeconds() - cpu0, seconds(t0)};
    };

    std::vector<double> rawTimes, times, rawWall, wall;
    int left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto [rawCpu, rawElapsed] = rawDelete(w.makeOperation(PerTable, 7));
        rawTimes.push_back(rawCpu);
        rawWall.push_back(rawElapsed);
        const qint64 id = w.makeOperation(PerTable, 7);
        w.dm.ProgQuery.setSql(
            QStringLiteral("select * from programs where P_ID in (%1, 1) order by P_ID desc").arg(id));
        w.dm.ProgQuery.open();
        if (grids)
            QCoreApplication::processEvents();
        yes.clear();
        yes.push(Prompter::Button::Yes);
        paint();
        state.ResumeTiming();
        const double cpu0 = threadSeconds();
        const auto t0 = Clock::now();
        ItemCommands::DeleteOperation(w.dm, yes, CommandOriginator::User);
        times.push_back(threadSeconds() - cpu0);
        wall.push_back(seconds(t0));
        left = w.dm.ProgQuery.recordCount();
        if (grids) {
            // Painting is the grid benchmarks' business; it happens outside the timing.
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    const double raw = median(rawTimes);
    state.counters["x_raw"] = median(times) / raw;
    state.counters["raw_us"] = raw * 1e6;
    state.counters["median_us"] = median(times) * 1e6;
    state.counters["x_raw_wall"] = median(wall) / median(rawWall);
    state.counters["ops_left"] = left;
}

void BM_DeleteOperation140(benchmark::State &state)
{
    deleteOperation140(state, false);
}

void BM_DeleteOperation140Grids(benchmark::State &state)
{
    deleteOperation140(state, true);
}

} // namespace

BENCHMARK(BM_FilterOperationsMode2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterOperationsMode3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchItems)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenumberItems200)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_DeleteOperation140)->Unit(benchmark::kMicrosecond)->Iterations(60);
BENCHMARK(BM_DeleteOperation140Grids)->Unit(benchmark::kMicrosecond)->Iterations(60);
