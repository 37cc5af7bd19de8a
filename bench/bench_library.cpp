// The library window's list and the transfer of library rows into an operation, each
// against the raw SQLite floor of the same statements measured in the same run. Each
// benchmark reports x_raw: its time divided by the floor's.
#include "bench/benchworkspace.h"

#include "app/mainform.h"
#include "app/startup.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/sqldialect.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "library/librarycommands.h"
#include "library/libraryqueries.h"
#include "library/librarywindow.h"
#include "shell/prompter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RowsPerMachine = 20000;
constexpr int InsertedRows = 50;
constexpr int ItemRows = 4;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// A workspace made by "verodan-db create" with two machines of 20,000 library tools
// each and one operation of four tool rows; the program started on it, Tools tab.
class LibraryWorkspace : public BenchProgram {
public:
    LibraryWorkspace() : BenchProgram(fill) {}
    bool started() const { return BenchProgram::started() && ToolLibrary; }

private:
    static void fill(const QString &dir)
    {
        SqlConnection plan;
        plan.open(dir + QStringLiteral("Verodan.mdb"));
        plan.executeNative(QStringLiteral("INSERT INTO Machines(T_MACHINE) VALUES('LATHE-1'), ('MILL-1')"));
        plan.executeNative(QStringLiteral("INSERT INTO programs(P_ID, P_PART_NUMBER, P_OPERATION, T_MACHINE) "
                                          "VALUES(1, 'PN-1', '10', 'LATHE-1')"));
        for (int i = 0; i < ItemRows; ++i)
            plan.executeNative(QStringLiteral("INSERT INTO Tools(S_ID, S_NUMBER, T_NUMBER, T_DESCRIPTION) "
                                              "VALUES(1, ?, ?, 'item')"),
                               {double(i), QStringLiteral("T%1").arg(i + 1)});
        plan.close();
        SqlConnection library;
        library.open(dir + QStringLiteral("ProcessLibrary.mdb"));
        library.executeNative(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO librarytools(t_machine, T_NUMBER, T_DESCRIPTION, T_TOOL_TYPE, T_DIAMETER, "
                "T_CORNER_RADIUS, "
                "T_LENGTH, T_FLUTES, T_HOLDER, T_STANDOUT, T_SPEED, T_FEED, T_LIFE, T_NUM_REQ, T_VENDOR, T_CATALOG_NO) "
                "SELECT CASE i % 2 WHEN 0 THEN 'LATHE-1' ELSE 'MILL-1' END, 'T' || (i % 40), "
                "'End mill ' || ((i * 7919) % 100003), 'End mill', (i % 25) + 0.5, 0.2, 50 + (i % 30), 4, 'HSK63', "
                "30.5, 8000 + (i % 500), 0.05, 60, 1, 'Vendor ' || (i % 12), 'C-' || i FROM n")
                .arg(2 * RowsPerMachine - 1));
        library.close();
        QFile ini(dir + QStringLiteral("tarnel.ini"));
        if (ini.open(QIODevice::Append))
            ini.write("Tab=4\n");
        ini.close();
    }
};

// Choosing a machine in the tool library sorted by description: the statement is
// built, the list re-read (20,000 rows) and the grid reset. Floor: the same
// statement prepared and stepped, every value read.
void BM_OpenLibrary20000(benchmark::State &state)
{
    LibraryWorkspace w;
    if (!w.started()) {
        state.SkipWithError("start-up failed");
        return;
    }
    TLibraryWindow *window = ToolLibrary;
    window->TeComboBox1->setCurrentIndex(window->TeComboBox1->findText(QStringLiteral("T_DESCRIPTION")));
    const int machines[2] = {window->TeComboBox2->findText(QStringLiteral("LATHE-1")),
                             window->TeComboBox2->findText(QStringLiteral("MILL-1"))};
    SqlConnection &conn = DataModule1->LibraryConnection;

    std::vector<double> mine, raw;
    int k = 0;
    for (auto _ : state) {
        const int machine = machines[k++ % 2];
        auto t0 = Clock::now();
        window->TeComboBox2->setCurrentIndex(machine);
        mine.push_back(seconds(t0));

        state.PauseTiming();
        const QString sql =
            LibraryQueries::requeryStatement(QStringLiteral("librarytools"), window->TeComboBox2->itemText(machine),
                                             QStringLiteral("T_DESCRIPTION"), QString());
        t0 = Clock::now();
        sqlite3_stmt *stmt = RawStatements(conn).fresh(translateSql(sql));
        benchmark::DoNotOptimize(stepAll(stmt));
        sqlite3_finalize(stmt);
        raw.push_back(seconds(t0));
        state.ResumeTiming();
    }
    reportMedians(state, mine, raw);
    state.counters["rows"] = DataModule1->ToolQuery.recordCount();
}

