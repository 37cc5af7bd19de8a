#pragma once
#include <QString>

// The folder of the benchmark workspace: VERODAN_BENCH_DIR, made with
// "verodan-db generate" (100,000 operations, 4 rows a tab) when it has no plan database.
QString benchWorkspace();
