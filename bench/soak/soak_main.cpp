// soak: the real bot with the headless front end, on virtual time, against
// kamora-sim in this process with faults drawn at random over every service.
// After every cycle it checks the files and the daily dates (see
// cycle_inspector.h); at the end it tells how well the bot played and ends
// with one line of figures for scripts:
//   cycles=N faults=F requests=R crashes=C hangs=H broken=B rss_start_kb=S rss_end_kb=E
// Exit status 0 only when C, H and B are all 0.
//
//   soak --cycles N --fault-rate R --seed S [--timeout-ms T] [--start-outage SECONDS]
//        [--grow-days D]
//
// --start-outage: the game server is down from the bot's start for that many
// seconds of virtual time. --grow-days: every D simulated days (default 3; 0
// never) the player gains a friend who plays and a city, at noon.
//
// The network time-out is real time; the soak shortens it (default 100 ms) so
// that the hangs it injects cost little. A hang holds its request four times
// that long, so the client always gives up first and sees no answer at all.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/headless_front_end.h"
#include "bot/bot.h"
#include "common/service_config.h"
#include "cycle_inspector.h"
#include "sim/sim_server.h"
#include "sim/world.h"
#include "soak_clock.h"
#include "soak_report.h"
#include "store/password_vault.h"
#include "tests/support/loopback_only.h"
#include "world_growth.h"

