// WriteLog appends, so a call costs the same whether the day's file is empty
// or already holds a long outage's worth of lines.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/clock.h"
#include "store/activity_log.h"
#include "support/loopback_only.h"

namespace {

using kamora::ActivityLog;
using kamora::VirtualClock;

// Its date has to match the file name the benchmark fills, or the lines would land in another
// day's file.
const QDateTime kStart(QDate(2011, 1, 5), QTime(9, 5, 7));

// Replaces the file with exactly `lines` copies, written in blocks of 1000: 2500 lines take two
// full blocks and one of 500. Zero leaves an empty file.
void FillDayFile(const QString& path, int lines) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray line =
        "9:05:07:\t\xD1\xE5\xF0\xE2\xE5\xF0 \xED\xE5 \xE4\xEE\xF1\xF2\xF3\xEF\xE5\xED!\r\n";
    QByteArray block;
    for (int i = 0; i < 1000; ++i) {
        block += line;
    }
    for (int written = 0; written < lines; written += 1000) {
        file.write(lines - written >= 1000 ? block : line.repeated(lines - written));
    }
}

// Argument: lines already in the day's file.
void BM_WriteLog(benchmark::State& state) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The log path is relative, so the working directory moves into the temporary one, keeping the
    // output there.
    QDir::setCurrent(dir.path());
    QDir().mkpath("log");
    FillDayFile("log/log2011-01-05.txt", static_cast<int>(state.range(0)));
    VirtualClock clock(kStart);
    ActivityLog log(clock);
    for (auto _ : state) {
        log.WriteLog(QStringLiteral("Сервер не доступен!"));
    }
    state.SetItemsProcessed(state.iterations());
    // Restored before `dir` is destroyed at the end of the function, since some platforms refuse
    // to remove the current directory.
    QDir::setCurrent(previous);
}

BENCHMARK(BM_WriteLog)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
