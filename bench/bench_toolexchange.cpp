// Tool data exchange: importing a 20,000-row CSV into the tool library against the
// raw floor of inserting the same rows, and exporting 20,000 rows to CSV against
// stepping the same rows through the C interface and writing the same text. Times are
// the thread's CPU time: the machine is shared with builds. Each reports x_raw: its median over the
// floor's.
#include "bench/benchworkspace.h"

#include "data/connection.h"
#include "data/exchange/toolimport.h"
#include "data/safefile.h"
#include "tools/workspace.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace ToolExchange;

// The number of rows the sample file holds; an import that reports any other count written ends
// the benchmark with an error.
constexpr int Rows = 20000;

// The floor binds its values by position in this order, as integer, text, double, double, integer,
// text, text, so reordering these columns needs the same change in the binds below.
const QStringList Columns = {QStringLiteral("T_NUMBER"),    QStringLiteral("T_DESCRIPTION"),
                             QStringLiteral("T_DIAMETER"),  QStringLiteral("T_LENGTH"),
                             QStringLiteral("T_FLUTES"),    QStringLiteral("T_VENDOR"),
                             QStringLiteral("T_CATALOG_NO")};

// The rows of the file: tool numbers 1 .. Rows, texts with a separator to quote now and then.
QVector<QStringList> sampleRows()
{
    // For example, i = 1 gives the row "2", "End mill 7919, carbide", numberText(1.5),
    // numberText(51), "3", "Vendor 1", "C-1"; the descriptions carry a comma.
    QVector<QStringList> rows;
    rows.reserve(Rows);
    for (int i = 0; i < Rows; ++i)
        rows.append({QString::number(i + 1), QStringLiteral("End mill %1, carbide").arg((i * 7919) % 100003),
                     numberText((i % 25) + 0.5), numberText(50 + (i % 30)), QString::number(2 + i % 3),
                     QStringLiteral("Vendor %1").arg(i % 12), QStringLiteral("C-%1").arg(i)});
    return rows;
}

// A fresh workspace in a temporary folder with its library database open; ok stays false when
// either step throws VerodanError, and each benchmark then skips.
struct Workspace {
    QTemporaryDir dir;
    SqlConnection library;
    bool ok = false;
    Workspace()
    {
        try {
            verodan::dbtool::createWorkspace(dir.path(), true);
            library.open(dir.filePath(QStringLiteral("ProcessLibrary.mdb")));
            ok = true;
        } catch (const VerodanError &) {
        }
    }
};