namespace kamora::soak {
namespace {

// A cycle that takes longer than this in virtual time counts as stuck; the
// longest sound cycle (a full table of steps, each failing three times) takes
// well under an hour.
constexpr qint64 kCycleBoundMs = 3 * 3600 * 1000;
// No cycle ending for this long in real time: the bot is stuck for good.
constexpr int kStuckRealSeconds = 300;
constexpr int kSignInAttempts = 50;

struct Arguments {
    qint64 cycles = 1000;
    double faultRate = 0.3;
    quint32 seed = 1;
    int timeoutMs = 100;
    int startOutageSeconds = 0;
    int growDays = 3;
};

bool Parse(const QStringList& args, Arguments* out) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fault soak of the whole bot."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("cycles"), QStringLiteral("Cycles to run."),
                      QStringLiteral("N"), QStringLiteral("1000")});
    parser.addOption({QStringLiteral("fault-rate"),
                      QStringLiteral("Chance that a request is faulted (0..1)."),
                      QStringLiteral("R"), QStringLiteral("0.3")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the faults and the bot."),
                      QStringLiteral("S"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("timeout-ms"),
                      QStringLiteral("The bot's network time-out in real ms."), QStringLiteral("T"),
                      QStringLiteral("100")});
    parser.addOption({QStringLiteral("start-outage"),
                      QStringLiteral("Seconds of virtual time the game server is down from the "
                                     "bot's start."),
                      QStringLiteral("SECONDS"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("grow-days"),
                      QStringLiteral("A friend and a city more every D simulated days (0: never)."),
                      QStringLiteral("D"), QStringLiteral("3")});
    parser.process(args);
    bool ok[6] = {};
    out->cycles = parser.value(QStringLiteral("cycles")).toLongLong(&ok[0]);
    out->faultRate = parser.value(QStringLiteral("fault-rate")).toDouble(&ok[1]);
    out->seed = parser.value(QStringLiteral("seed")).toUInt(&ok[2]);
    out->timeoutMs = parser.value(QStringLiteral("timeout-ms")).toInt(&ok[3]);
    out->startOutageSeconds = parser.value(QStringLiteral("start-outage")).toInt(&ok[4]);
    out->growDays = parser.value(QStringLiteral("grow-days")).toInt(&ok[5]);
    return ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && ok[5] && out->cycles > 0 &&
           out->faultRate >= 0 && out->faultRate <= 1 && out->timeoutMs > 0 &&
           out->startOutageSeconds >= 0 && out->growDays >= 0;
}

// The figures of the last line, readable from a signal handler and the
// watchdog thread.
struct Totals {
    std::atomic<long long> cycles{0}, faults{0}, requests{0}, crashes{0}, hangs{0}, broken{0},
        rssStart{0}, rssEnd{0};
};
Totals g_totals;

void PrintLastLine(FILE* to) {
    std::fprintf(to,
                 "cycles=%lld faults=%lld requests=%lld crashes=%lld hangs=%lld broken=%lld "
                 "rss_start_kb=%lld rss_end_kb=%lld\n",
                 g_totals.cycles.load(), g_totals.faults.load(), g_totals.requests.load(),
                 g_totals.crashes.load(), g_totals.hangs.load(), g_totals.broken.load(),
                 g_totals.rssStart.load(), g_totals.rssEnd.load());
    std::fflush(to);
}

void OnFatalSignal(int signal) {
    g_totals.crashes = g_totals.crashes + 1;
    std::fprintf(stdout, "crash: signal %d in cycle %lld\n", signal, g_totals.cycles.load() + 1);
    PrintLastLine(stdout);
    _exit(1);
}

void InstallCrashHandlers() {
    for (const int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        std::signal(s, OnFatalSignal);
    }
}

// Ends the process with the figures so far when no cycle ends for minutes.
class Watchdog {
  public:
    Watchdog()
        : thread_([this] {
              long long seen = -1;
              auto since = std::chrono::steady_clock::now();
              while (!stop_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  const long long now = g_totals.cycles.load();
                  if (now != seen) {
                      seen = now;
                      since = std::chrono::steady_clock::now();
                  } else if (std::chrono::steady_clock::now() - since >
                             std::chrono::seconds(kStuckRealSeconds)) {
                      g_totals.hangs = g_totals.hangs + 1;
                      std::fprintf(stdout, "hang: no cycle ended for %d s of real time\n",
                                   kStuckRealSeconds);
                      PrintLastLine(stdout);
                      _exit(1);
                  }
              }
          }) {}
    ~Watchdog() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

int Run(const Arguments& args) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "soak: no temporary folder\n");
        return 2;
    }
    sim::SimOptions simOptions;
    // A long run must not run out of missions.
    simOptions.world.renewMissions = true;
    // Nothing here reads them, and they would grow with every simulated day.
    simOptions.world.keepHistory = false;
    sim::SimServer sim(simOptions);
    sim.Start();

    // A Monday at 05:00: every gate is open at the first cycle.
    SoakClock clock(QDateTime(QDate(2011, 3, 7), QTime(5, 0)));
    sim.TheWorld().SetTimeSource([&clock] { return clock.WorldMs(); });
    const QString iniPath = dir.filePath(QStringLiteral("kamora.ini"));
    WriteFile(iniPath, QByteArray::fromStdString(sim.KamoraIni()));
    const ServiceConfig config = ServiceConfig::LoadFile(iniPath);

    BotPaths paths;
    paths.settingsFile = dir.filePath(QStringLiteral("options.ini"));
    paths.logFolder = dir.filePath(QStringLiteral("log"));
    // Every action on, the duels and the vote included.
    WriteFile(paths.settingsFile, "[Options]\r\nsCheckBox6=1\r\nsCheckBox7=1\r\n");

    PasswordVault vault(PasswordVault::KeyStore::File, dir.filePath(QStringLiteral("keys")));
    Bot bot(config, clock, vault, paths);
    HeadlessFrontEnd ui(bot);
    bot.AttachFrontEnd(&ui);
    bot.SeedRandom(args.seed);
    bot.Net().SetTransferTimeout(args.timeoutMs);

    const sim::Account& account = sim.DemoAccount(0);
    ui.SetSignInForm(QString::fromStdString(account.login),
                     QString::fromStdString(account.password), false);
    bot.sPageControl4Change(0);

    sim::RandomFaults faults;
    faults.rate = args.faultRate;
    faults.seed = args.seed;
    faults.hangMs = args.timeoutMs * 4;
    sim.SetRandomFaults(faults);

    // The game server down from the start; the world's faults that the run
    // injects are this one only, so clearing them ends it.
    bool outage = args.startOutageSeconds > 0;
    const QDateTime outageEnd = clock.Start().addSecs(args.startOutageSeconds);
    if (outage) {
        sim.InjectFault({sim::Service::Game0, "", sim::FaultKind::ErrorStatus, -1, 503, 0});
    }
    WorldGrowth growth(sim, account.viewerId, clock.Start(), args.growDays);
    clock.OnAdvance([&] {
        if (outage && clock.Now() >= outageEnd) {
            sim.ClearFaults();
            outage = false;
        }
        growth.At(clock.Now());
    });

    CycleInspector inspector(sim, growth, paths.settingsFile, paths.logFolder, clock.Start());
    inspector.Begin();
    RunFigures figures;
    figures.start = clock.Start();
    const qint64 warmUp = std::max<qint64>(1, std::min<qint64>(1000, args.cycles / 10));
    QDateTime cycleStart = clock.Now();
    QObject::connect(&bot, &Bot::CycleFinished, [&] {
        const qint64 virtualMs = cycleStart.msecsTo(clock.Now());
        figures.longestCycleMs = std::max(figures.longestCycleMs, virtualMs);
        if (virtualMs > kCycleBoundMs) {
            g_totals.hangs = g_totals.hangs + 1;
            figures.notes.append(QStringLiteral("cycle %1 took %2 s of virtual time")
                                     .arg(inspector.Cycles() + 1)
                                     .arg(virtualMs / 1000));
        }
        cycleStart = clock.Now();
        inspector.AfterCycle(!bot.State().FriendIds.isEmpty(), clock.Now().date());
        g_totals.cycles = inspector.Cycles();
        g_totals.requests = inspector.Requests();
        g_totals.faults = inspector.Faults();
        const long rss = ResidentKb();
        if (inspector.Cycles() == warmUp) {
            g_totals.rssStart = rss;
            figures.heapStartKb = HeapInUseKb();
        }
        g_totals.rssEnd = rss;
        figures.rssPeakKb = std::max(figures.rssPeakKb, rss);
        if (inspector.Cycles() % 1000 == 0) {
            std::fprintf(stderr, "soak: %lld cycles, %s, rss %ld kB, heap in use %ld kB\n",
                         inspector.Cycles(), qPrintable(clock.Now().toString(Qt::ISODate)), rss,
                         HeapInUseKb());
        }
    });

    Watchdog watchdog;
    for (int attempt = 1; attempt <= kSignInAttempts && !bot.BotStarted(); ++attempt) {
        figures.signInAttempts = attempt;
        cycleStart = clock.Now();
        try {
            bot.sButton20Click();
        } catch (const std::exception& error) {
            figures.notes.append(QStringLiteral("sign-in threw: ") +
                                 QString::fromUtf8(error.what()));
        }
        if (ui.CloseRequested()) {
            break;
        }
    }
    if (!bot.BotStarted()) {
        g_totals.hangs = g_totals.hangs + 1;
        figures.notes.append(QStringLiteral("the bot never started: ") + ui.LastMessage());
    }
    figures.cities = bot.State().CityList.Count();
    figures.friends = bot.State().FriendIds.size();

    while (bot.BotStarted() && inspector.Cycles() < args.cycles) {
        const QDateTime tick = bot.Timer1().NextTickAt();
        if (!tick.isValid()) {
            g_totals.hangs = g_totals.hangs + 1;
            figures.notes.append(QStringLiteral("the action timer stopped"));
            break;
        }
        cycleStart = tick;
        const qint64 before = inspector.Cycles();
        try {
            clock.Advance(std::max<qint64>(1, clock.Now().msecsTo(tick)));
        } catch (const std::exception& error) {
            g_totals.crashes = g_totals.crashes + 1;
            figures.notes.append(QStringLiteral("an exception left a cycle: ") +
                                 QString::fromUtf8(error.what()));
            break;
        }
        if (inspector.Cycles() == before) {
            g_totals.hangs = g_totals.hangs + 1;
            figures.notes.append(QStringLiteral("a tick of the action timer ran no cycle"));
            break;
        }
    }

    figures.end = clock.Now();
    figures.heapEndKb = HeapInUseKb();
    sim::World& world = sim.TheWorld();
    figures.startEnergy = simOptions.world.startEnergy;
    figures.energyRegenerated = world.EnergyRegenerated(account.viewerId);
    figures.energySpent = world.EnergySpent(account.viewerId);
    figures.energyLeft = world.Energy(account.viewerId);
    figures.missionSteps = world.MissionSteps(account.viewerId);
    figures.regenSeconds = simOptions.energyRegenSeconds;
    figures.startOutageSeconds = args.startOutageSeconds;
    figures.citiesEnd = bot.State().CityList.Count();
    figures.friendsEnd = bot.State().FriendIds.size();
    sim.SetRandomFaults({});
    sim.Stop();

    const bool rssFlat = RssFlat(g_totals.rssStart, g_totals.rssEnd);
    g_totals.broken = inspector.BrokenCycles() + (rssFlat ? 0 : 1);
    clock.OnAdvance({});
    PrintReport(stdout, inspector, figures, growth, rssFlat);
    PrintLastLine(stdout);
    return g_totals.crashes == 0 && g_totals.hangs == 0 && g_totals.broken == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kamora::soak

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    using namespace kamora::soak;
    QCoreApplication app(argc, argv);
    Arguments args;
    if (!Parse(QCoreApplication::arguments(), &args)) {
        std::fprintf(stderr,
                     "usage: soak --cycles N --fault-rate R --seed S [--timeout-ms T]\n"
                     "            [--start-outage SECONDS] [--grow-days D]\n"
                     "  N > 0, 0 <= R <= 1, T > 0, SECONDS >= 0, D >= 0\n");
        return 2;
    }
    InstallCrashHandlers();
    try {
        return Run(args);
    } catch (const std::exception& error) {
        g_totals.crashes = g_totals.crashes + 1;
        std::fprintf(stdout, "crash: %s\n", error.what());
        PrintLastLine(stdout);
        return 1;
    }
}
