// A day of the accounts window with Telegram: the real kamora-accounts,
// offscreen, over a throwaway accounts root of N accounts (10 unless given),
// each signing in at kamora-sim (in this process) on either network, one
// Telegram setup for all of them writing to the sim's Bot API. The window,
// its bots and the sim's world run on a scaled clock (240 times real time
// unless given), through a simulated day: the game servers away at 3:00 for
// 40 minutes; from 10:00 to 11:10 while the Bot API is away until 11:00
// (what the bots' outage makes the window say waits, and is dropped once
// older than ten minutes); from 15:00 to 16:10 while Telegram limits the
// next sends (429); one bot killed at 18:00; the summary at the window's
// 21:00. (Hours counted from the start. The bots play about once an hour,
// so an outage shorter than that may fall between two cycles.)
//
// What it reports: the messages the Bot API took, and the largest delay
// Telegram caused the game's requests. The bots tell Telegram nothing
// themselves (--no-telegram); the one way the window's Telegram work can
// hold a bot is a window that does not read the bot's event lines, so that
// the bot's next line blocks on its full pipe, its requests with it. Every
// bot's kernel wait channel is sampled every few milliseconds from another
// thread: the longest run of samples that found a bot blocked writing to
// its pipe is that delay (the goal: none). Then SIGTERM, as at a log-out:
// how long the window took to end, its last messages sent.
//
//   bench_accounts_telegram_day [--accounts N] [--hours H] [--scale S]
//                               [--program path/to/kamora-accounts] [--show]

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "app/accounts/fleet_telegram.h"
#include "bench/proc_children.h"
#include "bench/sim_accounts_root.h"
#include "bench/sim_outage.h"
#include "common/cp1251.h"
#include "notify/telegram_settings.h"
#include "sim/bot_api.h"
#include "store/password_vault.h"
#include "store/settings.h"
#include "support/loopback_only.h"
#include "support/whole_file.h"

namespace {

using namespace kamora;
using Steady = std::chrono::steady_clock;

constexpr int kEndTimeoutMs = 120000;
constexpr int kSampleEveryUs = 2000;

struct Options {
    int accounts = 10;
    int hours = 24;
    double scale = 240;
    QString program;
    bool show = false;  // every message, as the player's phone shows it
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    options.program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../app/kamora-accounts");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--show") == 0) {
            options.show = true;
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--accounts") == 0) {
            options.accounts = std::max(1, value.toInt());
        } else if (std::strcmp(argv[i], "--hours") == 0) {
            options.hours = std::max(1, value.toInt());
        } else if (std::strcmp(argv[i], "--scale") == 0) {
            options.scale = std::max(1.0, value.toDouble());
        } else if (std::strcmp(argv[i], "--program") == 0) {
            options.program = value;
        }
        ++i;
    }
    options.program = QFileInfo(options.program).absoluteFilePath();
    return options;
}

// Watches the window's bots from another thread: which of them the kernel
// finds waiting to write to a full pipe, and for how long in a row.
class PipeWatch {
  public:
    PipeWatch(qint64 window, QString botProgram)
        : window_(window), botProgram_(std::move(botProgram)), thread_([this] { Run(); }) {}
    ~PipeWatch() {
        stop_ = true;
        thread_.join();
    }
    struct Figures {
        long samples = 0;         // rounds over all bots
        long blockedSamples = 0;  // bot samples that found one blocked
        qint64 longestBlockedUs = 0;
        int mostBots = 0;
        // The longest the window's main thread was found away from its
        // event loop's wait (working, or waiting on something else): how
        // late, at most, it read a line a bot had written.
        qint64 longestAwayUs = 0;
    };
    Figures Read() {
        const std::lock_guard lock(mutex_);
        return figures_;
    }

