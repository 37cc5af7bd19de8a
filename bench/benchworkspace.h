#pragma once
#include <QString>
#include <QtGlobal>
#include <vector>

class SqlConnection;

// The folder of the benchmark workspace: VERODAN_BENCH_DIR, made with
// "verodan-db generate" (100,000 operations, 4 rows a tab) when it has no plan database.
QString benchWorkspace();
// The plan database in that folder.
QString benchPlanFile();

// The seven item tables, Tools first.
inline constexpr const char *BenchItemTables[] = {"Tools", "Fixtures", "Gages", "Process", "Control", "Setup", "Inspection"};

// Deletes an operation and its items in one transaction.
void removeBenchOperation(SqlConnection &conn, qint64 id);

// The middle of the times (0 for none): commits now and then also write the log back
// into the database, so benchmarks with a floor compare medians on both sides.
double median(std::vector<double> times);
