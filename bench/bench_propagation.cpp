// Library change propagation (Update All), the where-used list and the divergence
// marks of one grid screen over the benchmark workspace, each against the raw SQLite
// floor of the same work measured in the same run. Each reports x_raw: its CPU time
// divided by the floor's.
#include "bench/benchworkspace.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "library/divergence.h"
#include "library/propagation.h"

#include <QDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// CPU time of this thread since from.
double seconds(double from)
{
    return threadSeconds() - from;
}

// The plan and library databases of the benchmark workspace, the tool library listed whole.
struct Workspace {
    TDataModule1 dm;
    RawStatements raw{dm.ADOConnection1};
    RawStatements rawLibrary{dm.LibraryConnection};
    Workspace()
    {
        dm.ADOConnection1.open(benchPlanFile());
        dm.LibraryConnection.open(QDir(benchWorkspace()).filePath(QStringLiteral("ProcessLibrary.mdb")));
        dm.ToolQuery.setSql(QStringLiteral("select * from librarytools"));
        dm.ToolQuery.open();
    }
    SqlConnection &plan() { return dm.ADOConnection1; }
    SqlConnection &library() { return dm.LibraryConnection; }
};

// Update All over the 2,000 tool library rows after each row's vendor was changed:
// every followed item row takes the new vendor. Floor: one UPDATE per library row,
// all in one transaction, writing the same vendor into the same rows.
void BM_UpdateAll2000(benchmark::State &state)
{
    Workspace w;
    // The vendors as generated, put back (and pushed into the items) at the end.
    std::vector<std::pair<qint64, QString>> vendors;
    {
        Statement s = w.library().prepareFresh(QStringLiteral("SELECT s_counter, T_VENDOR FROM librarytools"));
        while (s.next())
            vendors.push_back({s.columnInt(0), s.columnText(1)});
    }
    const auto setVendors = [&](const QString &suffix) {
        Transaction t(w.library());
        for (const auto &[key, vendor] : vendors)
            w.library().executeNative(QStringLiteral("UPDATE librarytools SET T_VENDOR=? WHERE s_counter=?"),
                                      {vendor + suffix, key});
        t.commit();
        w.dm.ToolQuery.refresh();
    };
    const auto rawRun = [&](const QString &suffix) {
        const auto t0 = threadSeconds();
        Transaction t(w.plan());
        sqlite3_stmt *s = w.raw.cached(QStringLiteral("UPDATE Tools SET T_VENDOR=? WHERE T_LINK=? AND T_USE_LINK<>0"));
        for (const auto &[key, vendor] : vendors) {
            const QByteArray v = (vendor + suffix).toUtf8();
            sqlite3_bind_text(s, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 2, key);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        t.commit();
        return seconds(t0);
    };
    Propagation::UpdateRun run;
    const auto ourRun = [&] {
        const auto t0 = threadSeconds();
        Propagation::ResetUpdateList(run, w.plan());
        Propagation::PropagateAllRows(w.dm.TarnelUpdateTable, w.dm.ToolQuery, QStringLiteral("s_counter"),
                                      QStringLiteral("ToolTable"), run, [](int, int) { return true; });
        return seconds(t0);
    };

    std::vector<double> raws, ours;
    int round = 0;
    for (auto _ : state) {
        ++round;
        raws.push_back(rawRun(QStringLiteral(" raw %1").arg(round)));
        state.PauseTiming();
        setVendors(QStringLiteral(" new %1").arg(round));
        state.ResumeTiming();
        ours.push_back(ourRun());
    }
    state.counters["x_raw"] = median(ours) / median(raws);
    state.counters["raw_ms"] = median(raws) * 1000;
    state.counters["changed"] = run.changed;
    state.counters["found"] = run.found;
    setVendors(QString());
    ourRun();
    w.plan().executeNative(QStringLiteral("DELETE FROM changed"));
}

// The where-used list of a library row linked by 1,000 item rows. Floor: the same
// statement stepped with every value read.
void BM_WhereUsed1000(benchmark::State &state)
{
    Workspace w;
    constexpr qint64 Link = 900001;
    qint64 op = 0;
    {
        Transaction t(w.plan());
        w.plan().executeNative(
            QStringLiteral("INSERT INTO programs(P_PART_NUMBER, P_OPERATION) VALUES('ZZ-WHERE', '10')"));
        op = w.plan().lastInsertId();
        for (int i = 0; i < 1000; ++i)
            w.plan().executeNative(
                QStringLiteral("INSERT INTO Tools(S_ID, S_NUMBER, T_LINK, T_USE_LINK) VALUES(?, ?, ?, 1)"),
                {op, double(i), Link});
        t.commit();
    }
    const QString sql =
        QStringLiteral("SELECT p.P_ID, p.P_PART_NUMBER, p.P_OPERATION, p.T_MACHINE, i.S_NUMBER, i.T_USE_LINK, i.S_ID "
                       "FROM \"Tools\" AS i LEFT JOIN programs AS p ON p.P_ID = i.S_ID WHERE i.T_LINK = ? "
                       "ORDER BY p.P_PART_NUMBER, p.P_OPERATION, i.S_NUMBER");
    std::vector<double> raws, ours;
    for (auto _ : state) {
        auto t0 = threadSeconds();
        sqlite3_stmt *s = w.raw.cached(sql);
        sqlite3_bind_int64(s, 1, Link);
        benchmark::DoNotOptimize(stepAll(s));
        sqlite3_reset(s);
        raws.push_back(seconds(t0));
        t0 = threadSeconds();
        const auto rows = Propagation::whereUsed(w.plan(), QStringLiteral("Tools"), Link);
        ours.push_back(seconds(t0));
        if (rows.size() != 1000)
            state.SkipWithError("where-used did not list 1,000 rows");
    }
    state.counters["x_raw"] = median(ours) / median(raws);
    state.counters["raw_us"] = median(raws) * 1e6;
    removeBenchOperation(w.plan(), op);
}

// The marks of one screen (40 rows) of an operation's tools, each linked to its own
// library row, a quarter of them changed. Floor: the library rows read by their keys
// in one statement with every value read.
void BM_DivergenceScreen(benchmark::State &state)
{
    Workspace w;
    constexpr int Rows = 40;
    qint64 op = 0;
    QStringList keys;
    w.plan().executeNative(QStringLiteral("ATTACH DATABASE ? AS lib"), {w.library().fileName()});
    {
        Transaction t(w.plan());
        w.plan().executeNative(
            QStringLiteral("INSERT INTO programs(P_PART_NUMBER, P_OPERATION) VALUES('ZZ-MARKS', '10')"));
        op = w.plan().lastInsertId();
        for (int i = 0; i < Rows; ++i) {
            const qint64 link = 1 + i * 37;
            keys << QString::number(link);
            w.plan().executeNative(QStringLiteral("INSERT INTO Tools(S_ID, S_NUMBER, T_LINK, T_USE_LINK, T_NUMBER, "
                                                  "T_DESCRIPTION, T_TOOL_TYPE, T_DIAMETER, T_CORNER_RADIUS, "
                                                  "T_LENGTH, T_FLUTES, T_HOLDER, T_STANDOUT, T_SPEED, T_FEED, T_LIFE, "
                                                  "T_NUM_REQ, T_VENDOR, T_CATALOG_NO, T_MEMO, T_PICTURE, T_HYPERLINK) "
                                                  "SELECT ?, ?, s_counter, 1, T_NUMBER, T_DESCRIPTION, T_TOOL_TYPE, "
                                                  "T_DIAMETER, T_CORNER_RADIUS, T_LENGTH, T_FLUTES, T_HOLDER, "
                                                  "T_STANDOUT, T_SPEED, T_FEED, T_LIFE, T_NUM_REQ, "
                                                  "CASE WHEN ? % 4 = 0 THEN 'changed' ELSE T_VENDOR END, T_CATALOG_NO, "
                                                  "T_MEMO, T_PICTURE, T_HYPERLINK "
                                                  "FROM lib.librarytools WHERE s_counter = ?"),
                                   {op, double(i), i, link});
        }
        t.commit();
    }
    w.plan().executeNative(QStringLiteral("DETACH DATABASE lib"));
    Dataset items(QStringLiteral("ToolTable"), &w.plan());
    items.setSql(QStringLiteral("select * from Tools where S_ID=%1 order by S_NUMBER").arg(op));
    items.open();
    const QString sql =
        QStringLiteral("select * from \"librarytools\" where \"s_counter\" in (%1)").arg(keys.join(','));
    std::vector<double> raws, ours;
    int differing = 0;
    for (auto _ : state) {
        auto t0 = threadSeconds();
        sqlite3_stmt *s = w.rawLibrary.fresh(sql);
        benchmark::DoNotOptimize(stepAll(s));
        sqlite3_finalize(s);
        raws.push_back(seconds(t0));
        t0 = threadSeconds();
        const QVector<Divergence::Mark> marks = Divergence::compute(
            items, 0, Rows, w.library(), QStringLiteral("librarytools"), QStringLiteral("s_counter"));
        ours.push_back(seconds(t0));
        differing = int(std::count_if(marks.begin(), marks.end(), [](const Divergence::Mark &m) {
            return m.state == Divergence::Mark::State::Differs;
        }));
    }
    state.counters["x_raw"] = median(ours) / median(raws);
    state.counters["raw_us"] = median(raws) * 1e6;
    state.counters["differing"] = differing;
    removeBenchOperation(w.plan(), op);
}

} // namespace

BENCHMARK(BM_UpdateAll2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WhereUsed1000)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_DivergenceScreen)->Unit(benchmark::kMicrosecond)->Iterations(200);
