/*
 * Shared helpers for the benchmarks. They find or generate the large workspace with verodan-db,
 * delete one operation with its items, time a thread's CPU and report the medians of a measured
 * side against its floor, and prepare and step raw SQLite statements. BenchProgram makes a small
 * workspace of its own, lets the caller fill it, and runs start-up on it. RawStatements must be
 * destroyed before its connection closes, because its destructor finalizes the statements on that
 * connection.
 */
#include "bench/benchworkspace.h"
#include "app/startup.h"
#include "data/connection.h"
#include "data/verodantypes.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>

QString benchWorkspace()
{
    // Kept for the process: after the first call, every later call returns the same folder without
    // checking again.
    static QString dir;
    if (!dir.isEmpty())
        return dir;
    dir = qEnvironmentVariable("VERODAN_BENCH_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("verodan-bench"));
    // An existing plan database means the folder is reused as it stands.
    if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral("Verodan.mdb"))))
        return dir;
    // verodan-db is looked for next to the running executable.
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("verodan-db"));
    std::fprintf(stderr, "Generating the benchmark workspace in %s ...\n", qPrintable(dir));
    const int rc =
        QProcess::execute(tool, {QStringLiteral("generate"), dir, QStringLiteral("--operations"),
                                 QStringLiteral("100000"), QStringLiteral("--items-per-tab"), QStringLiteral("4"),
                                 QStringLiteral("--library-rows"), QStringLiteral("2000"), QStringLiteral("--force")});
    // No benchmark can run without the workspace, so the process exits here.
    if (rc != 0) {
        std::fprintf(stderr, "could not generate the workspace with %s (exit %d)\n", qPrintable(tool), rc);
        std::exit(1);
    }
    return dir;
}

QString benchPlanFile()
{
    return QDir(benchWorkspace()).filePath(QStringLiteral("Verodan.mdb"));
}

void removeBenchOperation(SqlConnection &conn, qint64 id)
{
    Transaction t(conn);
    // The item rows are deleted from every table, then the program row, all in one transaction.
    for (const char *table : BenchItemTables)
        conn.executeNative(QStringLiteral("DELETE FROM \"%1\" WHERE S_ID=?").arg(QLatin1String(table)), {id});
    conn.executeNative(QStringLiteral("DELETE FROM programs WHERE P_ID=?"), {id});
    t.commit();
}

void reportMedians(benchmark::State &state, const std::vector<double> &mine, const std::vector<double> &floor)
{
    // For example, medians of 0.12 s for mine and 0.04 s for the floor give x_raw 3, raw_ms 40 and
    // ms 120.
    state.counters["x_raw"] = median(mine) / median(floor);
    state.counters["raw_ms"] = median(floor) * 1e3;
    state.counters["ms"] = median(mine) * 1e3;
}

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> times)
{
    if (times.empty())
        return 0;
    // A partial sort is enough. With an even count the upper of the two middle values is taken, so
    // {4, 1, 3, 2} gives 3; the vector is a copy, so the caller's order is kept.
    std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
    return times[times.size() / 2];
}

RawStatements::~RawStatements()
{
    for (sqlite3_stmt *s : std::as_const(cache_))
        sqlite3_finalize(s);
}

sqlite3_stmt *RawStatements::fresh(const QString &sql)
{
    sqlite3_stmt *s = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // A statement that does not prepare aborts the run, printing the SQL with SQLite's message.
    if (sqlite3_prepare_v2(conn_.handle(), utf8.constData(), int(utf8.size()), &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", utf8.constData(), sqlite3_errmsg(conn_.handle()));
        std::abort();
    }
    return s;
}

sqlite3_stmt *RawStatements::cached(const QString &sql)
{
    // A reference into the hash: an unknown text inserts a null entry, which the else branch fills
    // in place.
    sqlite3_stmt *&s = cache_[sql];
    if (s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    } else {
        s = fresh(sql);
    }
    return s;
}

qint64 stepAll(sqlite3_stmt *stmt, qint64 *firstKey)
{
    qint64 values = 0;
    const int n = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (firstKey && values == 0)
            *firstKey = sqlite3_column_int64(stmt, 0);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(stmt, i)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(stmt, i)); break;
            case SQLITE_NULL: break;
            default: benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
            }
            // NULL values count too: 3 rows of 7 columns return 21.
            ++values;
        }
    }
    return values;
}

BenchProgram::BenchProgram(const std::function<void(const QString &)> &fill)
{
    const QString dir = folder_.path() + QLatin1Char('/');
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("verodan-db"));
    // If verodan-db create fails, fill is not called and started_ stays false.
    if (QProcess::execute(tool, {QStringLiteral("create"), dir}) != 0)
        return;
    fill(dir);
    // Start-up finds this workspace through VERODAN_HOME; the destructor unsets it.
    qputenv("VERODAN_HOME", QFile::encodeName(folder_.path()));
    // True only when runStartup returns true and Flags::StartupComplete also holds.
    started_ = runStartup() && Flags::StartupComplete;
}

BenchProgram::~BenchProgram()
{
    destroyApplicationObjects();
    qunsetenv("VERODAN_HOME");
}
