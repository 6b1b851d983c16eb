// The events line format: what one side writes the other reads back whole,
// and lines that are not events of this format are refused, not guessed at.
#include <gtest/gtest.h>

#include "store/bot_events.h"

namespace kamora {
namespace {

// The milliseconds are there on purpose: a format that drops them fails the comparison of times.
const QDateTime kAt(QDate(2024, 3, 1), QTime(14, 2, 5, 870));

TEST(BotEventsTest, EveryKindReadsBackAsWritten) {
    // Each event sets only the fields of its kind. All fields are compared below, so a value that
    // turns up under another kind is caught as well.
    std::vector<BotEvent> events(11);
    events[0].kind = BotEventKind::Start;
    events[0].pid = 4242;
    events[0].version = QStringLiteral("1.1.3");
    events[1].kind = BotEventKind::SignedIn;
    events[1].login = QStringLiteral("vera@mail.ru");
    events[1].portal = 1;
    events[2].kind = BotEventKind::Log;
    // The line break and the quotes must be escaped in the written line and come back unchanged.
    events[2].text = QStringLiteral("Прокачали бицуху друзьям(2 из 3).\n\"второй\" ряд");
    events[3].kind = BotEventKind::Cycle;
    events[3].next = kAt.addSecs(3600);
    events[4].kind = BotEventKind::Energy;
    events[4].energy = -3;
    events[5].kind = BotEventKind::Today;
    events[5].today.missions = 12;
    events[5].today.votes = 30;
    events[6].kind = BotEventKind::Health;
    events[6].failing = true;
    events[6].since = kAt.addSecs(-60);
    events[7].kind = BotEventKind::Exit;
    events[7].exitCode = 4;
    events[7].text = QStringLiteral("Не найдены параметры запуска.");
    events[8].kind = BotEventKind::Cities;
    events[8].cities = {QStringLiteral("Бутырка"), QStringLiteral("\"Кресты\", 2")};
    events[9].kind = BotEventKind::Report;
    events[9].report.kind = BotReportKind::ServiceFailed;
    events[9].report.service = ServiceKind::SocialNetwork;
    events[9].report.detail = QStringLiteral("Не удалось соединиться с \"Мой Мир\"");
    events[10].kind = BotEventKind::Report;
    events[10].report.kind = BotReportKind::VersionRequired;
    events[10].report.detail = QStringLiteral("1.2.0");
    for (BotEvent& event : events) {
        event.time = kAt;
        const QByteArray line = EventLine(event);
        // Events are told apart by line, so a raw line break inside one would cut it in two.
        ASSERT_FALSE(line.contains('\n')) << line.constData();
        // The line ending is added here to show that the parser accepts a line with CR LF still on
        // it.
        const std::optional<BotEvent> back = ParseEventLine(line + "\r\n");
        ASSERT_TRUE(back.has_value()) << line.constData();
        EXPECT_EQ(back->kind, event.kind);
        EXPECT_EQ(back->time, event.time) << line.constData();
        EXPECT_EQ(back->pid, event.pid);
        EXPECT_EQ(back->version, event.version);
        EXPECT_EQ(back->login, event.login);
        EXPECT_EQ(back->portal, event.portal);
        EXPECT_EQ(back->text, event.text);
        EXPECT_EQ(back->next, event.next);
        EXPECT_EQ(back->energy, event.energy);
        EXPECT_EQ(back->today, event.today);
        EXPECT_EQ(back->failing, event.failing);
        EXPECT_EQ(back->since, event.since);
        EXPECT_EQ(back->exitCode, event.exitCode);
        EXPECT_EQ(back->cities, event.cities);
        EXPECT_EQ(back->report.kind, event.report.kind) << line.constData();
        EXPECT_EQ(back->report.detail, event.report.detail);
        EXPECT_EQ(back->report.service, event.report.service);
        // report.at is not set in the events above, so it is checked against the line's time. For
        // other kinds it must stay an invalid QDateTime.
        EXPECT_EQ(back->report.at, event.kind == BotEventKind::Report ? kAt : QDateTime())
            << "a report's time is its line's";
    }
    // Reading back alone would still pass if writer and parser changed a word together, so two
    // words of the format are checked as text. The exit event gets "launch-params" from exit code
    // 4.
    EXPECT_TRUE(EventLine(events[10]).contains("\"report\":\"version-required\""));
    EXPECT_TRUE(EventLine(events[7]).contains("\"reason\":\"launch-params\""));
}

TEST(BotEventsTest, LinesThatAreNoEventsAreRefused) {
    // Among these are plain text, an array, a cut line, unknown kinds, missing values and values
    // of the wrong type. Energy has to be a whole number that fits, so 1.5 is not rounded and
    // 1e300 is not clipped. One name that is no string refuses the whole list of cities.
    const char* const lines[] = {
        "",
        "Вход выполнен (vasya), бот работает.",
        "[{\"event\":\"log\",\"text\":\"x\"}]",
        "{\"event\":\"log\",\"text\":\"cut sho",
        "{\"event\":\"dance\",\"time\":\"2024-03-01T14:02:05.870\"}",
        "{\"text\":\"no kind\"}",
        "{\"event\":\"log\",\"text\":7}",
        "{\"event\":\"energy\",\"energy\":\"12\"}",
        "{\"event\":\"energy\",\"energy\":1.5}",
        "{\"event\":\"energy\",\"energy\":1e300}",
        "{\"event\":\"exit\"}",
        "{\"event\":\"start\",\"pid\":null}",
        "{\"event\":\"health\",\"failing\":\"yes\"}",
        "{\"event\":\"cities\"}",
        "{\"event\":\"cities\",\"names\":[\"Бутырка\",3]}",
        "{\"event\":\"report\"}",
        "{\"event\":\"report\",\"report\":\"self-destruct\",\"detail\":\"x\"}",
    };
    for (const char* line : lines) {
        EXPECT_FALSE(ParseEventLine(QByteArray(line)).has_value()) << line;
    }
    // Keys a later version adds are passed over.
    const std::optional<BotEvent> later =
        ParseEventLine("{\"event\":\"energy\",\"energy\":9,\"max\":100}");
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->energy, 9);
    // A missing time does not refuse a line; it is left invalid rather than filled in. The lines
    // above without a time are thus refused for their other faults.
    EXPECT_FALSE(later->time.isValid());
}

}  // namespace
}  // namespace kamora
