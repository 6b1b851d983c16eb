// The notifier against kamora-sim's Bot API: what reaches the player's chat,
// at what pace, and what it does with the Bot API's refusals and outages.

#include <gtest/gtest.h>

#include "telegram_fixture.h"

namespace kamora::testing {
namespace {

// Feeds bot reports to a Notifier and checks which messages the simulated Bot API received, how
// many requests that took and what was logged. OnReport hands over an event, and Settled then
// moves the virtual clock until nothing is left to send, so long waits cost little real time.
// Advance moves the clock by a set span instead, for outages, the summary and retry waits.
// Settings are changed before MakeNotifier, which builds the notifier from them. Alerts about an
// account are expected to begin with the text returned here.
std::string Heading() {
    return "vasya@example.ru (vasya): ";
}

// The detail goes into the report and says is looked for in the message, often as the fixed
// wording and the detail together: "1.2.0" becomes "новая версия бота (1.2.0)".
struct ReportCase {
    const char* name;
    BotReportKind kind;
    const char* detail;
    const char* says;  // part of the message
};

class EachReport : public TelegramTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(EachReport, SendsOneMessageThatNamesTheAccountFirst) {
    Notifier& notifier = MakeNotifier(PlayerSetup());
    notifier.OnReport(vasya_, At(GetParam().kind, 0, QString::fromUtf8(GetParam().detail)));
    const auto messages = Settled();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].chatId, PlayerChat());
    // With 0 as the start position, rfind can match only at the very beginning, so this is a
    // starts-with check: 0 when the heading comes first, npos otherwise.
    EXPECT_EQ(messages[0].text.rfind(Heading(), 0), 0u) << messages[0].text;
    EXPECT_NE(messages[0].text.find(GetParam().says), std::string::npos) << messages[0].text;
}

// The first detail already ends with a period, while the last one has none and is expected to gain
// it, so both ways of closing the sentence are covered.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EachReport,
    ::testing::Values(
        ReportCase{"sign_in_failed", BotReportKind::SignInFailed, "Неверный логин или пароль.",
                   "вход не удался — Неверный логин или пароль."},
        ReportCase{"needs_player", BotReportKind::SignInNeedsPlayer, "логин или пароль не введены",
                   "нужен игрок"},
        ReportCase{"session", BotReportKind::SessionSignInFailed, "нет доступа",
                   "сессия Мой Мир истекла"},
        ReportCase{"version", BotReportKind::VersionRequired, "1.2.0", "новая версия бота (1.2.0)"},
        ReportCase{"bot_ended", BotReportKind::BotEnded, "перезапущен", "неожиданно завершился"},
        ReportCase{"bot_not_started", BotReportKind::BotNotStarted,
                   "не удалось запустить программу бота (/opt/kamora-bot-nox)",
                   "бот не запущен — не удалось запустить программу бота (/opt/kamora-bot-nox)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TelegramTest, AnEventWhoseBoxIsOffSendsNothing) {
    TelegramSettings settings = PlayerSetup();
    // Two boxes are off and the one for an ended bot stays on. Its message proves that the
    // notifier was working and had not simply fallen silent.
    settings.events.signIn = false;
    settings.events.newVersion = false;
    Notifier& notifier = MakeNotifier(settings);
    notifier.OnReport(vasya_, At(BotReportKind::SignInFailed, 0, "x"));
    notifier.OnReport(vasya_, At(BotReportKind::VersionRequired, 0, "1.2.0"));
    notifier.OnReport(vasya_, At(BotReportKind::BotEnded, 0, "y"));
    const auto messages = Settled();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("неожиданно"), std::string::npos);
}

TEST_F(TelegramTest, ABurstOfFiftyFailuresMakesAFewMessagesThatHoldThemAll) {
    Notifier& notifier = MakeNotifier(PlayerSetup());
    for (int i = 0; i < 50; ++i) {
        notifier.OnReport(vasya_,
                          At(BotReportKind::SignInFailed, 0, QStringLiteral("сбой %1").arg(i)));
        // Running the event loop after each report lets sending start while the burst is still
        // coming in, so the gathering has to work with a message already on its way.
        QCoreApplication::processEvents();
    }
    const auto messages = Settled();
    EXPECT_LE(messages.size(), 3u);
    std::string all;
    for (const auto& m : messages) {
        // The added newline closes the last line of each message. The search below needs it,
        // because "сбой 1" without a line end would also be found inside "сбой 10".
        all += m.text + "\n";
    }
    for (int i = 0; i < 50; ++i) {
        EXPECT_NE(all.find("сбой " + std::to_string(i) + "\n"), std::string::npos) << i;
    }
    // One message every few seconds at most.
    const auto requests = Sim().Requests(sim::Service::BotApi);
    // As many requests as messages means that nothing was refused or sent twice. ReadCommands is
    // not called here, so no polls are mixed into the count.
    EXPECT_EQ(requests.size(), messages.size());
}

TEST_F(TelegramTest, TelegramsRetryAfterIsWaitedOut) {
    // The next single request is answered with a limit and a wait of 7 seconds.
    Api().LimitNext(1, 7);
    Notifier& notifier = MakeNotifier(PlayerSetup());
    notifier.OnReport(vasya_, At(BotReportKind::VersionRequired, 0, "1.2.0"));
    ASSERT_TRUE(Until([&] { return notifier.Out()->Figures().limited == 1; }));
    // 6500 ms of virtual time stops half a second short of the 7 seconds, so there must still be
    // one request and no message. Settled then passes the limit, and the total of two is the
    // refused request and its repeat.
    Advance(6500);
    EXPECT_TRUE(Api().Messages().empty());
    EXPECT_EQ(Sim().Requests(sim::Service::BotApi).size(), 1u) << "asked again before retry_after";
    const auto messages = Settled();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Sim().Requests(sim::Service::BotApi).size(), 2u);
}

