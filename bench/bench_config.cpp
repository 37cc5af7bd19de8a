// Start-up's reads of a very large configuration file (52 MB of stored statements),
// against the floor of reading the file once. x_raw: the time of all the reads
// start-up makes divided by one plain read of the file.
#include "shell/configfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;

struct LargeIni {
    QTemporaryDir dir;
    QString file;
    LargeIni() : file(dir.filePath(QStringLiteral("tarnel.ini")))
    {
        QByteArray text = "[Tarnel]\nLeft=10\nTop=20\nHeight=600\nWidth=800\nRedBar=240\n";
        const QByteArray statement = "select * from librarytools where t_machine = 'LATHE' and t_description like '%"
                                     + QByteArray(400, 'x') + "%' order by t_description;";
        for (int n = 0; text.size() < 52'000'000; ++n)
            text += "SQL" + QByteArray::number(100000 + n) + '=' + statement + '\n';
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(file));
        f.close();
        // Written an hour ago, as a configuration is when the program starts.
        const struct timespec hourAgo = {time(nullptr) - 3600, 0};
        const struct timespec times[2] = {hourAgo, hourAgo};
        ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
    }
};

const LargeIni &largeIni()
{
    static const LargeIni ini;
    return ini;
}

// The keys the main window, the settings window and the library windows read.
QStringList startupKeys()
{
    namespace K = Config::Key;
    QStringList keys = {K::Left,
                        K::Top,
                        K::Height,
                        K::Width,
                        K::RedBar,
                        K::DatabasePath,
                        K::ReportPath,
                        K::UseGageControl,
                        K::GageControlDatabase,
                        K::Theme,
                        K::Color,
                        K::Brightness,
                        K::PrintComposite,
                        K::HighlightLine,
                        K::EditAlways,
                        K::SortField,
                        K::Tab,
                        K::DatabasePath,
                        K::ReportPath,
                        K::DefaultRouterReport,
                        K::GageControlDatabase};
    for (int n = 1; n <= 20; ++n)
        keys << K::UserMenuItem(n) << K::UserMenuCommand(n) << K::UserMenuParam(n);
    for (int n = 1; n <= 6; ++n)
        keys << K::TabTable(n);
    for (int n = 1; n <= 7; ++n)
        keys << K::TabName(n);
    for (int library = 1; library <= 7; ++library)
        for (int button = 1; button <= 8; ++button)
            keys << K::SqlTitle(library * 100 + button);
    return keys;
}

double rawReadSeconds(const QString &file)
{
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
        const auto t0 = Clock::now();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file));
        benchmark::DoNotOptimize(f.readAll().size());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

void BM_ConfigStartupReads(benchmark::State &state)
{
    const QString file = largeIni().file;
    const QStringList keys = startupKeys();
    const double raw = rawReadSeconds(file);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const ConfigFile ini(file);
        for (const QString &key : keys)
            benchmark::DoNotOptimize(ini.readString(Config::Section, key, QString()));
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["x_raw"] = total / double(state.iterations()) / raw;
    state.counters["raw_ms"] = raw * 1000;
    state.counters["reads"] = double(keys.size());
}

} // namespace

// One iteration: a start-up meets the file once, with nothing read before.
BENCHMARK(BM_ConfigStartupReads)->Unit(benchmark::kMillisecond)->Iterations(1);
