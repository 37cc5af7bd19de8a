#pragma once
#include "shell/prompter.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <functional>
#include <vector>

class SqlConnection;
namespace benchmark {
class State;
}
struct sqlite3_stmt;

// The folder of the benchmark workspace: VERODAN_BENCH_DIR, made with
// "verodan-db generate" (100,000 operations, 4 rows a tab) when it has no plan database.
QString benchWorkspace();
// The plan database in that folder.
QString benchPlanFile();

// The seven item tables, Tools first.
inline constexpr const char *BenchItemTables[] = {"Tools",   "Fixtures", "Gages",     "Process",
                                                  "Control", "Setup",    "Inspection"};

// Deletes an operation and its items in one transaction.
void removeBenchOperation(SqlConnection &conn, qint64 id);

// The middle of the times (0 for none): commits now and then also write the log back
// into the database, so benchmarks with a floor compare medians on both sides.
double median(std::vector<double> times);

// Sets the counters x_raw (the median of mine over the median of the floor's),
// raw_ms and ms.
void reportMedians(benchmark::State &state, const std::vector<double> &mine, const std::vector<double> &floor);

// CPU time of this thread, in seconds: on a machine shared with other work the wall
// clock also counts the time the thread waited for a processor, which falls unevenly
// on the two sides of a comparison.
double threadSeconds();

// Steps a result to its end, reading every value the cheapest way SQLite allows;
// the number of values read. firstKey receives the first column of the first row.
qint64 stepAll(sqlite3_stmt *stmt, qint64 *firstKey = nullptr);

// The program started on a small workspace of its own: "verodan-db create" makes it in
// a temporary folder, fill adds the benchmark's rows (given the folder, ending with a
// separator), then start-up runs with prompts going to a scripted prompter. The
// program's objects and the folder go with it.
class BenchProgram {
public:
    explicit BenchProgram(const std::function<void(const QString &folder)> &fill);
    ~BenchProgram();
    BenchProgram(const BenchProgram &) = delete;
    BenchProgram &operator=(const BenchProgram &) = delete;
    // Whether start-up ran to its end.
    bool started() const { return started_; }
    ScriptedPrompter &prompts() { return prompter_; }

private:
    QTemporaryDir folder_;
    ScriptedPrompter prompter_;
    PrompterScope scope_{prompter_};
    bool started_ = false;
};

// Statements prepared straight through the C interface on a connection's database,
// for the raw floors: fresh() is the caller's to finalize; cached() stays here,
// reset, until this goes (before the connection closes).
class RawStatements {
public:
    explicit RawStatements(SqlConnection &conn) : conn_(conn) {}
    ~RawStatements();
    RawStatements(const RawStatements &) = delete;
    RawStatements &operator=(const RawStatements &) = delete;
    sqlite3_stmt *fresh(const QString &sql);
    sqlite3_stmt *cached(const QString &sql);

private:
    SqlConnection &conn_;
    QHash<QString, sqlite3_stmt *> cache_;
};
