// What one read of options.ini costs for the largest file that is still read
// (kMaxSettingsFileBytes), in the shape that costs the most memory (short
// lines, each kept with its bytes and its text) and in one long line; and
// what refusing a far larger file costs (its size alone is looked at).
// Every read parses the whole file, so this is the cost of each key the bot
// reads. Peak memory is the process's high-water mark after the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/settings.h"

namespace {

using kamora::kMaxSettingsFileBytes;
using kamora::Settings;

enum Shape { kShortLines, kOneLongLine, kFarTooLarge };

void WriteFile(const QString& path, Shape shape) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray bytes = "[Options]\r\n";
    if (shape == kShortLines) {
        for (int i = 0; bytes.size() < kMaxSettingsFileBytes - 64; ++i) {
            bytes += "k" + QByteArray::number(i % 1000) + "=1\r\n";
        }
    } else {
        bytes += ";" + QByteArray(kMaxSettingsFileBytes - 64, 'x') + "\r\n";
    }
    bytes += "[user]\r\nportal=1\r\n";
    file.write(bytes);
    if (shape == kFarTooLarge) {
        file.resize(200LL * 1024 * 1024);
    }
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ReadInteger(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("options.ini");
    const auto shape = static_cast<Shape>(state.range(0));
    WriteFile(path, shape);
    Settings settings(path);
    if (shape == kFarTooLarge) {
        for (auto _ : state) {
            benchmark::DoNotOptimize(settings.Problem());
        }
    } else {
        for (auto _ : state) {
            benchmark::DoNotOptimize(settings.ReadInteger("user", "portal", 0));
        }
    }
    state.counters["file_MiB"] = static_cast<double>(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = static_cast<double>(PeakKilobytes()) / 1024.0;
}

// Run one shape per process for a peak that is its own: --benchmark_filter=/0$ etc.
BENCHMARK(BM_ReadInteger)
    ->Arg(kShortLines)
    ->Arg(kOneLongLine)
    ->Arg(kFarTooLarge)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
