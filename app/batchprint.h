#pragma once
#include <QStringList>

// verodan --print NAME [--operations FILTER] (--pdf OUT.pdf | --printer): prints a
// report file or package for every operation the filter lists, as Print does in the
// program, into one PDF or to the default printer, with a progress line per operation.
// FILTER is the operation list's filter: FIELD=START lists the operations whose FIELD
// begins with START, FIELD alone orders by it; without one every operation prints.

// True when the arguments ask for a batch print.
bool isBatchPrint(const QStringList &arguments);
// Runs it on the started program; the process's exit code.
int runBatchPrint(const QStringList &arguments);