  private:
    static QByteArray WaitChannel(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool BlockedOnPipe(qint64 pid) {
        return WaitChannel(QStringLiteral("/proc/%1/wchan").arg(pid)).contains("pipe_write");
    }
    bool WindowInItsLoop() const {
        return WaitChannel(QStringLiteral("/proc/%1/task/%1/wchan").arg(window_)).contains("poll");
    }
    void Run() {
        std::vector<qint64> bots;
        std::vector<Steady::time_point> blockedSince;
        auto lastList = Steady::now() - std::chrono::hours(1);
        auto awaySince = Steady::time_point{};
        while (!stop_) {
            const auto now = Steady::now();
            qint64 awayUs = 0;
            if (WindowInItsLoop()) {
                awaySince = Steady::time_point{};
            } else {
                if (awaySince == Steady::time_point{}) {
                    awaySince = now;
                }
                awayUs =
                    std::chrono::duration_cast<std::chrono::microseconds>(now - awaySince).count();
            }
            if (now - lastList > std::chrono::milliseconds(500)) {
                bots = bench::BotChildren(window_, botProgram_);
                blockedSince.assign(bots.size(), Steady::time_point{});
                lastList = now;
            }
            Figures round;
            for (std::size_t i = 0; i < bots.size(); ++i) {
                if (BlockedOnPipe(bots[i])) {
                    ++round.blockedSamples;
                    if (blockedSince[i] == Steady::time_point{}) {
                        blockedSince[i] = now;
                    }
                    round.longestBlockedUs =
                        std::chrono::duration_cast<std::chrono::microseconds>(now - blockedSince[i])
                            .count();
                } else {
                    blockedSince[i] = Steady::time_point{};
                }
            }
            {
                const std::lock_guard lock(mutex_);
                ++figures_.samples;
                figures_.blockedSamples += round.blockedSamples;
                figures_.longestBlockedUs =
                    std::max(figures_.longestBlockedUs, round.longestBlockedUs);
                figures_.mostBots = std::max(figures_.mostBots, static_cast<int>(bots.size()));
                figures_.longestAwayUs = std::max(figures_.longestAwayUs, awayUs);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(kSampleEveryUs));
        }
    }

    qint64 window_;
    QString botProgram_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Figures figures_;
    std::thread thread_;
};

// The day's plan at `minute` (of the simulated day, from the start).
void PlanFaults(sim::SimServer& sim, int minute) {
    sim.ClearFaults();
    const bool gameAway = (minute >= 180 && minute < 220) || (minute >= 600 && minute < 670) ||
                          (minute >= 900 && minute < 970);
    if (gameAway) {
        sim.InjectFault(bench::Outage(sim::Service::Game0, sim::FaultKind::ErrorStatus));
        sim.InjectFault(bench::Outage(sim::Service::Game1, sim::FaultKind::ErrorStatus));
    }
    if (minute >= 600 && minute < 660) {
        sim.InjectFault(bench::Outage(sim::Service::BotApi, sim::FaultKind::Drop));
    }
}

// The game's requests per simulated hour from the start: that the bots
// played through the day, outages included.
QString GameRequestsByHour(const sim::SimServer& sim, double scale, int hours) {
    std::vector<int> perHour(static_cast<std::size_t>(hours) + 1, 0);
    std::vector<int> failedPerHour(perHour.size(), 0);
    for (const sim::Service service : {sim::Service::Game0, sim::Service::Game1}) {
        for (const sim::RecordedRequest& request : sim.Requests(service)) {
            const auto hour = static_cast<std::size_t>(std::clamp<double>(
                static_cast<double>(request.realMs) * scale / 3600000.0, 0, hours));
            ++perHour[hour];
            failedPerHour[hour] += request.status == 200 ? 0 : 1;
        }
    }
    QStringList parts;
    for (std::size_t hour = 0; hour < perHour.size(); ++hour) {
        parts
            << (failedPerHour[hour] == 0
                    ? QString::number(perHour[hour])
                    : QStringLiteral("%1(%2 failed)").arg(perHour[hour]).arg(failedPerHour[hour]));
    }
    return parts.join(u' ');
}

std::size_t CountRequests(const sim::SimServer& sim, sim::Service service, const char* pathEnd) {
    std::size_t n = 0;
    for (const sim::RecordedRequest& request : sim.Requests(service)) {
        if (pathEnd == nullptr || request.path.ends_with(pathEnd)) {
            ++n;
        }
    }
    return n;
}

// The window's own log files in the accounts root (windows-1251).
QString WindowLog(const QString& root) {
    QString all;
    for (const QFileInfo& file :
         QDir(root).entryInfoList({QStringLiteral("log*.txt")}, QDir::Files)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly)) {
            all += FromCp1251(log.readAll());
        }
    }
    return all;
}

