// Printing through the program: the demo's operation sheet for 100 operations, the
// operation list moving and the item tabs following, and a 200-page tool list, each
// into one PDF; against the engine alone laying out and writing the same pages from
// rows copied out beforehand. x_raw is the program's time over the engine's.
// Each iteration runs both, so the benchmark's own time is the sum; the counters are what count.
#include "app/startup.h"
#include "bench/benchworkspace.h"
#include "data/datamodule.h"
#include "reports/engine/datasource.h"
#include "reports/engine/output.h"
#include "reports/engine/renderer.h"
#include "reports/engine/reportfile.h"
#include "reports/reportrun.h"
#include "shell/prompter.h"
#include "tools/demodata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The whole dataset, or its current row alone, under a data source's name.
std::unique_ptr<report::TableDataSource> copyOf(const QString &name, Dataset &set, bool currentOnly)
{
    // A position of -1 with currentOnly gives from -1 and to 0, so the clamp to 0 leaves the range
    // empty and no row is copied; otherwise currentOnly copies exactly the row at position and
    // false copies rows 0 to recordCount - 1.
    auto table = std::make_unique<report::TableDataSource>(name, set.fieldNames());
    const int from = currentOnly ? set.position() : 0;
    const int to = currentOnly ? set.position() + 1 : set.recordCount();
    for (int r = std::max(0, from); r < to; ++r) {
        QVector<QVariant> row;
        for (int f = 0; f < set.fieldCount(); ++f)
            row << set.valueAt(r, f);
        table->addRow(std::move(row));
    }
    return table;
}

// The started program on a fresh demo workspace in a temporary directory. dir is declared first,
// so it is destroyed last, after the destructor body has torn the application objects down; scope
// is declared after prompts, so the prompter scope ends before the prompter it refers to.
struct Program {
    QTemporaryDir dir;
    // Taken by the member initializer, before the constructor body changes the current directory,
    // so the destructor can return to it.
    QString old = QDir::currentPath();
    ScriptedPrompter prompts;
    std::unique_ptr<PrompterScope> scope;
    bool ok = false;
    Program()
    {
        const QString home = dir.path() + QLatin1Char('/');
        verodan::dbtool::createDemoWorkspace(home, true);
        qputenv("VERODAN_HOME", QFile::encodeName(home));
        QDir::setCurrent(home);
        // The prompter is installed before start-up, so any question start-up asks goes to the
        // scripted prompter.
        scope = std::make_unique<PrompterScope>(prompts);
        // ok is false whenever runStartup fails; each benchmark then skips with an error instead
        // of touching DataModule1.
        ok = runStartup();
    }
    ~Program()
    {
        destroyApplicationObjects();
        QDir::setCurrent(old);
    }
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
};

double seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_OperationSheets100(benchmark::State &state)
{
    Program program;
    if (!program.ok) {
        state.SkipWithError("start-up failed");
        return;
    }
    TDataModule1 &dm = *DataModule1;
    const int operations = dm.ProgQuery.recordCount();
    constexpr int Sheets = 100;
    QString error;
    const auto sheet = report::loadReport(program.file(QStringLiteral("OperationSheet.qr2")), &error);

    // The engine alone: each operation's rows copied out first.
    std::vector<std::vector<std::unique_ptr<report::TableDataSource>>> copies(Sheets);
    // The copies are made once, outside the timed loop: each move of the operation list is
    // followed by the item tables, so each of the 100 entries holds the rows of operation i %
    // operations.
    for (int i = 0; i < Sheets; ++i) {
        dm.ProgQuery.moveTo(i % operations);
        copies[size_t(i)].push_back(copyOf(QStringLiteral("ProgDataSource"), dm.ProgQuery, true));
        copies[size_t(i)].push_back(copyOf(QStringLiteral("ReportMachineDataSource"), dm.ReportMachineTable, true));
        copies[size_t(i)].push_back(copyOf(QStringLiteral("ToolDataSource"), dm.ToolTable, false));
        copies[size_t(i)].push_back(copyOf(QStringLiteral("FixtureDataSource"), dm.FixtureTable, false));
        copies[size_t(i)].push_back(copyOf(QStringLiteral("GageDataSource"), dm.GageTable, false));
    }
    // Best against best on both sides, taken in turns: the machine is shared, and its
    // noise only adds.
    double raw = 1e9, mine = 1e9, rawCpu = 1e9, mineCpu = 1e9;
    int pages = 0;
    // Each iteration runs the engine side first and the program side second, and only the smallest
    // time of each side is kept, both wall clock and the thread's CPU time.
    for (auto _ : state) {
        auto t0 = Clock::now();
        double c0 = threadSeconds();
        {
            report::RenderedDocument all;
            for (auto &sources : copies) {
                // A fresh environment per sheet, holding pointers only; the copies vector keeps
                // the sources alive for every iteration.
                report::ReportEnvironment env;
                for (auto &s : sources)
                    env.sources << s.get();
                all.append(report::renderReport(*sheet, env));
            }
            report::writePdf(all, program.file(QStringLiteral("raw.pdf")), &error);
            raw = std::min(raw, seconds(t0));
            rawCpu = std::min(rawCpu, threadSeconds() - c0);
            pages = all.pageCount();
        }

        t0 = Clock::now();
        c0 = threadSeconds();
        report::RenderedDocument all;
        // Every document PrintReportByName produces is appended to all instead of printed; the
        // previous sink is put back before the PDF is written, so it is restored on every
        // iteration.
        const ReportPrintSink before =
            setReportPrintSink([&all](report::RenderedDocument &&doc) { all.append(std::move(doc)); });
        for (int i = 0; i < Sheets; ++i) {
            dm.ProgQuery.moveTo(i % operations);
            PrintReportByName(QStringLiteral("OperationSheet.qr2"));
        }
        setReportPrintSink(before);
        report::writePdf(all, program.file(QStringLiteral("sheets.pdf")), &error);
        mine = std::min(mine, seconds(t0));
        mineCpu = std::min(mineCpu, threadSeconds() - c0);
        // Equal page counts are the check that both sides laid out the same work; a mismatch marks
        // the run as failed but the loop goes on.
        if (all.pageCount() != pages)
            state.SkipWithError("the program and the engine laid out different pages");
    }
    state.counters["pages"] = pages;
    // Pages per second come from the program side's best wall time.
    state.counters["pages_per_s"] = pages / mine;
    state.counters["x_raw"] = mine / raw;
    state.counters["x_raw_cpu"] = mineCpu / rawCpu;
}