// The CSV file is written once. Each iteration empties the table, times the full import of
// readFile, mapping, planning and applying, then empties it again and times the same rows inserted
// through one cached statement.
void BM_ToolImportCsv20000(benchmark::State &state)
{
    Workspace w;
    if (!w.ok) {
        state.SkipWithError("no workspace");
        return;
    }
    ExportRows sample;
    sample.columns = Columns;
    sample.rows = sampleRows();
    const QString file = w.dir.filePath(QStringLiteral("tools.csv"));
    QString error;
    if (!writeFileSafely(file, writeCsv(sample), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const QString table = QStringLiteral("librarytools");
    RawStatements raw(w.library);
    QStringList marks;
    // One placeholder per column, so seven columns give "?,?,?,?,?,?,?".
    for (int i = 0; i < Columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO librarytools(%1) VALUES(%2)")
                               .arg(Columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // The floor's values as the columns take them, bound from memory.
    std::vector<std::vector<QByteArray>> texts;
    // The UTF-8 bytes are made before timing so the floor does no conversion, and they outlive the
    // loop because the text binds below use SQLITE_STATIC, which does not copy them.
    for (const QStringList &r : sample.rows) {
        std::vector<QByteArray> t;
        for (const QString &v : r)
            t.push_back(v.toUtf8());
        texts.push_back(std::move(t));
    }
    std::vector<double> mine, floor;
    for (auto _ : state) {
        // Timing stays paused for the whole iteration; both sides are measured with threadSeconds
        // and reported through counters.
        state.PauseTiming();
        // Emptying the table is not counted, and it gives the import the same empty starting state
        // in every iteration.
        w.library.executeNative(QStringLiteral("DELETE FROM librarytools"));
        double t0 = threadSeconds();
        ReadResult read = readFile(file, Format::Csv, {});
        applyMapping(read, guessMapping(read.header, describeTable(w.library, table).columns, {}));
        const ImportPlan plan = planImport(w.library, table, read, MatchKey::Number, QStringLiteral("MILL"));
        const int written = applyImport(w.library, plan, false);
        mine.push_back(threadSeconds() - t0);
        if (written != Rows) {
            state.SkipWithError("the rows were not imported");
            break;
        }
        // The floor starts from the same empty table as the import did.
        w.library.executeNative(QStringLiteral("DELETE FROM librarytools"));
        t0 = threadSeconds();
        {
            Transaction t(w.library);
            // Prepared on first use; later calls return the same statement reset with its bindings
            // cleared.
            sqlite3_stmt *ins = raw.cached(insert);
            for (const auto &row : texts) {
                sqlite3_bind_int64(ins, 1, row[0].toLongLong());
                // The text binds point into texts without a copy, so those bytes must stay alive
                // until the step below.
                sqlite3_bind_text(ins, 2, row[1].constData(), int(row[1].size()), SQLITE_STATIC);
                sqlite3_bind_double(ins, 3, row[2].toDouble());
                sqlite3_bind_double(ins, 4, row[3].toDouble());
                sqlite3_bind_int64(ins, 5, row[4].toLongLong());
                sqlite3_bind_text(ins, 6, row[5].constData(), int(row[5].size()), SQLITE_STATIC);
                sqlite3_bind_text(ins, 7, row[6].constData(), int(row[6].size()), SQLITE_STATIC);
                sqlite3_step(ins);
                // Reset makes the statement ready for the next row's binds.
                sqlite3_reset(ins);
            }
            t.commit();
        }
        floor.push_back(threadSeconds() - t0);
        state.ResumeTiming();
    }
    // A skip after the first import leaves mine one entry longer than floor, because break skips
    // the floor.
    reportMedians(state, mine, floor);
}

// The table is filled once with the sample rows. Each iteration then times exportCsv with the file
// write, and under paused timing it times stepping the same rows through a cached SELECT and
// writing the same bytes.
void BM_ToolExportCsv20000(benchmark::State &state)
{
    Workspace w;
    if (!w.ok) {
        state.SkipWithError("no workspace");
        return;
    }
    ExportRows sample;
    sample.columns = Columns;
    sample.rows = sampleRows();
    ReadResult read = readContent(writeCsv(sample), QStringLiteral("in.csv"), Format::Csv, {});
    // The header of the text written from sample is Columns itself, so the mapping is guessed
    // against those names directly.
    applyMapping(read, guessMapping(read.header, Columns, {}));
    applyImport(w.library, planImport(w.library, QStringLiteral("librarytools"), read, MatchKey::Number, {}), false);
    const QString out = w.dir.filePath(QStringLiteral("out.csv"));
    RawStatements raw(w.library);
    // Every column except s_counter goes into the SELECT, quoted by quoteIdent; s_counter only
    // orders the rows.
    QStringList quoted;
    for (const QString &c : describeTable(w.library, QStringLiteral("librarytools")).columns)
        if (c != QLatin1String("s_counter"))
            quoted << quoteIdent(c);
    const QString select =
        QStringLiteral("SELECT %1 FROM librarytools ORDER BY s_counter").arg(quoted.join(QLatin1Char(',')));
    std::vector<double> mine, floor;
    // Declared outside the loop: the floor writes this text, and its size after the last iteration
    // becomes the bytes counter.
    QByteArray text;
    for (auto _ : state) {
        double t0 = threadSeconds();
        text = exportCsv(w.library, QStringLiteral("librarytools"), {});
        writeFiles({{out, text}});
        mine.push_back(threadSeconds() - t0);
        // Only the export above falls inside the framework's own timing.
        state.PauseTiming();
        // Floor: the same rows stepped through the C interface, the same text written.
        t0 = threadSeconds();
        sqlite3_stmt *stepped = raw.cached(select);
        // stepAll reads every value of every row; the reset afterwards ends the read before the
        // file is written.
        stepAll(stepped);
        sqlite3_reset(stepped);
        QString error;
        // The failure message is not looked at; the floor writes the export's bytes to the same
        // path.
        writeFileSafely(out, text, &error);
        floor.push_back(threadSeconds() - t0);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(text.size());
    reportMedians(state, mine, floor);
}

} // namespace

// Five iterations each, so each median is taken over five times.
BENCHMARK(BM_ToolImportCsv20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ToolExportCsv20000)->Unit(benchmark::kMillisecond)->Iterations(5);