int LogCount(const QString& root, const QString& part) {
    return static_cast<int>(WindowLog(root).count(part));
}

// "Telegram: 3 сообщ. не отправлены — ждали дольше 10 минут." summed.
int DroppedStale(const QString& root) {
    static const QRegularExpression line(
        QStringLiteral("Telegram: (\\d+) сообщ\\. не отправлены — ждали дольше"));
    int dropped = 0;
    auto matches = line.globalMatch(WindowLog(root));
    while (matches.hasNext()) {
        dropped += matches.next().captured(1).toInt();
    }
    return dropped;
}

bool WriteTelegram(const QString& root, const QString& keyFolder, const sim::BotApiWorld& api) {
    PasswordVault vault(PasswordVault::KeyStore::File, keyFolder);
    Settings settings(AccountsSettingsPath(root));
    TelegramSettings telegram;
    telegram.token = QString::fromStdString(api.Options().token);
    telegram.chatId = api.Options().playerChat;
    telegram.events.summary = true;
    try {
        WriteTelegramSettings(settings, vault, telegram);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    test::KeepToThisMachine();
    QCoreApplication app(argc, argv);
    const Options options = ParseOptions(argc, argv);
    const QString botProgram =
        QFileInfo(QFileInfo(options.program).dir().filePath(QStringLiteral("kamora-bot-nox")))
            .canonicalFilePath();
    if (!QFile::exists(options.program) || botProgram.isEmpty()) {
        std::fprintf(stderr,
                     "usage: %s [--accounts N] [--hours H] [--scale S] [--program "
                     "path/to/kamora-accounts] [--show]\n",
                     argv[0]);
        return 2;
    }

    sim::SimOptions simOptions = bench::SimWithAccounts(options.accounts);
    simOptions.world.renewMissions = true;
    sim::SimServer sim(simOptions);
    sim.Start();
    // The world's time runs as the window's and the bots' clocks do.
    const auto simStart = Steady::now();
    const double scale = options.scale;
    sim.TheWorld().SetTimeSource([simStart, scale] {
        return static_cast<std::int64_t>(
            std::chrono::duration<double, std::milli>(Steady::now() - simStart).count() * scale);
    });

    const QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("accounts"));
    const QString ini = dir.filePath(QStringLiteral("kamora.ini"));
    const QString keyFolder = dir.filePath(QStringLiteral("data/kamora-bot"));
    if (!dir.isValid() || !test::WriteWholeFile(ini, QByteArray::fromStdString(sim.KamoraIni())) ||
        !bench::WriteAccounts(root, sim, options.accounts) ||
        !WriteTelegram(root, keyFolder, sim.BotApi())) {
        std::fprintf(stderr, "cannot write the accounts in %s\n", qPrintable(dir.path()));
        return 2;
    }

    QProcess window;
    if (!bench::StartAccountsWindow(window, dir, options.program, root, ini, scale)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(options.program));
        return 1;
    }

    int status = 0;
    std::vector<qint64> lastBots;
    {
        PipeWatch watch(window.processId(), botProgram);
        QElapsedTimer real;
        real.start();
        const qint64 dayRealMs = static_cast<qint64>(options.hours * 3600000.0 / scale);
        bool killed = false;
        while (real.elapsed() < dayRealMs && window.state() == QProcess::Running) {
            const int minute = static_cast<int>(real.elapsed() * scale / 60000.0);
            PlanFaults(sim, minute);
            if (minute == 900) {
                sim.BotApi().LimitNext(3, 20);
            }
            if (minute >= 18 * 60 && !killed) {
                killed = true;
                const std::vector<qint64> bots = bench::BotChildren(window.processId(), botProgram);
                if (!bots.empty()) {
                    ::kill(static_cast<pid_t>(bots.front()), SIGKILL);
                }
            }
            QThread::msleep(20);
            QCoreApplication::processEvents();  // QProcess learns of an exit here
        }
        sim.ClearFaults();
        const PipeWatch::Figures figures = watch.Read();
        lastBots = bench::BotChildren(window.processId(), botProgram);
        const std::size_t gameRequests = CountRequests(sim, sim::Service::Game0, nullptr) +
                                         CountRequests(sim, sim::Service::Game1, nullptr);
        std::printf("accounts: %d, simulated hours: %d at %.0f times real time (%.1f s)\n",
                    options.accounts, options.hours, scale,
                    static_cast<double>(real.elapsed()) / 1000.0);
        std::printf("bots running at the end: %zu (at most %d seen); game requests: %zu\n",
                    lastBots.size(), figures.mostBots, gameRequests);
        std::printf("game requests by simulated hour: %s\n",
                    qPrintable(GameRequestsByHour(sim, scale, options.hours)));
        std::printf("Telegram messages sent: %zu, sendMessage requests: %zu, getUpdates: %zu\n",
                    sim.BotApi().Messages().size(),
                    CountRequests(sim, sim::Service::BotApi, "/sendMessage"),
                    CountRequests(sim, sim::Service::BotApi, "/getUpdates"));
        std::printf(
            "largest delay of a game request caused by Telegram (a bot blocked writing its "
            "events to the window): %.1f ms real, %.1f s of the clock; %ld of %ld bot samples "
            "blocked (every %d ms)\n",
            static_cast<double>(figures.longestBlockedUs) / 1000.0,
            static_cast<double>(figures.longestBlockedUs) * scale / 1e6, figures.blockedSamples,
            figures.samples * std::max(1, figures.mostBots), kSampleEveryUs / 1000);
        std::printf(
            "the window's main thread away from its event loop: at most %.1f ms real at once "
            "(%.1f s of the clock)\n",
            static_cast<double>(figures.longestAwayUs) / 1000.0,
            static_cast<double>(figures.longestAwayUs) * scale / 1e6);
        std::printf(
            "in the window's log: Telegram away %d times, back %d times, %d messages "
            "dropped after waiting 10 minutes\n",
            LogCount(root, QStringLiteral("Telegram: нет связи")),
            LogCount(root, QStringLiteral("Telegram снова на связи")), DroppedStale(root));
        if (window.state() != QProcess::Running) {
            std::fprintf(stderr, "the window ended during the day\n");
            status = 1;
        }
        if (figures.longestBlockedUs > 0) {
            status = 1;
        }
    }

    // SIGTERM, as at a log-out: the bots stopped politely, the last messages
    // sent, within the bound.
    const std::size_t before = sim.BotApi().Messages().size();
    QElapsedTimer ending;
    ending.start();
    if (!bench::EndAccountsWindow(window, kEndTimeoutMs)) {
        status = 1;
    }
    std::printf("SIGTERM to the end of the window: %lld ms, exit code %d; messages after it: %zu\n",
                static_cast<long long>(ending.elapsed()), window.exitCode(),
                sim.BotApi().Messages().size() - before);
    status = bench::AfterAccountsWindow(dir, lastBots, botProgram, status);
    if (options.show) {
        for (const sim::SentMessage& message : sim.BotApi().Messages()) {
            std::printf("--- %lld ms\n%s\n", static_cast<long long>(message.realMs),
                        message.text.c_str());
        }
    }
    sim.Stop();
    return status;
}
