#pragma once
// verodan-db import: the database files of an old installation (Jet ".mdb") become
// SQLite files of the same names, and "tarnel.ini" is copied with its paths moved.
//
// libmdb can crash or loop on a damaged file, so each file is read by a child
// process (verodan-db read-jet) under a time and a memory limit. The child writes
// the SQLite file under a temporary name and reports on its standard output, one
// line per event, so the parent knows what was read even when the child dies.
// Finished files take their real names only after every file has been read, all in
// one step (see data/replacejournal.h), and only when none failed (or with --partial).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace verodan::jet {

// Turns a Jet date (days since 1899-12-30; the fraction, also of a negative
// number, is the time of day) into the program's date text "yyyy-MM-dd hh:mm:ss",
// to the nearest second. Empty when the number is no date between the years 100
// and 9999.
QByteArray dateText(double jetDate);

// A currency value (in 1/10000) as exact decimal text: "12.5", "-0.0001", "3".
QByteArray currencyText(qint64 units);

// The shortest decimal text that reads back as the same single-precision number.
QByteArray singleText(float value);

struct ImportOptions {
    QString oldDir;
    QString newDir;
    bool force = false;
    bool partial = false; // replace what was read even when another file failed
    bool dryRun = false;
    bool verbose = false;
    QString codePage;            // Jet 3 text; empty: as the file declares
    double timeLimitSeconds = 0; // per file; 0: 300 s plus 1 s per MB of the file
    qint64 memoryLimitMb = 2048;
    QString childProgram; // the verodan-db to run read-jet with; empty: this program
};

// Runs the import and prints progress and the summary to out. Returns the exit
// status: 0 when every file was imported, 1 when something failed.
// Throws verodan::dbtool::ToolError for a refusal before anything was written.
int importWorkspace(const ImportOptions &options, FILE *out);

// verodan-db read-jet JET_FILE OUT_FILE [--codepage CP] [--list]: the child's work.
// Reads JET_FILE into the new SQLite file OUT_FILE (or only lists it), reporting on
// stdout. Returns the process exit status.
int readJetCommand(int argc, char *argv[]);

// The child's work in this process, without its report and without limits: the
// benchmarks measure it. Throws on a file it cannot read.
void convertJetFile(const QString &jetFile, const QString &outFile, const QString &codePage = {});

// verodan-db import OLD_DIR NEW_DIR [options]: parses the arguments after "import".
int importCommand(const QStringList &args);

} // namespace verodan::jet
