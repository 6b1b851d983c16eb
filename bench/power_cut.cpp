// Power cuts during writes, many of them: kills a writer of options.ini and
// one of the day's log file with SIGKILL at random moments and counts what
// each kill left on disk. The store tests run the same kills, only a few.
//
//   bench_power_cut [--kills N] [--seed S]
//
// Prints the counts per file and a last line of figures; the exit status is
// 0 only when no kill left a broken file.
#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "store/power_cut_rig.h"
#include "support/loopback_only.h"

namespace {

using kamora::test::PowerCutFile;
using kamora::test::PowerCutOutcomes;

struct Options {
    int kills = 300;
    quint64 seed = 0;
    bool valid = true;
};

Options ReadOptions(const QStringList& arguments) {
    Options options;
    options.seed = std::random_device()();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const bool hasValue = i + 1 < arguments.size();
        bool ok = hasValue;
        if (arguments[i] == QLatin1String("--kills") && hasValue) {
            options.kills = arguments[++i].toInt(&ok);
        } else if (arguments[i] == QLatin1String("--seed") && hasValue) {
            options.seed = arguments[++i].toULongLong(&ok);
        } else {
            ok = false;
        }
        options.valid = options.valid && ok && options.kills > 0;
    }
    return options;
}

PowerCutOutcomes Cut(PowerCutFile file, const Options& options) {
    QTemporaryDir folder;
    const kamora::test::WriterCommand writer{QCoreApplication::applicationFilePath(), {}};
    return kamora::test::RunPowerCuts(file, writer, folder.path(), options.kills, options.seed);
}

void Print(const char* name, const PowerCutOutcomes& o) {
    std::printf("%s: one write %d us, kills 200..%d us after the first\n", name, o.writeUs,
                o.longestDelayUs);
    std::printf(
        "%s: kills=%d writes=%lld old=%d new=%d between=%d half_lines=%d stray_files=%d "
        "broken=%d\n",
        name, o.kills, static_cast<long long>(o.writesReturned), o.oldValue, o.newValue,
        o.betweenWrites, o.halfLines, static_cast<int>(o.strayFiles.size()), o.broken);
    if (!o.strayFiles.isEmpty()) {
        std::printf("  stray files: %s\n", qPrintable(o.strayFiles.join(QStringLiteral(", "))));
    }
    for (const QString& fault : o.faults) {
        std::printf("  %s\n", qPrintable(fault));
    }
}

}  // namespace

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    QCoreApplication app(argc, argv);
    if (kamora::test::IsPowerCutWriter()) {
        return kamora::test::RunPowerCutWriter();
    }
    const Options options = ReadOptions(QCoreApplication::arguments());
    if (!options.valid) {
        std::fprintf(stderr, "usage: bench_power_cut [--kills N] [--seed S]\n");
        return 2;
    }
    std::printf("seed=%llu\n", static_cast<unsigned long long>(options.seed));
    std::fflush(stdout);
    const PowerCutOutcomes settings = Cut(PowerCutFile::Settings, options);
    Print("options.ini", settings);
    std::fflush(stdout);
    const PowerCutOutcomes log = Cut(PowerCutFile::Log, options);
    Print("day's log", log);
    std::printf("kills=%d broken=%d seed=%llu\n", settings.kills + log.kills,
                settings.broken + log.broken, static_cast<unsigned long long>(options.seed));
    return settings.broken + log.broken == 0 ? 0 : 1;
}