// Insert of 50 selected library rows below the second of four tool rows: 50 rows
// written, the list numbered whole (past 44 rows), read again. Floor: the same
// writes prepared and stepped in one transaction (each library row read by its key,
// the item row inserted, the changed numbers updated) and the item list read.
void BM_InsertLibraryRows50(benchmark::State &state)
{
    LibraryWorkspace w;
    if (!w.started()) {
        state.SkipWithError("start-up failed");
        return;
    }
    TDataModule1 &dm = *DataModule1;
    TLibraryWindow *window = ToolLibrary;
    window->TeComboBox2->setCurrentIndex(window->TeComboBox2->findText(QStringLiteral("LATHE-1")));
    DBGrid *grid = window->LibraryGrid;
    QItemSelectionModel *selection = grid->selectionModel();
    SqlConnection &plan = dm.ADOConnection1;
    SqlConnection &library = dm.LibraryConnection;
    RawStatements planRaw(plan), libraryRaw(library);
    Dataset &tools = dm.ToolTable;

    // Back to the four rows numbered 0 .. 3, the second current.
    auto reset = [&] {
        plan.executeNative(QStringLiteral("DELETE FROM Tools WHERE S_ID=1 AND S_COUNTER > ?"), {ItemRows});
        plan.executeNative(QStringLiteral("UPDATE Tools SET S_NUMBER = S_COUNTER - 1 WHERE S_ID=1"), {});
        tools.refresh();
        tools.moveTo(1);
    };
    // The library rows the floor reads, and which item columns take their values.
    const QVector<LibraryCommands::ColumnPair> pairs = LibraryCommands::copiedColumns(dm.ToolQuery, tools);
    QStringList columns{QStringLiteral("S_NUMBER"), QStringLiteral("S_ID"), QStringLiteral("T_LINK"),
                        QStringLiteral("T_USE_LINK")};
    QStringList libraryColumns;
    for (const LibraryCommands::ColumnPair &p : pairs) {
        columns << tools.fields()[p.item].name;
        libraryColumns << dm.ToolQuery.fields()[p.library].name;
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO Tools(%1) VALUES(%2)")
                               .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const QString read = QStringLiteral("SELECT s_counter,%1 FROM librarytools WHERE s_counter=?")
                             .arg(libraryColumns.join(QLatin1Char(',')));

    std::vector<double> mine, raw;
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        selection->clearSelection();
        for (int r = 0; r < InsertedRows; ++r)
            selection->select(grid->model()->index(r * 3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        state.ResumeTiming();

        auto t0 = Clock::now();
        window->TeThemeButton2Click();
        mine.push_back(seconds(t0));

        state.PauseTiming();
        if (tools.recordCount() != ItemRows + InsertedRows) {
            state.SkipWithError("the rows were not inserted");
            break;
        }
        reset();
        std::vector<qint64> keys;
        for (int r = 0; r < InsertedRows; ++r)
            keys.push_back(dm.ToolQuery.valueAt(r * 3, 0).toLongLong());
        t0 = Clock::now();
        {
            Transaction t(plan);
            sqlite3_stmt *ins = planRaw.cached(insert);
            sqlite3_stmt *get = libraryRaw.cached(read);
            std::vector<qint64> added;
            for (int k = 0; k < InsertedRows; ++k) {
                sqlite3_bind_int64(get, 1, keys[size_t(k)]);
                if (sqlite3_step(get) != SQLITE_ROW)
                    break;
                sqlite3_bind_double(ins, 1, 1 + 0.001 * ((k + 1) * (k + 2) / 2));
                sqlite3_bind_int64(ins, 2, 1);
                sqlite3_bind_int64(ins, 3, sqlite3_column_int64(get, 0));
                sqlite3_bind_int(ins, 4, 1);
                for (int c = 0; c < libraryColumns.size(); ++c)
                    sqlite3_bind_value(ins, 5 + c, sqlite3_column_value(get, 1 + c));
                sqlite3_step(ins);
                sqlite3_reset(ins);
                sqlite3_reset(get);
                added.push_back(sqlite3_last_insert_rowid(plan.handle()));
            }
            // The new rows whole after the second row, the last two behind them.
            sqlite3_stmt *number = planRaw.cached(QStringLiteral("UPDATE Tools SET S_NUMBER=? WHERE S_COUNTER=?"));
            auto renumber = [&](double n, qint64 key) {
                sqlite3_bind_double(number, 1, n);
                sqlite3_bind_int64(number, 2, key);
                sqlite3_step(number);
                sqlite3_reset(number);
            };
            for (size_t k = 0; k < added.size(); ++k)
                renumber(double(2 + k), added[k]);
            renumber(double(2 + added.size()), 3);
            renumber(double(3 + added.size()), 4);
            t.commit();
        }
        sqlite3_stmt *list =
            planRaw.cached(QStringLiteral("select * from \"Tools\" where \"S_ID\"=? order by \"S_ID\", \"S_NUMBER\""));
        sqlite3_bind_int64(list, 1, 1);
        benchmark::DoNotOptimize(stepAll(list));
        sqlite3_reset(list);
        raw.push_back(seconds(t0));
        state.ResumeTiming();
    }
    reportMedians(state, mine, raw);
}

} // namespace

BENCHMARK(BM_OpenLibrary20000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_InsertLibraryRows50)->Unit(benchmark::kMillisecond)->Iterations(40);
