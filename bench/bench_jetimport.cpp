// Import of old Jet files against the floor of reading the same rows with libmdb
// alone (every column bound, every row fetched, as mdb-export does), in the same run.
// Each benchmark reports rows_per_s and x_raw: its time divided by the floor's.
//
// Two files: the larger of the sample files (tests/fixtures/jet, 8 rows) and a Jet 4
// file written here with 100,000 rows of the program's Tools table.
#include "tests/jetwriter.h"
#include "tools/jetimport.h"
#include "tools/schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <mdbtools.h>

namespace {

using Clock = std::chrono::steady_clock;

struct JetFile {
    QString path;
    qint64 rows = 0;
};

jetwriter::Type jetType(verodan::schema::ColumnType t)
{
    using jetwriter::Type;
    using verodan::schema::ColumnType;
    switch (t) {
    case ColumnType::Key:
    case ColumnType::Integer: return Type::Long;
    case ColumnType::Real: return Type::Double;
    case ColumnType::Boolean: return Type::Boolean;
    case ColumnType::Memo: return Type::Memo;
    case ColumnType::DateTime: return Type::DateTime;
    case ColumnType::Blob: return Type::Ole;
    case ColumnType::Text: return Type::Text;
    }
    return Type::Text;
}

// 100,000 tool rows as an old plan database holds them: every column filled, a
// note on every fourth row.
QByteArray toolsFile(qint64 rows)
{
    using namespace jetwriter;
    const verodan::schema::TableDef *def = verodan::schema::findTable(QStringLiteral("Tools"));
    Table t;
    t.name = QString::fromLatin1(def->name);
    for (const verodan::schema::ColumnDef &c : def->columns)
        t.columns.push_back({QString::fromLatin1(c.name), jetType(c.type), c.type == verodan::schema::ColumnType::Key});
    t.primaryKey = {t.columns.front().name};
    t.rows.reserve(size_t(rows));
    for (qint64 i = 1; i <= rows; ++i) {
        Row r;
        for (size_t k = 0; k < t.columns.size(); ++k) {
            const Column &c = t.columns[k];
            switch (c.type) {
            case Type::Long: r.cells.push_back(k == 0 ? i : (i * 7 + qint64(k)) % 5000); break;
            case Type::Double: r.cells.push_back(double(i % 977) / 8.0 + double(k)); break;
            case Type::Boolean: r.cells.push_back(i % 3 == 0); break;
            case Type::Memo:
                r.cells.push_back(
                    i % 4 == 0 ? Cell(QStringLiteral("Check the insert seat before the run; row %1").arg(i)) : Cell());
                break;
            default: r.cells.push_back(QStringLiteral("%1 %2").arg(c.name.mid(2, 6)).arg(i)); break;
            }
        }
        t.rows.push_back(std::move(r));
    }
    Database db;
    db.tables.push_back(std::move(t));
    return build(db);
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

const JetFile &file(int which)
{
    static JetFile sample, tools;
    if (which == 0 && sample.path.isEmpty()) {
        sample.path = folder().filePath(QStringLiteral("sample/testUnicodeCompV2003.mdb"));
        QDir().mkpath(folder().filePath(QStringLiteral("sample")));
        QFile::copy(QStringLiteral(VERODAN_SOURCE_DIR "/tests/fixtures/jet/testUnicodeCompV2003.mdb"), sample.path);
        sample.rows = 8;
    }
    if (which == 1 && tools.path.isEmpty()) {
        tools.rows = 100000;
        tools.path = folder().filePath(QStringLiteral("tools/Verodan.mdb"));
        QDir().mkpath(folder().filePath(QStringLiteral("tools")));
        QFile f(tools.path);
        f.open(QIODevice::WriteOnly);
        f.write(toolsFile(tools.rows));
    }
    return which == 0 ? sample : tools;
}

// The floor: every user table of the file read through libmdb, every column bound.
qint64 rawRead(const QString &path)
{
    qint64 rows = 0;
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        return -1;
    mdb_read_catalog(mdb, MDB_TABLE);
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (!mdb_is_user_table(entry))
            continue;
        MdbTableDef *t = mdb_read_table(entry);
        mdb_read_columns(t);
        mdb_rewind_table(t);
        std::vector<std::vector<char>> bound(t->num_cols, std::vector<char>(MDB_BIND_SIZE));
        std::vector<int> lengths(t->num_cols);
        for (unsigned c = 0; c < t->num_cols; ++c)
            mdb_bind_column(t, int(c) + 1, bound[c].data(), &lengths[c]);
        while (mdb_fetch_row(t)) {
            benchmark::DoNotOptimize(bound[0].data());
            ++rows;
        }
        mdb_free_tabledef(t);
    }
    mdb_close(mdb);
    return rows;
}

double rawSeconds(const QString &path)
{
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(rawRead(path));
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

QString freshOutput()
{
    static int n = 0;
    const QString out = folder().filePath(QStringLiteral("out%1.mdb").arg(++n));
    QFile::remove(out);
    return out;
}

void BM_JetRawRead(benchmark::State &state)
{
    const JetFile &f = file(int(state.range(0)));
    for (auto _ : state)
        if (rawRead(f.path) != f.rows)
            state.SkipWithError("libmdb read a different number of rows");
    state.counters["rows_per_s"] =
        benchmark::Counter(double(f.rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The child's work: the file read, converted and written as a SQLite file with its
// indexes, synced to disk.
void BM_JetConvert(benchmark::State &state)
{
    const JetFile &f = file(int(state.range(0)));
    const double raw = rawSeconds(f.path);
    double total = 0;
    for (auto _ : state) {
        const QString out = freshOutput();
        const auto t0 = Clock::now();
        verodan::jet::convertJetFile(f.path, out);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        QFile::remove(out);
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(f.rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_raw"] = total / double(state.iterations()) / raw;
}

// The whole command as the user runs it: verodan-db import, one child process per
// file, the summary, the files moved into place.
void BM_JetImportCommand(benchmark::State &state)
{
    const JetFile &f = file(int(state.range(0)));
    const double raw = rawSeconds(f.path);
    const QString oldDir = QFileInfo(f.path).absolutePath();
    const QString newDir = folder().filePath(QStringLiteral("imported"));
    double total = 0;
    for (auto _ : state) {
        QDir(newDir).removeRecursively();
        QProcess p;
        const auto t0 = Clock::now();
        p.start(QStringLiteral(VERODAN_DB_TOOL), {QStringLiteral("import"), oldDir, newDir});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            state.SkipWithError("verodan-db import failed");
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(f.rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_raw"] = total / double(state.iterations()) / raw;
}

} // namespace

BENCHMARK(BM_JetRawRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JetConvert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JetImportCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
