// Duplicate Operation on the benchmark workspace: an operation with 140 items (20 a
// tab) copied with its items, against the raw SQLite floor measured in the same run
// (the same heading and item inserts through prepared statements, one transaction).
// Everything the benchmark adds to the workspace is deleted again.
#include "bench/benchworkspace.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "router/copyoperation.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

const QString kSourceNumber = QStringLiteral("BENCH-COPY-SOURCE");
const QString kCopyNumber = QStringLiteral("BENCH-COPY");
constexpr int kItemsPerTable = 20;

// Column names of a table, its key first.
QStringList columnsOf(SqlConnection &c, const char *table)
{
    sqlite3_stmt *s = RawStatements(c).fresh(QStringLiteral("select * from \"%1\"").arg(QLatin1String(table)));
    QStringList names;
    for (int i = 0; i < sqlite3_column_count(s); ++i)
        names << QString::fromUtf8(sqlite3_column_name(s, i));
    sqlite3_finalize(s);
    return names;
}

// The source: a copy of the first operation's heading with 20 rows a tab, taken from
// the first five operations' rows.
qint64 makeSource(SqlConnection &c)
{
    Transaction t(c);
    QStringList heading = columnsOf(c, "programs").mid(2);
    const QString headingList = QLatin1Char('"') + heading.join(QStringLiteral("\", \"")) + QLatin1Char('"');
    c.executeNative(
        QStringLiteral("insert into programs(P_PART_NUMBER, %1) select ?, %1 from programs order by P_ID limit 1")
            .arg(headingList),
        {kSourceNumber});
    const qint64 id = c.lastInsertId();
    for (const char *table : BenchItemTables) {
        const QString columns =
            QLatin1Char('"') + columnsOf(c, table).mid(2).join(QStringLiteral("\", \"")) + QLatin1Char('"');
        c.executeNative(
            QStringLiteral("insert into \"%1\"(S_ID, %2) select ?, %2 from \"%1\" where S_ID in "
                           "(select P_ID from programs order by P_ID limit 20) order by S_ID, S_NUMBER limit %3")
                .arg(QLatin1String(table), columns)
                .arg(kItemsPerTable),
            {id});
    }
    t.commit();
    return id;
}

// The floor: the heading row and the 140 item rows read and inserted with prepared
// statements through the C API, in one transaction, each copy deleted again as in
// the measured loop. Returns the median seconds of rounds copies: a commit now and
// then also writes the log back into the database, in both loops alike.
double rawCopySeconds(SqlConnection &c, qint64 sourceId, int rounds)
{
    sqlite3 *db = c.handle();
    struct Copy {
        sqlite3_stmt *read = nullptr;
        sqlite3_stmt *write = nullptr;
        int width = 0;
    };
    auto prepare = [&](const QString &sql) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
        return s;
    };
    auto copyFor = [&](const char *table, const QString &owner, const QString &order) {
        const QStringList rest = columnsOf(c, table).mid(2);
        const QString list = QLatin1Char('"') + rest.join(QStringLiteral("\", \"")) + QLatin1Char('"');
        Copy copy;
        copy.width = int(rest.size());
        copy.read = prepare(QStringLiteral("select %1 from \"%2\" where %3=? order by %4")
                                .arg(list, QLatin1String(table), owner, order));
        QStringList marks(copy.width + 1, QStringLiteral("?"));
        copy.write = prepare(QStringLiteral("insert into \"%1\"(%2, %3) values(%4)")
                                 .arg(QLatin1String(table),
                                      owner == QLatin1String("P_ID") ? QStringLiteral("P_PART_NUMBER") : owner, list,
                                      marks.join(QLatin1Char(','))));
        return copy;
    };
    Copy heading = copyFor("programs", QStringLiteral("P_ID"), QStringLiteral("P_ID"));
    std::vector<Copy> items;
    for (const char *table : BenchItemTables)
        items.push_back(copyFor(table, QStringLiteral("S_ID"), QStringLiteral("S_ID, S_NUMBER")));
    const QByteArray number = kCopyNumber.toUtf8();

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = Clock::now();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        auto copyRows = [&](Copy &copy, qint64 from, const std::function<void()> &bindOwner) {
            sqlite3_bind_int64(copy.read, 1, from);
            while (sqlite3_step(copy.read) == SQLITE_ROW) {
                bindOwner();
                for (int i = 0; i < copy.width; ++i)
                    sqlite3_bind_value(copy.write, i + 2, sqlite3_column_value(copy.read, i));
                sqlite3_step(copy.write);
                sqlite3_reset(copy.write);
            }
            sqlite3_reset(copy.read);
        };
        copyRows(heading, sourceId,
                 [&] { sqlite3_bind_text(heading.write, 1, number.constData(), int(number.size()), SQLITE_STATIC); });
        const qint64 newId = sqlite3_last_insert_rowid(db);
        for (Copy &copy : items)
            copyRows(copy, sourceId, [&] { sqlite3_bind_int64(copy.write, 1, newId); });
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        removeBenchOperation(c, newId);
    }
    items.push_back(heading);
    for (Copy &copy : items) {
        sqlite3_finalize(copy.read);
        sqlite3_finalize(copy.write);
    }
    return median(times);
}

void BM_DuplicateOperation(benchmark::State &state)
{
    TDataModule1 dm;
    dm.ADOConnection1.open(benchPlanFile());
    SqlConnection &c = dm.ADOConnection1;
    // What an interrupted run may have left.
    for (const QString &number : {kSourceNumber, kCopyNumber})
        while (const qint64 left =
                   c.scalar(QStringLiteral("select P_ID from programs where P_PART_NUMBER=?"), {number}).toLongLong())
            removeBenchOperation(c, left);
    const qint64 sourceId = makeSource(c);
    dm.ProgQuery.open();
    for (Dataset *d : dm.itemTables())
        d->open();
    constexpr int rounds = 50;
    const double raw = rawCopySeconds(c, sourceId, rounds);

    std::vector<double> mine;
    int items = 0;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            if (dm.ProgQuery.asInteger(QStringLiteral("P_ID")) != sourceId)
                dm.ProgQuery.locate(QStringLiteral("P_ID"), sourceId);
            state.ResumeTiming();
            const auto t0 = Clock::now();
            const qint64 copy = DuplicateOperation(dm, kCopyNumber, CopyScope::HeadingAndItems);
            mine.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            state.PauseTiming();
            items = 0;
            for (Dataset *d : dm.itemTables())
                items += d->recordCount();
            // The copy goes again: its items, then its row of the operation list.
            for (const char *table : BenchItemTables)
                c.executeNative(QStringLiteral("delete from \"%1\" where S_ID=?").arg(QLatin1String(table)), {copy});
            dm.ProgQuery.remove();
            state.ResumeTiming();
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
    removeBenchOperation(c, sourceId);
    // Medians on both sides (see rawCopySeconds).
    state.counters["x_raw"] = median(mine) / raw;
    state.counters["median_us"] = median(mine) * 1e6;
    state.counters["raw_us"] = raw * 1e6;
    state.counters["items"] = items;
}

} // namespace

BENCHMARK(BM_DuplicateOperation)->Unit(benchmark::kMicrosecond)->Iterations(50);
