// Data layer against the raw SQLite floor on the same statements, in the same run.
// Each benchmark reports x_raw: its time (or bytes) divided by the floor's.
#include "bench/benchworkspace.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <sqlite3.h>

namespace {

// The floor and the Dataset run this same statement, so both read the same rows in the same order.
const char *const kProgSql = "select * from programs\norder by P_PART_NUMBER";

using Clock = std::chrono::steady_clock;

// Reads every value of a result the cheapest way SQLite allows; returns the bytes of values.
qint64 stepAllBytes(sqlite3_stmt *stmt)
{
    // Integers and floats count 8 bytes each, text and blobs count their length, and nulls count
    // nothing. For example, a row holding an integer, a null and a five-byte text adds 13.
    qint64 bytes = 0;
    const int n = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, i));
                bytes += 8;
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(stmt, i));
                bytes += 8;
                break;
            case SQLITE_NULL: break;
            // The text is fetched before its length is asked for, so the count is the byte length
            // of the text form.
            default: benchmark::DoNotOptimize(sqlite3_column_text(stmt, i)); bytes += sqlite3_column_bytes(stmt, i);
            }
        }
    }
    return bytes;
}

// `raw` is built on `conn`, so `conn` must stay declared first. The file is opened only in the
// constructor body, after both members exist.
struct Plan {
    SqlConnection conn;
    RawStatements raw{conn};
    Plan() { conn.open(benchPlanFile()); }
};

Plan &plan()
{
    // It is built on the first call, and every benchmark in this file then shares one connection.
    static Plan p;
    return p;
}

double rawProgQuerySeconds(qint64 *bytes = nullptr)
{
    // Best of three runs, so one slow run does not inflate the floor. Each run finalizes its
    // statement, so none is reused.
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
        const auto t0 = Clock::now();
        sqlite3_stmt *stmt = plan().raw.fresh(QString::fromLatin1(kProgSql));
        const qint64 b = stepAllBytes(stmt);
        sqlite3_finalize(stmt);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
        // Every run reads the same rows, so the byte count of any run will do; callers that need
        // only the time pass nothing.
        if (bytes)
            *bytes = b;
    }
    return best;
}

// Reports the floor on its own, so it can be compared with BM_OpenProgQuery directly.
void BM_RawProgQuery(benchmark::State &state)
{
    for (auto _ : state) {
        sqlite3_stmt *stmt = plan().raw.fresh(QString::fromLatin1(kProgSql));
        benchmark::DoNotOptimize(stepAllBytes(stmt));
        sqlite3_finalize(stmt);
    }
}

void BM_OpenProgQuery(benchmark::State &state)
{
    const double raw = rawProgQuerySeconds();
    double total = 0;
    for (auto _ : state) {
        Dataset d(QStringLiteral("ProgQuery"), &plan().conn);
        d.setSql(QString::fromLatin1(kProgSql));
        // The clock starts after construction and setSql, and close runs with timing paused, so
        // `total` holds only the opens. For example, an open of 30 ms against a 10 ms floor gives
        // x_raw 3.
        const auto t0 = Clock::now();
        d.open();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        d.close();
        state.ResumeTiming();
    }
    state.counters["x_raw"] = total / double(state.iterations()) / raw;
    state.counters["raw_ms"] = raw * 1000;
}

// Moving to another operation: the seven item tables re-read that operation's rows.
void BM_ScrollOperation(benchmark::State &state)
{
    TDataModule1 dm;
    dm.ADOConnection1.open(benchPlanFile());
    dm.ProgQuery.open();
    for (Dataset *d : dm.itemTables())
        d->open();
    const int count = dm.ProgQuery.recordCount();
    // A fixed seed gives the same sequence of operations in every run.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, count - 1);

    // The floor: seven prepared selects for the same operations.
    RawStatements statements(dm.ADOConnection1);
    // One prepared select for each of the seven item tables, read in the same key order the
    // datasets use.
    sqlite3_stmt *raw[7];
    for (int t = 0; t < 7; ++t)
        raw[t] =
            statements.fresh(QStringLiteral("select * from \"%1\" where \"S_ID\"=? order by \"S_ID\", \"S_NUMBER\"")
                                 .arg(QString::fromLatin1(BenchItemTables[t])));
    std::vector<int> positions(2000);
    for (int &p : positions)
        p = pick(rng);
    // The keys are looked up before any timing, so the floor reads exactly the operations the
    // measured loop moves to.
    std::vector<qint64> keys;
    for (int p : positions)
        keys.push_back(dm.ProgQuery.valueAt(p, dm.ProgQuery.fieldIndex(QStringLiteral("P_ID"))).toLongLong());
    double rawSeconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto t0 = Clock::now();
        for (qint64 key : keys)
            for (sqlite3_stmt *s : raw) {
                sqlite3_bind_int64(s, 1, key);
                benchmark::DoNotOptimize(stepAllBytes(s));
                sqlite3_reset(s);
            }
        // Seconds per operation visited, summed over all seven tables, best of three rounds.
        rawSeconds =
            std::min(rawSeconds, std::chrono::duration<double>(Clock::now() - t0).count() / double(keys.size()));
    }
    for (sqlite3_stmt *s : raw)
        sqlite3_finalize(s);

    size_t i = 0;
    int rows = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        // After 2000 iterations the modulo wraps, and the positions are revisited in the same
        // order.
        dm.ProgQuery.moveTo(positions[i++ % positions.size()]);
        rows += dm.ToolTable.recordCount();
    }
    // Wall time of the whole loop divided by iterations, so the move and the item re-reads it
    // triggers are both counted.
    const double mine = std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
    benchmark::DoNotOptimize(rows);
    state.counters["x_raw"] = mine / rawSeconds;
    state.counters["raw_us"] = rawSeconds * 1e6;
}

// Memory of the opened operation list against the raw size of its values.
void BM_ProgQueryMemory(benchmark::State &state)
{
    qint64 rawBytes = 0;
    rawProgQuerySeconds(&rawBytes);
    qint64 held = 0;
    for (auto _ : state) {
        Dataset d(QStringLiteral("ProgQuery"), &plan().conn);
        d.setSql(QString::fromLatin1(kProgSql));
        d.open();
        // Only one iteration is registered, so `held` is that single open's storage.
        held = d.storageBytes();
    }
    // For example, 40 MB held against 10 MB of raw values gives 4.
    state.counters["x_raw"] = double(held) / double(rawBytes);
    state.counters["held_MB"] = double(held) / 1e6;
    state.counters["raw_MB"] = double(rawBytes) / 1e6;
}

} // namespace

BENCHMARK(BM_RawProgQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenProgQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
// No fixed count here: the library picks the iterations, and each one is a single move.
BENCHMARK(BM_ScrollOperation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgQueryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
