// The player's commands through getUpdates, the test message's outcomes and
// the Bot API's answers as the notifier reads them.

#include <gtest/gtest.h>

#include <QTcpServer>

#include "app/telegram_test.h"
#include "notify/bot_api_answer.h"
#include "telegram_fixture.h"

namespace kamora::testing {
namespace {

// Drives a Notifier against the simulated Bot API and checks which chat commands reach a
// CommandHandler, what outcome the one-off test message reports, and how a status and body become
// typed errors and updates. The handler here notes its calls in order and returns fixed replies,
// which the tests then look for among the messages the simulator received. Tests over the network
// queue updates or change settings first and then run the event loop through Until, because
// answers arrive only there. The table of answers and the updates test call the parsers directly
// and need neither simulator nor clock.
struct CountingHandler final : CommandHandler {
    QStringList calls;
    QString StatusText(const QString&) override {
        calls << "status";
        return QStringLiteral("vasya@example.ru (vasya): running, next 14:32");
    }
    QString RunCycle(const QString&) override {
        calls << "cycle";
        return QStringLiteral("Цикл запущен.");
    }
    QString StopPlaying(const QString&) override {
        calls << "stop";
        return QStringLiteral("остановлен");
    }
    QString StartPlaying(const QString&) override {
        calls << "start";
        return QStringLiteral("играет");
    }
};

// Chat and sender get the same id, as in a private chat. The last field is where the stale-command
// test puts a send time in epoch seconds; commands queued here are expected to run, so 0 must not
// count as old.
void Say(sim::BotApiWorld& api, std::int64_t chat, const std::string& text) {
    api.AddUpdate(sim::BotUpdateIn{chat, chat, text, 0});
}

TEST_F(TelegramTest, OnlyThePlayersChatIsObeyedAStrangerIsLoggedOnceAndGetsNothing) {
    Notifier& notifier = MakeNotifier(PlayerSetup());
    CountingHandler handler;
    notifier.ReadCommands(handler);
    const std::int64_t stranger = Api().Options().strangerChat;
    // The stranger writes twice so that logging per message would give 2 in the LogCount check
    // below. The player's command comes last: once the handler sees it, the reader has gone past
    // both of the stranger's updates.
    Say(Api(), stranger, "/stop");
    Say(Api(), stranger, "/stop");
    Say(Api(), PlayerChat(), "/status");
    ASSERT_TRUE(Until([&] { return !handler.calls.isEmpty(); }));
    // The handler runs before its reply has gone out, so the messages are read only after Settled.
    // Exactly one message, addressed to the player, shows that the stranger got no answer.
    const auto messages = Settled();
    EXPECT_EQ(handler.calls, QStringList{"status"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].chatId, PlayerChat());
    EXPECT_NE(messages[0].text.find("running, next 14:32"), std::string::npos);
    EXPECT_EQ(LogCount(QStringLiteral("Telegram: команда из чужого чата 777001")), 1);
}

TEST_F(TelegramTest, EachCommandReachesItsHandlerAndAnythingElseGetsTheHelp) {
    Notifier& notifier = MakeNotifier(PlayerSetup());
    CountingHandler handler;
    notifier.ReadCommands(handler);
    // Three texts belong to the handler, while "/help" and "hello" end in the help text.
    // "/stop@kamora_bot" is the form Telegram uses to address one bot in a group, and it has to
    // count as a plain stop.
    for (const char* text : {"/cycle", "/stop@kamora_bot", "/start", "/help", "hello"}) {
        Say(Api(), PlayerChat(), text);
    }
    // The wait is on CommandsRun and not on handler.calls, since the help answers never touch the
    // handler: five commands run, yet calls ends with three entries.
    ASSERT_TRUE(Until([&] { return notifier.Commands()->CommandsRun() == 5; }));
    const auto messages = Settled();
    EXPECT_EQ(handler.calls, (QStringList{"cycle", "stop", "start"}));
    // Five replies may share up to three messages, so no reply has a message of its own to look
    // in. The texts are joined and each part is searched for in the whole.
    std::string all;
    for (const auto& m : messages) {
        all += m.text;
    }
    EXPECT_EQ(static_cast<int>(messages.size()) <= 3, true);
    for (const char* part : {"Цикл запущен.", "остановлен", "играет", "/status — как идут дела"}) {
        EXPECT_NE(all.find(part), std::string::npos) << part;
    }
}

TEST_F(TelegramTest, ACommandSentLongBeforeTheBotListenedIsNotCarriedOut) {
    // Queued before any reader exists and dated 3600 seconds before the virtual clock, which the
    // fixture starts at the real time.
    Api().AddUpdate(sim::BotUpdateIn{PlayerChat(), PlayerChat(), "/stop",
                                     clock_->Now().toSecsSinceEpoch() - 3600});
    Notifier& notifier = MakeNotifier(PlayerSetup());
    CountingHandler handler;
    notifier.ReadCommands(handler);
    // With one poll answered before /status is queued, the old /stop has had its chance to arrive
    // first. A list holding only "status" then means that /stop was skipped, not that it was late.
    ASSERT_TRUE(Until([&] { return Api().PollsAnswered() >= 1; }));
    Say(Api(), PlayerChat(), "/status");
    ASSERT_TRUE(Until([&] { return !handler.calls.isEmpty(); }));
    EXPECT_EQ(handler.calls, QStringList{"status"});
}

TEST_F(TelegramTest, OfTwoReadersOfOneTokenTheOneToldConflictStopsReadingAndStillSends) {
    Notifier& first = MakeNotifier(PlayerSetup());
    CountingHandler firstHandler;
    first.ReadCommands(firstHandler);
    // The first reader's request must be at the server before the second one starts; otherwise
    // either of them could be the one told 409.
    ASSERT_TRUE(Until([&] { return Sim().Requests(sim::Service::BotApi).size() >= 1; }));
    QStringList secondLog;
    // Built as a local because MakeNotifier replaces notifier_ and would destroy the first
    // notifier. Its own log list keeps its lines out of log_, so LogCount below sees only what the
    // first one wrote.
    Notifier second(PlayerSetup(), Config().BotApiUrl, *clock_,
                    [&](const QString& line) { secondLog << line; });
    CountingHandler secondHandler;
    second.ReadCommands(secondHandler);
    // Telegram ends the older reader's wait with 409.
    ASSERT_TRUE(Until([&] { return !first.Commands()->Reading(); }));
    EXPECT_EQ(LogCount(QStringLiteral("Telegram: команды этого бота уже читает другая программа")),
              1);
    Say(Api(), PlayerChat(), "/status");
    ASSERT_TRUE(Until([&] { return !secondHandler.calls.isEmpty(); }));
    EXPECT_TRUE(firstHandler.calls.isEmpty());
    // One message is the second notifier's reply to /status, the other is this version alert.
    // Reaching two shows that the first still sends after its reading has ended.
    first.OnReport(vasya_, At(BotReportKind::VersionRequired, 0, "1.2.0"));
    ASSERT_TRUE(Until([&] { return Api().Messages().size() >= 2; }));
    EXPECT_TRUE(second.Commands()->Reading());
}

// Each flag spoils one part of a setup that otherwise works, and no row sets more than one, so the
// outcome has a single cause. The last field is a UTF-8 fragment of the text the player is shown.
struct TestCase {
    const char* name;
    bool badToken;
    bool unknownChat;
    bool noNetwork;
    BotApiError expected;
    const char* says;
};

// The parameter interface is added to TelegramTest by hand because TestWithParam brings its own
// Test base and could not be combined with this fixture.
class TestMessage : public TelegramTest, public ::testing::WithParamInterface<TestCase> {};

TEST_P(TestMessage, SaysPlainlyWhatWentWrong) {
    TelegramSettings settings = PlayerSetup();
    QString url = Config().BotApiUrl;
    if (GetParam().badToken) {
        settings.token = QStringLiteral("123:wrong");
    }
    if (GetParam().unknownChat) {
        settings.chatId = 5;
    }
    // Listening and closing at once yields a loopback port that nobody serves, so the connection
    // fails quickly. The port has to be read before close, after which serverPort returns 0.
    QTcpServer closed;
    if (GetParam().noNetwork) {
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
    }
    // An empty optional means that the callback has not run yet. A plain value could not tell this
    // from BotApiError::None, which is the expected result of the "sent" row.
    std::optional<BotApiError> outcome;
    SendTelegramTest(settings, url, vasya_, [&](BotApiError e) { outcome = e; });
    ASSERT_TRUE(Until([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, GetParam().expected);
    const QString text = TelegramTestOutcomeText(*outcome);
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().says))) << text.toStdString();
    // The player's text may show neither the token nor the server's address, whatever the outcome.
    // In the bad_token row the token looked for is "123:wrong", since settings was changed above.
    EXPECT_FALSE(text.contains(settings.token));
    EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1")));
}

// The lambda turns the row's name into the end of the test's name, as in
// Outcomes/TestMessage.SaysPlainlyWhatWentWrong/bad_token. GoogleTest takes only letters, digits
// and underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, TestMessage,
    ::testing::Values(
        TestCase{"sent", false, false, false, BotApiError::None, "отправлено"},
        TestCase{"bad_token", true, false, false, BotApiError::BadToken, "токен"},
        TestCase{"unknown_chat", false, true, false, BotApiError::ChatNotFound, "не нашёл чат"},
        TestCase{"no_network", false, false, true, BotApiError::NoNetwork, "нет связи"}),
    [](const auto& info) { return std::string(info.param.name); });