TEST_F(TelegramTest, AnAlertOlderThanTenMinutesIsDroppedAndAnOutageSaidOnce) {
    sim::Fault down;
    down.service = sim::Service::BotApi;
    down.kind = sim::FaultKind::ErrorStatus;
    down.status = 502;
    // A count of -1 keeps the fault in place for every request until ClearFaults.
    down.count = -1;
    Sim().InjectFault(down);
    Notifier& notifier = MakeNotifier(PlayerSetup());
    notifier.OnReport(vasya_, At(BotReportKind::SignInFailed, 0, "x"));
    qint64 took = 0;
    // The limit of 11 minutes lies just beyond the ten after which an alert is dropped. It also
    // bounds the wait, since no message can get through while the fault lasts.
    Settled(&took, 11 * 60 * 1000);
    EXPECT_GT(Sim().Requests(sim::Service::BotApi).size(), 3u) << "tried again and again";
    Sim().ClearFaults();
    // A fresh alert after the outage gives the notifier something to deliver. It must arrive
    // alone, and its success is what brings the line about being back online.
    notifier.OnReport(vasya_, At(BotReportKind::VersionRequired, 0, "1.2.0"));
    const auto messages = Settled();
    ASSERT_EQ(messages.size(), 1u) << "the stale alert was sent late";
    EXPECT_NE(messages[0].text.find("1.2.0"), std::string::npos);
    EXPECT_EQ(LogCount(QStringLiteral("Telegram: Telegram ответил ошибкой сервера")), 1)
        << log_.join('\n').toStdString();
    EXPECT_EQ(LogCount(QStringLiteral("Telegram снова на связи")), 1);
    EXPECT_EQ(LogCount(QStringLiteral("Telegram: 1 сообщ. не отправлены")), 1);
}

TEST_F(TelegramTest, ServersAwayLongAreToldOnceAndOnceMoreWhenBackWithHowLong) {
    Notifier& notifier = MakeNotifier(PlayerSetup());
    // A connection that comes and goes for 40 minutes: a failure a minute,
    // an answer in between now and then.
    for (int minute = 0; minute <= 40; ++minute) {
        notifier.OnReport(vasya_, At(BotReportKind::ServiceFailed));
        if (minute % 3 == 0) {
            // Dated a second after the failure, so the answer is the later event. The next failure
            // follows 59 seconds after it, which must be too soon to count as recovery.
            notifier.OnReport(vasya_, At(BotReportKind::ServiceAnswered, 1000));
        }
        Advance(60000, 5000);
    }
    // The loop ran for minutes 0 to 40 and advanced the clock 41 times, so this answer comes 41
    // minutes after the first failure. That is the length the second message must name.
    notifier.OnReport(vasya_, At(BotReportKind::ServiceAnswered));
    // Recovery is told only after the answers have held for kSettleMs, and the added
    // kHousekeepingMs leaves room for the periodic check that notices it. This waiting must not be
    // added to the 41 minutes.
    Advance(OutageTracker::kSettleMs + Notifier::kHousekeepingMs, 5000);
    const auto messages = Settled();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.find("игровой сервер не отвечает"), std::string::npos)
        << messages[0].text;
    EXPECT_NE(messages[0].text.find("уже 10 мин"), std::string::npos) << messages[0].text;
    EXPECT_NE(messages[1].text.find("перерыв длился 41 мин"), std::string::npos)
        << messages[1].text;
}

TEST_F(TelegramTest, AShortOutageIsNotTold) {
    TelegramSettings settings = PlayerSetup();
    // Set here so that the test does not hang on the default. The clock moves 9 minutes, one short
    // of the threshold, before the service answers.
    settings.outageMinutes = 10;
    Notifier& notifier = MakeNotifier(settings);
    notifier.OnReport(vasya_, At(BotReportKind::ServiceFailed));
    Advance(9 * 60000, 5000);
    notifier.OnReport(vasya_, At(BotReportKind::ServiceFailed));
    notifier.OnReport(vasya_, At(BotReportKind::ServiceAnswered));
    Advance(OutageTracker::kSettleMs + Notifier::kHousekeepingMs, 5000);
    EXPECT_TRUE(Settled().empty());
}

TEST_F(TelegramTest, TheSummaryComesOnceADayAtItsTime) {
    TelegramSettings settings = PlayerSetup();
    settings.events.summary = true;
    // Only a time of day is kept, so two minutes ahead can wrap: at 23:59 it gives 00:01, which is
    // earlier than now, and the test is skipped.
    settings.summaryTime = clock_->Now().addSecs(120).time();
    if (settings.summaryTime < clock_->Now().time()) {
        GTEST_SKIP() << "too close to midnight";
    }
    Notifier& notifier = MakeNotifier(settings);
    int asked = 0;
    notifier.SetSummary([&] {
        ++asked;
        return QStringList{QStringLiteral("vasya@example.ru (vasya): итоги дня.")};
    });
    // One minute in, the summary is still a minute away and must not even have been asked for. The
    // next five minutes pass its time and run on to minute six, so a repeat would raise asked
    // above 1.
    Advance(60000, 5000);
    EXPECT_EQ(asked, 0);
    Advance(5 * 60000, 5000);
    const auto messages = Settled();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("итоги дня"), std::string::npos);
}

}  // namespace
}  // namespace kamora::testing
