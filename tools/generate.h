#pragma once

#include <QString>
#include <QtGlobal>

namespace verodan::dbtool {

struct GenerateOptions {
    qint64 operations = 0;  // must be positive
    int itemsPerTab = 4;    // item rows per operation in each of the seven item tables
    int libraryRows = 2000; // rows in each of the seven library tables
    bool force = false;     // replace existing files
};

// verodan-db generate: a large synthetic workspace for benchmarks. Deterministic:
// the same options give the same rows. Operations get P_ID 1 .. operations and
// library rows s_counter 1 .. libraryRows, spread over eight machines; items link
// to library rows of their operation's machine.
void generateWorkspace(const QString &folder, const GenerateOptions &options);

} // namespace verodan::dbtool