void BM_ToolList200Pages(benchmark::State &state)
{
    Program program;
    if (!program.ok) {
        state.SkipWithError("start-up failed");
        return;
    }
    TDataModule1 &dm = *DataModule1;
    // One operation with enough tools for 200 pages.
    dm.ProgQuery.first();
    const qint64 id = dm.ProgQuery.asInteger(QStringLiteral("P_ID"));
    // All 8,400 inserts (200 × 42) run inside one transaction, so the set-up does not pay one
    // commit per row.
    dm.ADOConnection1.execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < 200 * 42; ++i)
        dm.ADOConnection1.execute(
            QStringLiteral(
                "INSERT INTO Tools(S_ID, S_NUMBER, T_NUMBER, T_DESCRIPTION, T_HOLDER, T_DIAMETER, T_NUM_REQ) "
                "VALUES(?, ?, ?, ?, ?, ?, ?)"),
            {id, 100 + i, QStringLiteral("T%1").arg(i), QStringLiteral("%1 mm carbide drill, coated").arg(1 + i % 25),
             QStringLiteral("ER32 collet"), 1.0 + (i % 250) / 10.0, 1 + i % 3});
    dm.ADOConnection1.execute(QStringLiteral("COMMIT"));
    // The list is re-read after the inserts, and the current row is moved off the first operation
    // and back to it before ToolTable is copied below.
    dm.ProgQuery.refresh();
    dm.ProgQuery.first();
    dm.ProgQuery.next();
    dm.ProgQuery.first();

    QString error;
    const auto list = report::loadReport(program.file(QStringLiteral("ToolList.qr2")), &error);
    auto prog = copyOf(QStringLiteral("ProgDataSource"), dm.ProgQuery, true);
    auto tools = copyOf(QStringLiteral("ToolDataSource"), dm.ToolTable, false);
    // Computed once before the loop; the engine side answers every variable request with this one
    // value, so the lookup cost is inside the program's time only.
    const QString total = QRExprHandler1CalcVar(QStringLiteral("TOTAL,TOOLS,T_NUM_REQ,S_ID=%1").arg(id));
    double raw = 1e9, mine = 1e9, rawCpu = 1e9, mineCpu = 1e9;
    int pages = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        double c0 = threadSeconds();
        {
            report::ReportEnvironment env;
            env.sources = {prog.get(), tools.get()};
            env.var = [&total](const QString &) { return total; };
            const report::RenderedDocument doc = report::renderReport(*list, env);
            report::writePdf(doc, program.file(QStringLiteral("raw.pdf")), &error);
            raw = std::min(raw, seconds(t0));
            rawCpu = std::min(rawCpu, threadSeconds() - c0);
            pages = doc.pageCount();
        }

        t0 = Clock::now();
        c0 = threadSeconds();
        report::RenderedDocument all;
        const ReportPrintSink before =
            setReportPrintSink([&all](report::RenderedDocument &&doc) { all.append(std::move(doc)); });
        PrintReportByName(QStringLiteral("ToolList.qr2"));
        setReportPrintSink(before);
        report::writePdf(all, program.file(QStringLiteral("list.pdf")), &error);
        mine = std::min(mine, seconds(t0));
        mineCpu = std::min(mineCpu, threadSeconds() - c0);
        if (all.pageCount() != pages)
            state.SkipWithError("the program and the engine laid out different pages");
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = pages / mine;
    state.counters["x_raw"] = mine / raw;
    state.counters["x_raw_cpu"] = mineCpu / rawCpu;
}

} // namespace

// With five fixed iterations, each side's reported time is the best of five runs.
BENCHMARK(BM_OperationSheets100)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ToolList200Pages)->Unit(benchmark::kMillisecond)->Iterations(5);