// The other tests talk plain http to loopback, so the refusal has to depend on the host as well as
// on the scheme.
TEST_F(TelegramTest, APlainHttpAddressOfAnotherHostNeverGetsTheToken) {
    std::optional<BotApiError> outcome;
    SendTelegramTest(PlayerSetup(), QStringLiteral("http://api.telegram.org"), vasya_,
                     [&](BotApiError e) { outcome = e; });
    ASSERT_TRUE(Until([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, BotApiError::InsecureUrl);
}

struct AnswerCase {
    const char* name;
    int status;
    const char* body;
    BotApiError error;
    int retryAfter;
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, BecomeTypedErrors) {
    const BotApiAnswer answer = ReadBotApiAnswer(GetParam().status, GetParam().body);
    EXPECT_EQ(answer.error, GetParam().error);
    EXPECT_EQ(answer.retryAfterSeconds, GetParam().retryAfter);
}

// The two 400 rows differ only in description, so the text decides between ChatNotFound and
// BadRequest. A wait of 1e9 seconds is cut to 3600 and a missing one becomes 1, so a 429 never
// means an immediate retry. With status 200 and "ok":false the body's error_code counts, a 502
// needs no JSON, and status 0 stands for no answer at all.
INSTANTIATE_TEST_SUITE_P(
    Table, Answers,
    ::testing::Values(
        AnswerCase{"ok", 200, R"({"ok":true,"result":[]})", BotApiError::None, 0},
        AnswerCase{"unauthorized", 401, R"({"ok":false,"error_code":401})", BotApiError::BadToken,
                   0},
        AnswerCase{"chat_not_found", 400,
                   R"({"ok":false,"error_code":400,"description":"Bad Request: chat not found"})",
                   BotApiError::ChatNotFound, 0},
        AnswerCase{"other_bad_request", 400,
                   R"({"ok":false,"error_code":400,"description":"Bad Request: text is empty"})",
                   BotApiError::BadRequest, 0},
        AnswerCase{"conflict", 409, R"({"ok":false,"error_code":409})", BotApiError::Conflict, 0},
        AnswerCase{"limit", 429, R"({"ok":false,"error_code":429,"parameters":{"retry_after":12}})",
                   BotApiError::TooManyRequests, 12},
        AnswerCase{"limit_beyond_an_hour", 429,
                   R"({"ok":false,"error_code":429,"parameters":{"retry_after":1e9}})",
                   BotApiError::TooManyRequests, 3600},
        AnswerCase{"limit_without_wait", 429, R"({"ok":false,"error_code":429})",
                   BotApiError::TooManyRequests, 1},
        AnswerCase{"gateway_page", 502, "<html>Bad Gateway</html>", BotApiError::ServerError, 0},
        AnswerCase{"ok_false_on_200", 200, R"({"ok":false,"error_code":400})",
                   BotApiError::BadRequest, 0},
        AnswerCase{"nothing_came", 0, "", BotApiError::NoNetwork, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Three updates go in and two come out: id 5 is complete, id 6 has no message but is kept with
// empty text, and the third is left out because its id is the string "7". Keeping id 6 matters
// since getUpdates hands an update out again until a higher offset confirms it.
TEST(Updates, KeepTheirIdsEvenWhenTheirShapeIsStrange) {
    const BotApiAnswer answer = ReadBotApiAnswer(
        200, R"({"ok":true,"result":[{"update_id":5,"message":{"chat":{"id":-100},"from":{"id":9},
        "date":1700000000,"text":"/status"}},{"update_id":6,"edited_message":{}},{"update_id":"7"}]})");
    const std::vector<BotUpdate> updates = ReadUpdates(answer.result);
    ASSERT_EQ(updates.size(), 2u);
    // The chat id is negative, as group ids are, and differs from the sender's 9, so taking the
    // wrong field or losing the sign would show.
    EXPECT_EQ(updates[0].chatId, -100);
    EXPECT_EQ(updates[0].text, "/status");
    EXPECT_EQ(updates[1].updateId, 6);
    EXPECT_TRUE(updates[1].text.isEmpty());
}

}  // namespace
}  // namespace kamora::testing
