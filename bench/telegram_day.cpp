// A day of several lone bots, each with Telegram set up in its folder, all
// writing to one chat through kamora-sim's Bot API: the game server away for
// 40 minutes, the Bot API away for half an hour and limiting for a while.
// The same day is played twice, with Telegram and without; what it reports:
// the messages sent, the Bot API requests, and the largest difference of a
// cycle's length on the bots' own clock between the two days (the delay
// Telegram caused the game's requests; the goal is none).
//
//   bench_telegram_day [--accounts N] [--hours H]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/telegram_link.h"
#include "bench/sim_outage.h"
#include "bot/bot.h"
#include "bot/recording_front_end.h"
#include "notify/telegram_settings.h"
#include "sim/bot_api.h"
#include "store/settings.h"
#include "support/loopback_only.h"
#include "support/sim_fixture.h"

namespace {

using namespace kamora;

struct Account {
    QTemporaryDir dir;
    std::unique_ptr<PasswordVault> vault;
    std::unique_ptr<Bot> bot;
    std::unique_ptr<kamora::testing::RecordingFrontEnd> ui;
    TelegramLink link;
    std::vector<qint64> cycleMs;
};

struct DayFigures {
    std::vector<std::vector<qint64>> cycles;  // per account
    std::size_t messages = 0;
    std::size_t botApiRequests = 0;
    qint64 longestRealCycleMs = 0;
    qint64 realMs = 0;
};

DayFigures PlayDay(int accounts, int hours, bool telegram) {
    const QDateTime start(QDate::currentDate(), QTime(0, 0));
    VirtualClock clock(start);
    sim::SimOptions options;
    options.world.renewMissions = true;
    sim::SimServer sim(options);
    sim.Start();
    sim.TheWorld().SetTimeSource([&clock, start] { return start.msecsTo(clock.Now()); });
    const ServiceConfig config = kamora::testing::SimServiceConfig(sim);
    const sim::Account& player = sim.DemoAccount(0);

    std::vector<std::unique_ptr<Account>> bots;
    for (int i = 0; i < accounts; ++i) {
        auto a = std::make_unique<Account>();
        a->vault = std::make_unique<PasswordVault>(PasswordVault::KeyStore::File,
                                                   a->dir.filePath(QStringLiteral("keys")));
        BotPaths paths;
        paths.settingsFile = a->dir.filePath(QStringLiteral("options.ini"));
        paths.logFolder = a->dir.filePath(QStringLiteral("log"));
        if (telegram) {
            Settings settings(paths.settingsFile);
            TelegramSettings t;
            t.token = QString::fromStdString(sim.BotApi().Options().token);
            t.chatId = sim.BotApi().Options().playerChat;
            t.events.summary = true;
            WriteTelegramSettings(settings, *a->vault, t);
        }
        a->bot = std::make_unique<Bot>(config, clock, *a->vault, paths);
        a->ui = std::make_unique<kamora::testing::RecordingFrontEnd>();
        a->ui->bot = a->bot.get();
        a->ui->login = QStringLiteral("player%1@example.ru").arg(i + 1);
        a->bot->AttachFrontEnd(a->ui.get());
        a->bot->SeedRandom(7);
        a->link = LinkTelegram(*a->bot, *a->ui, *a->vault, config);
        StateRecord& state = a->bot->State();
        state.Portal = 0;
        state.ViewerId = QString::fromStdString(player.viewerId);
        state.AuthKey = QString::fromStdString(player.authKey);
        state.FriendIds = {"11", "22", "33"};
        state.FriendsLoaded = true;
        a->bot->Net().IdHTTP1().SetFallbackCharset(QStringLiteral("windows-1251"));
        a->bot->Timer1().SetInterval(60000 * (i + 1));  // not all at once
        a->bot->Timer1().SetEnabled(true);
        bots.push_back(std::move(a));
    }
    // Each cycle's length on the bots' clock.
    for (auto& a : bots) {
        Account* raw = a.get();
        auto begun = std::make_shared<qint64>(0);
        QObject::connect(
            &a->bot->Timer1(), &Timer::Tick, a->bot.get(),
            [begun, &clock] { *begun = clock.ElapsedMs(); }, Qt::DirectConnection);
        QObject::connect(a->bot.get(), &Bot::CycleFinished, [raw, begun, &clock] {
            raw->cycleMs.push_back(clock.ElapsedMs() - *begun);
            // Half an hour apart, as a player's bots mostly run, whatever the
            // sim's building rewards say.
            raw->bot->Timer1().SetInterval(30 * 60000 + 1000);
        });
    }

    DayFigures figures;
    QElapsedTimer real;
    real.start();
    const qint64 dayMs = hours * 3600000LL;
    while (clock.ElapsedMs() < dayMs) {
        const int hour = clock.Now().time().hour();
        const int minute = clock.Now().time().minute();
        // 3:00-3:40 the game server is away; 10:00-10:30 the Bot API; at
        // 15:00 Telegram limits the next sends.
        sim.ClearFaults();
        if (hour == 3 && minute < 40) {
            sim.InjectFault(bench::Outage(sim::Service::Game0, sim::FaultKind::ErrorStatus));
        }
        if (hour == 10 && minute < 30) {
            sim.InjectFault(bench::Outage(sim::Service::BotApi, sim::FaultKind::Drop));
        }
        if (hour == 15 && minute == 0) {
            sim.BotApi().LimitNext(3, 20);
        }
        QElapsedTimer step;
        step.start();
        clock.Advance(30000);
        QCoreApplication::processEvents();
        figures.longestRealCycleMs = std::max(figures.longestRealCycleMs, step.elapsed());
    }
    // Let what is on its way arrive.
    for (int i = 0; i < 200; ++i) {
        clock.Advance(1000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    figures.realMs = real.elapsed();
    for (auto& a : bots) {
        figures.cycles.push_back(a->cycleMs);
    }
    figures.messages = sim.BotApi().Messages().size();
    figures.botApiRequests = sim.Requests(sim::Service::BotApi).size();
    bots.clear();
    sim.Stop();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kamora::test::KeepToThisMachine();
    int accounts = 10;
    int hours = 24;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--accounts") == 0) {
            accounts = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--hours") == 0) {
            hours = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    const DayFigures without = PlayDay(accounts, hours, false);
    const DayFigures with = PlayDay(accounts, hours, true);
    qint64 largestDelay = 0;
    std::size_t cycles = 0;
    std::size_t compared = 0;
    for (std::size_t a = 0; a < with.cycles.size(); ++a) {
        cycles += with.cycles[a].size();
        const std::size_t n = std::min(with.cycles[a].size(), without.cycles[a].size());
        compared += n;
        for (std::size_t c = 0; c < n; ++c) {
            largestDelay = std::max(largestDelay, with.cycles[a][c] - without.cycles[a][c]);
        }
    }
    std::printf("lone bots: %d, simulated hours: %d, cycles: %zu (compared %zu)\n", accounts, hours,
                cycles, compared);
    std::printf("Telegram messages sent: %zu, Bot API requests: %zu\n", with.messages,
                with.botApiRequests);
    std::printf("largest delay of a cycle on the bots' clock caused by Telegram: %lld ms\n",
                static_cast<long long>(largestDelay));
    std::printf("longest real step of the event loop: %lld ms with Telegram, %lld ms without\n",
                static_cast<long long>(with.longestRealCycleMs),
                static_cast<long long>(without.longestRealCycleMs));
    std::printf("real time: %lld ms with Telegram, %lld ms without\n",
                static_cast<long long>(with.realMs), static_cast<long long>(without.realMs));
    return largestDelay == 0 ? 0 : 1;
}
