// The whole bot with Telegram: a Bot API that does not answer never holds a
// cycle, and the token is never found in a file, a log line or an output.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/day_summary.h"
#include "app/telegram_link.h"
#include "bot/bot.h"
#include "bot/recording_front_end.h"
#include "common/exit_codes.h"
#include "store/activity_log.h"
#include "store/day_log.h"
#include "store/folder_lock.h"
#include "store/settings.h"
#include "support/built_program.h"
#include "support/scoped_current_dir.h"
#include "support/secret_forms.h"
#include "telegram_fixture.h"

namespace kamora::testing {
namespace {

using test::ExpectNoToken;
using test::ExpectNoTokenInFiles;

struct CycleRun {
    qint64 botMs = 0;   // the cycle on the bot's own clock
    qint64 realMs = 0;  // and in real time
    std::size_t botApiRequests = 0;
};

// One cycle of a freshly signed-in bot against `sim`, with Telegram set up
// (or not) in its folder.
CycleRun RunCycle(sim::SimServer& sim, bool withTelegram) {
    QTemporaryDir dir;
    VirtualClock clock(QDateTime::currentDateTime());
    PasswordVault vault(PasswordVault::KeyStore::File, dir.filePath(QStringLiteral("keys")));
    BotPaths paths;
    paths.settingsFile = dir.filePath(QStringLiteral("options.ini"));
    paths.logFolder = dir.filePath(QStringLiteral("log"));
    const ServiceConfig config = SimServiceConfig(sim);
    if (withTelegram) {
        Settings settings(paths.settingsFile);
        TelegramSettings telegram;
        telegram.token = QString::fromStdString(sim.BotApi().Options().token);
        telegram.chatId = sim.BotApi().Options().playerChat;
        telegram.outageMinutes = 1;
        WriteTelegramSettings(settings, vault, telegram);
    }
    Bot bot(config, clock, vault, paths);
    RecordingFrontEnd ui;
    ui.bot = &bot;
    ui.login = QStringLiteral("vasya@example.ru");
    bot.AttachFrontEnd(&ui);
    bot.SeedRandom(7);
    const TelegramLink link = LinkTelegram(bot, ui, vault, config);
    const sim::Account& account = sim.DemoAccount(0);
    StateRecord& state = bot.State();
    state.Portal = 0;
    state.ViewerId = QString::fromStdString(account.viewerId);
    state.AuthKey = QString::fromStdString(account.authKey);
    state.FriendIds = {"11", "22", "33"};
    state.FriendsLoaded = true;
    bot.Net().IdHTTP1().SetFallbackCharset(QStringLiteral("windows-1251"));
    // Messages waiting to go out as the cycle begins, and failures during it.
    bot.Report(BotReportKind::SignInFailed, QStringLiteral("проверка"));
    bot.Report(BotReportKind::VersionRequired, QStringLiteral("1.2.0"));

    QElapsedTimer real;
    real.start();
    const qint64 before = clock.ElapsedMs();
    bot.Timer1Timer();
    CycleRun run;
    run.botMs = clock.ElapsedMs() - before;
    run.realMs = real.elapsed();
    run.botApiRequests = sim.Requests(sim::Service::BotApi).size();
    return run;
}

sim::Fault GameServerDown(int count) {
    sim::Fault fault;
    fault.service = sim::Service::Game0;
    fault.match = "getInfo";
    fault.kind = sim::FaultKind::ErrorStatus;
    fault.count = count;
    return fault;
}

TEST(BotWithTelegram, ABotApiThatNeverAnswersDelaysNoCycleOnTheBotsClock) {
    constexpr int kHangMs = 30000;
    sim::SimServer quiet;  // no Telegram at all
    quiet.Start();
    quiet.InjectFault(GameServerDown(3));
    const CycleRun baseline = RunCycle(quiet, false);
    quiet.Stop();

    sim::SimServer hanging;
    hanging.Start();
    hanging.InjectFault(GameServerDown(3));
    sim::Fault hang;
    hang.service = sim::Service::BotApi;
    hang.kind = sim::FaultKind::Hang;
    hang.count = -1;
    hang.delayMs = kHangMs;
    hanging.InjectFault(hang);
    const CycleRun run = RunCycle(hanging, true);
    hanging.Stop();

    EXPECT_GT(run.botApiRequests, 0u) << "Telegram was asked during the cycle";
    EXPECT_EQ(run.botMs, baseline.botMs);
    // A cycle that waited for one answer of Telegram would have taken the
    // whole hang.
    EXPECT_LT(run.realMs, kHangMs);
}

class TokenTest : public TelegramTest {
  protected:
    QByteArray Run(const QStringList& arguments, const QByteArray& input = {},
                   const QString& password = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!password.isEmpty()) {
            env.insert(QStringLiteral("KAMORA_PASSWORD"), password);
        }
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir_.path());
        process.start(test::BuiltProgram(QStringLiteral("app/kamora-bot-nox")),
                      QStringList{QStringLiteral("--config"), ini_} + arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        lastExit_ = process.exitCode();
        return process.readAllStandardOutput() + process.readAllStandardError();
    }
    QTemporaryDir dir_;
    QString ini_;
    int lastExit_ = -1;
};

TEST_F(TokenTest, TheTokenIsInNoFileLogLineOrOutput) {
    if (test::BuiltProgram(QStringLiteral("app/kamora-bot-nox")).isEmpty()) {
        GTEST_SKIP() << "KAMORA_BUILD_DIR is not set";
    }
    ini_ = WriteSimIni(Sim(), dir_.path());
    QFile options(dir_.filePath(QStringLiteral("options.ini")));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write(QByteArray("[user]\r\nlogin=vasya@example.ru\r\n[Telegram]\r\nChatId=") +
                  QByteArray::number(PlayerChat()) + "\r\n");
    options.close();

    QByteArray outputs = Run({QStringLiteral("--set-telegram-token")}, Token().toUtf8() + "\n");
    EXPECT_EQ(lastExit_, 0) << outputs.toStdString();
    const QByteArray sent = Run({QStringLiteral("--telegram-test")});
    EXPECT_EQ(lastExit_, 0) << sent.toStdString();
    EXPECT_EQ(Api().Messages().size(), 1u);
    outputs += sent;
    // Telegram away: what the program says then.
    sim::Fault down;
    down.service = sim::Service::BotApi;
    down.kind = sim::FaultKind::Drop;
    down.count = -1;
    Sim().InjectFault(down);
    const QByteArray failed = Run({QStringLiteral("--telegram-test")});
    EXPECT_NE(lastExit_, 0);
    EXPECT_TRUE(QString::fromUtf8(failed).contains(QStringLiteral("нет связи с Telegram")))
        << failed.toStdString();
    outputs += failed;
    ExpectNoToken(outputs, Token(), QStringLiteral("the program's output"));

    // And the bot itself, logging Telegram's failures as it plays.
    {
        test::ScopedCurrentDir here;
        QDir::setCurrent(dir_.path());
        PasswordVault vault(PasswordVault::KeyStore::File,
                            dir_.filePath(QStringLiteral("data/kamora-bot")));
        BotPaths paths;
        VirtualClock clock(QDateTime::currentDateTime());
        const ServiceConfig config = Config();
        Bot bot(config, clock, vault, paths);
        RecordingFrontEnd ui;
        ui.bot = &bot;
        bot.AttachFrontEnd(&ui);
        const TelegramLink link = LinkTelegram(bot, ui, vault, config);
        ASSERT_NE(link.notifier, nullptr) << "the stored token was not read back";
        const std::size_t before = Sim().Requests(sim::Service::BotApi).size();
        bot.Report(BotReportKind::SignInFailed, QStringLiteral("x"));
        ASSERT_TRUE(Until([&] {
            return Sim().Requests(sim::Service::BotApi).size() > before &&
                   !link.notifier->Out()->Sending();
        }));
        QFile log(DayLogPath(QStringLiteral("log"), clock.Now().date()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "Telegram's failure was not logged";
        EXPECT_TRUE(log.readAll().contains("Telegram: "));
    }
    // options.ini, the log, kamora.ini (and the key)
    EXPECT_GE(ExpectNoTokenInFiles(dir_.path(), Token()), 3);
}

TEST_F(TokenTest, AHeadlessBotThatCannotSignInTellsThePhoneBeforeItEnds) {
    if (test::BuiltProgram(QStringLiteral("app/kamora-bot-nox")).isEmpty()) {
        GTEST_SKIP() << "KAMORA_BUILD_DIR is not set";
    }
    ini_ = WriteSimIni(Sim(), dir_.path());
    QFile options(dir_.filePath(QStringLiteral("options.ini")));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write(QByteArray("[user]\r\nportal=0\r\nlogin=") +
                  QByteArray::fromStdString(Sim().DemoAccount(0).login) +
                  "\r\n[Telegram]\r\nChatId=" + QByteArray::number(PlayerChat()) + "\r\n");
    options.close();
    Run({QStringLiteral("--set-telegram-token")}, Token().toUtf8() + "\n");
    ASSERT_EQ(lastExit_, 0);

    const QByteArray output = Run({}, {}, QStringLiteral("not-the-password"));
    EXPECT_EQ(lastExit_, 4) << output.toStdString();
    const auto messages = Api().Messages();
    ASSERT_EQ(messages.size(), 1u) << output.toStdString();
    const std::string heading = Sim().DemoAccount(0).login + " (";
    EXPECT_EQ(messages[0].text.rfind(heading, 0), 0u) << messages[0].text;
    EXPECT_NE(messages[0].text.find("вход не удался"), std::string::npos) << messages[0].text;
}

TEST_F(TokenTest, TheTokenIsStoredOnlyWhileNoOtherBotHoldsTheFolder) {
    if (test::BuiltProgram(QStringLiteral("app/kamora-bot-nox")).isEmpty()) {
        GTEST_SKIP() << "KAMORA_BUILD_DIR is not set";
    }
    ini_ = WriteSimIni(Sim(), dir_.path());
    const QString path = dir_.filePath(QStringLiteral("options.ini"));
    QFile options(path);
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("[Telegram]\r\nChatId=5\r\n");
    options.close();
    {
        // A bot of this folder runs (this process holds its lock): it
        // writes options.ini as it plays, and would write over the token.
        FolderLock held(dir_.path());
        ASSERT_EQ(held.Acquire(), FolderLock::Outcome::Held);
        const QByteArray said = Run({QStringLiteral("--set-telegram-token")}, "1:refused\n");
        EXPECT_EQ(lastExit_, kExitFolderTaken) << said.toStdString();
        EXPECT_TRUE(said.contains("a bot already runs in this folder")) << said.toStdString();
        ASSERT_TRUE(options.open(QIODevice::ReadOnly));
        EXPECT_EQ(options.readAll(), QByteArray("[Telegram]\r\nChatId=5\r\n"));
        options.close();
    }
    Run({QStringLiteral("--set-telegram-token")}, "1:stored\n");
    EXPECT_EQ(lastExit_, 0);
    ASSERT_TRUE(options.open(QIODevice::ReadOnly));
    EXPECT_TRUE(options.readAll().contains("Token="));
}

// The day's failures in the summary: each kind once, with how often and
// from when to when, the latest kinds when there are many.
TEST(DaySummary, EachKindOfFailureIsListedOnceWithItsCountAndTimes) {
    QTemporaryDir dir;
    VirtualClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    ActivityLog log(clock, dir.filePath(QStringLiteral("log")));
    log.WriteLog(QStringLiteral("Выполнили задание на зоне."));
    for (int i = 0; i < 30; ++i) {
        log.WriteLog(QStringLiteral("Игровой сервер не доступен!"));
        clock.Advance(60000);
    }
    for (int i = 0; i < kSummaryFailureKinds; ++i) {
        log.WriteLog(QStringLiteral("Не удалось выполнить задание %1").arg(i));
    }
    const AccountName vasya{QStringLiteral("vasya@example.ru"), QStringLiteral("vasya")};
    const QString text =
        DaySummaryText(vasya, dir.path(), clock.Now(), {QStringLiteral("9:10:00 упал")});
    EXPECT_TRUE(text.startsWith(QStringLiteral("vasya@example.ru (vasya): итоги дня. Сегодня")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nСбои сегодня:\n• 9:10:00 упал\n")))
        << text.toStdString();
    // Six kinds: the first (the outage) is only counted.
    EXPECT_FALSE(text.contains(QStringLiteral("Игровой сервер"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("• 9:30:00 Не удалось выполнить задание 4")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("• и ещё других сбоев: 1"))) << text.toStdString();

    QTemporaryDir other;
    ActivityLog outage(clock, other.filePath(QStringLiteral("log")));
    for (int i = 0; i < 30; ++i) {
        outage.WriteLog(QStringLiteral("Игровой сервер не доступен!"));
        clock.Advance(60000);
    }
    const QString one = DaySummaryText(vasya, other.path(), clock.Now());
    EXPECT_TRUE(one.endsWith(
        QStringLiteral("Сбои сегодня:\n• 9:30:00–9:59:00, 30 раз: Игровой сервер не доступен!")))
        << one.toStdString();
    QTemporaryDir quiet;
    EXPECT_TRUE(DaySummaryText(vasya, quiet.path(), clock.Now())
                    .endsWith(QStringLiteral("\nСбоев сегодня не было.")));
}

}  // namespace
}  // namespace kamora::testing
