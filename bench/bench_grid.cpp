// The operation grid over the benchmark workspace: the work of showing one screen of
// it, and the time from start to the main window's first paint. Both against the raw
// SQLite floor measured in the same run.
#include "bench/benchworkspace.h"

#include "app/mainform.h"
#include "app/startup.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "shell/errorhandler.h"
#include "shell/prompter.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int GridWidth = 1000;
constexpr int GridHeight = 700;

// The floor of one screen: the rows from a part number on, read straight from SQLite
// through the part-number index with every value taken.
struct RawScreen {
    SqlConnection conn;
    sqlite3_stmt *stmt = nullptr;
    explicit RawScreen(int rows)
    {
        conn.open(benchPlanFile());
        stmt = RawStatements(conn).fresh(
            QStringLiteral("select * from programs where P_PART_NUMBER >= ? order by P_PART_NUMBER limit %1")
                .arg(rows));
    }
    ~RawScreen() { sqlite3_finalize(stmt); }
    qint64 read(const QByteArray &from)
    {
        sqlite3_bind_text(stmt, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        qint64 values = 0;
        const int n = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                if (sqlite3_column_type(stmt, i) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(stmt, i));
                ++values;
            }
        }
        sqlite3_reset(stmt);
        return values;
    }
};

struct OperationList {
    TDataModule1 dm;
    explicit OperationList(int limit)
    {
        dm.ADOConnection1.open(benchPlanFile());
        if (limit > 0)
            dm.ProgQuery.setSql(QStringLiteral("select * from programs order by P_PART_NUMBER limit %1").arg(limit));
        dm.ProgQuery.open();
    }
};

// Seconds per screen of the raw floor, best of three rounds over the same screens.
double rawScreenSeconds(Dataset &list, const std::vector<int> &tops, int rows)
{
    RawScreen raw(rows);
    const int part = list.fieldIndex(QStringLiteral("P_PART_NUMBER"));
    std::vector<QByteArray> keys;
    for (int top : tops)
        keys.push_back(list.valueAt(top, part).toString().toUtf8());
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto t0 = Clock::now();
        for (const QByteArray &key : keys)
            benchmark::DoNotOptimize(raw.read(key));
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() / double(keys.size()));
    }
    return best;
}

std::vector<int> randomTops(int count, int rows)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, qMax(0, count - rows));
    std::vector<int> tops(500);
    for (int &t : tops)
        t = pick(rng);
    return tops;
}

// The model's share of a screen: every visible cell asked for its text, as a view
// does when it paints. Arg: rows in the list (0 = the whole operation list).
void BM_GridScreenModel(benchmark::State &state)
{
    OperationList list(int(state.range(0)));
    DBGrid grid;
    grid.resize(GridWidth, GridHeight);
    grid.setDataSource(&list.dm.ProgDataSource);
    DatasetModel &model = *grid.datasetModel();
    const int rows = qMax(1, grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize());
    const int columns = model.columnCount();
    const std::vector<int> tops = randomTops(model.rowCount(), rows);
    const double raw = rawScreenSeconds(list.dm.ProgQuery, tops, rows);

    size_t i = 0;
    qint64 cells = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        const int top = tops[i++ % tops.size()];
        for (int r = top; r < top + rows && r < model.rowCount(); ++r)
            for (int c = 0; c < columns; ++c) {
                benchmark::DoNotOptimize(model.data(model.index(r, c), Qt::DisplayRole));
                ++cells;
            }
    }
    const double mine = std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
    state.counters["x_raw"] = mine / raw;
    state.counters["raw_us"] = raw * 1e6;
    state.counters["rows"] = model.rowCount();
    state.counters["cells_per_screen"] = double(cells) / double(state.iterations());
}

// A whole screen: scroll to a row and paint the grid's viewport.
void BM_GridScreenPaint(benchmark::State &state)
{
    OperationList list(int(state.range(0)));
    DBGrid grid;
    grid.resize(GridWidth, GridHeight);
    grid.setDataSource(&list.dm.ProgDataSource);
    grid.show();
    QCoreApplication::processEvents();
    const int rows = qMax(1, grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize());
    const std::vector<int> tops = randomTops(grid.datasetModel()->rowCount(), rows);
    const double raw = rawScreenSeconds(list.dm.ProgQuery, tops, rows);
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);

    size_t i = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        grid.verticalScrollBar()->setValue(tops[i++ % tops.size()]);
        QPainter painter(&image);
        grid.viewport()->render(&painter);
    }
    const double mine = std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
    state.counters["x_raw"] = mine / raw;
    state.counters["raw_us"] = raw * 1e6;
    state.counters["rows"] = grid.datasetModel()->rowCount();
}

// From the start of start-up to the first paint of the main window's operation grid,
// against reading the whole operation list raw (the least any start must do).
void BM_MainWindowFirstPaint(benchmark::State &state)
{
    qputenv("VERODAN_HOME", QFile::encodeName(benchWorkspace()));
    double raw = 1e9;
    {
        SqlConnection conn;
        conn.open(benchPlanFile());
        for (int k = 0; k < 3; ++k) {
            const auto t0 = Clock::now();
            sqlite3_stmt *stmt =
                RawStatements(conn).fresh(QStringLiteral("select * from programs order by P_PART_NUMBER"));
            const int n = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int c = 0; c < n; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            sqlite3_finalize(stmt);
            raw = std::min(raw, std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }
    // A dialog during start-up would wait for nobody: answer everything.
    ScriptedPrompter prompter;
    const PrompterScope scope(prompter);

    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!runStartup()) {
            state.SkipWithError("start-up failed");
            break;
        }
        MainForm->show();
        QImage image(MainForm->size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&image);
            MainForm->render(&painter);
        }
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        destroyApplicationObjects();
        state.ResumeTiming();
    }
    const double mine = total / double(qMax<qint64>(1, state.iterations()));
    state.counters["x_raw"] = mine / raw;
    state.counters["raw_ms"] = raw * 1e3;
    state.counters["first_paint_ms"] = mine * 1e3;
}

} // namespace

BENCHMARK(BM_GridScreenModel)->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridScreenPaint)->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainWindowFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);
