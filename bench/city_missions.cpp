// A run of 10,000 city-mission steps, each answered with the energy left, so
// every step starts a nested run: memory and stack must stay flat however
// deep the nesting goes.
//
// kamora-sim runs in a child process forked before any thread exists, so the
// resident memory measured here is the bot's alone (the sim keeps a record of
// every request it serves). The bot runs on a virtual clock: the one-second
// pause before every game call costs only its event processing.
//
// Figures: steps, the deepest nesting reached, the largest size of the run's
// explicit stack (run-length encoded resume rows), the spread of the C++
// stack pointer over the run (the lookups of the city id come from two fixed
// depths, a step and the final refresh; recursion would add a frame per
// nested run, about a megabyte over this run), and the growth of the peak
// resident set over the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/proc_memory.h"
#include "bot/bot.h"
#include "bot/recording_front_end.h"
#include "common/clock.h"
#include "common/service_config.h"
#include "sim/sim_server.h"
#include "sim/world.h"
#include "store/password_vault.h"
#include "support/loopback_only.h"

namespace {

using namespace kamora;

constexpr int kMeasuredSteps = 10000;
constexpr int kWarmUpSteps = 100;

// --- the sim in a child process ---

struct SimChild {
    pid_t pid = -1;
    int lifeline = -1;  // closing it tells the child to stop
    std::string viewerId;
    std::string authKey;
    std::string ini;
};

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            _exit(3);
        }
        done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void RunSimChild(int dataOut, int lifelineIn) {
    sim::SimOptions options;
    options.energyRegenSeconds = 0;
    sim::SimServer server(options);
    server.Start();
    const sim::Account& account = server.DemoAccount(0);
    sim::World& world = server.TheWorld();
    // City 1 holds the measured mission, city 2 the warm-up one.
    world.SetCities(account.viewerId, {sim::City{1, "Бутырка", false, {{1, 1, kMeasuredSteps, 0}}},
                                       sim::City{2, "Кресты", false, {{2, 1, kWarmUpSteps, 0}}}});
    world.SetMaxEnergy(account.viewerId, kMeasuredSteps + kWarmUpSteps);
    world.SetEnergy(account.viewerId, kMeasuredSteps + kWarmUpSteps);
    WriteAll(dataOut, account.viewerId + "\n" + account.authKey + "\n" + server.KamoraIni());
    close(dataOut);
    char byte = 0;
    while (read(lifelineIn, &byte, 1) > 0) {
    }
    server.Stop();
    _exit(0);
}

SimChild StartSimChild() {
    int data[2];
    int life[2];
    if (pipe(data) != 0 || pipe(life) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        close(data[0]);
        close(life[1]);
        RunSimChild(data[1], life[0]);
    }
    close(data[1]);
    close(life[0]);
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = read(data[0], buffer, sizeof buffer)) > 0;) {
        all.append(buffer, static_cast<std::size_t>(n));
    }
    close(data[0]);
    SimChild child;
    child.pid = pid;
    child.lifeline = life[1];
    const auto first = all.find('\n');
    const auto second = all.find('\n', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
        throw std::runtime_error("the sim did not start");
    }
    child.viewerId = all.substr(0, first);
    child.authKey = all.substr(first + 1, second - first - 1);
    child.ini = all.substr(second + 1);
    return child;
}

void StopSimChild(SimChild& child) {
    if (child.pid > 0) {
        close(child.lifeline);
        waitpid(child.pid, nullptr, 0);
        child.pid = -1;
    }
}

SimChild* g_sim = nullptr;

// --- measurements ---

qint64 OwnStatusKb(const QByteArray& name) {
    return kamora::bench::ProcFieldKb(QStringLiteral("/proc/self/status"), name);
}

// Lets VmHWM start again from the current resident set (Linux 4.0 and later).
bool ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Records how deep in the C++ stack each step asks for the city.
struct StackProbe : testing::RecordingFrontEnd {
    mutable std::uintptr_t lowest = UINTPTR_MAX;
    mutable std::uintptr_t highest = 0;
    QString CurrentCityText() const override {
        int marker = 0;
        const auto at = reinterpret_cast<std::uintptr_t>(&marker);
        lowest = std::min(lowest, at);
        highest = std::max(highest, at);
        return RecordingFrontEnd::CurrentCityText();
    }
};

void BM_TenThousandNestedMissionSteps(benchmark::State& state) {
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("kamora.ini")));
    if (!ini.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write kamora.ini");
        return;
    }
    ini.write(QByteArray::fromStdString(g_sim->ini));
    ini.close();
    const ServiceConfig config = ServiceConfig::LoadFile(ini.fileName());

    VirtualClock clock(QDateTime(QDate(2011, 3, 11), QTime(12, 0)));
    PasswordVault vault(PasswordVault::KeyStore::File, dir.filePath(QStringLiteral("keys")));
    BotPaths paths;
    paths.settingsFile = dir.filePath(QStringLiteral("options.ini"));
    paths.logFolder = dir.filePath(QStringLiteral("log"));
    Bot bot(config, clock, vault, paths);
    StackProbe ui;
    ui.bot = &bot;
    bot.AttachFrontEnd(&ui);
    bot.State().ViewerId = QString::fromStdString(g_sim->viewerId);
    bot.State().AuthKey = QString::fromStdString(g_sim->authKey);
    bot.Net().IdHTTP1().SetFallbackCharset(QStringLiteral("windows-1251"));

    // Warm-up in the second city: connections, the log file, the allocator.
    bot.TheSettings().WriteInteger(QStringLiteral("Options"), QStringLiteral("sComboBox4"), 1);
    bot.LoadCities(bot.Game().CallGame(QStringLiteral("method=getCities")));
    bot.State().Energy = kWarmUpSteps;
    bot.RunCityMissions();
    if (bot.LastMissionRun().steps != kWarmUpSteps) {
        state.SkipWithError("the warm-up run did not step as expected");
        return;
    }
    ui.SelectCity(0);
    bot.sComboBox4Change();
    ui.lowest = UINTPTR_MAX;
    ui.highest = 0;

    const bool peakReset = ResetPeak();
    const long rssBefore = OwnStatusKb("VmRSS");
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        bot.RunCityMissions();
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long peakAfter = peakReset ? OwnStatusKb("VmHWM") : after.ru_maxrss;
    const long peakBefore = peakReset ? rssBefore : before.ru_maxrss;

    const Bot::MissionRunStats& run = bot.LastMissionRun();
    if (run.steps != kMeasuredSteps) {
        state.SkipWithError("the measured run did not make every step");
    }
    state.counters["steps"] = static_cast<double>(run.steps);
    state.counters["max_nesting"] = static_cast<double>(run.maxNesting);
    state.counters["explicit_stack_entries"] = run.maxStackEntries;
    state.counters["cxx_stack_spread_bytes"] = static_cast<double>(ui.highest - ui.lowest);
    state.counters["rss_before_kb"] = static_cast<double>(rssBefore);
    state.counters["peak_rss_growth_kb"] = static_cast<double>(peakAfter - peakBefore);
    state.counters["energy_left"] = bot.State().Energy;
}

BENCHMARK(BM_TenThousandNestedMissionSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    // Before any thread exists: the sim's servers run in the child.
    SimChild child = StartSimChild();
    g_sim = &child;
    int exitCode = 0;
    {
        QCoreApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            exitCode = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        benchmark::Shutdown();
    }
    StopSimChild(child);
    return exitCode;
}
