/*
 * Drives CallGame end to end against the simulator and compares the answer handed back with the
 * requests the simulator recorded: path, query, field order and signature. An attempt pauses, then
 * posts the signed method text; a failed one logs a line and is followed by a longer wait, and
 * after three failures the answer is "-1". Those pauses run on the fixture's virtual clock, so
 * elapsed times are compared exactly, while simulator delays and transfer time-outs pass in real
 * time. Faults have to be injected before the call they are to spoil.
 */
#include <gtest/gtest.h>
#include <QTimer>

#include "common/cp1251.h"
#include "game/extract_tag.h"
#include "game_fixture.h"

namespace kamora::test {
namespace {

using sim::FaultKind;
using sim::Service;

// Expected log text of a failed attempt while the internet probe still answers; with the probe
// failing too, the text is kNoInternet instead.
const QString kGameServerDown = QStringLiteral("Игровой сервер не доступен!");
const QString kNoInternet = QStringLiteral("Нет доступа к интернету!");
// 1 s before each of three attempts and 10 s between them.
constexpr qint64 kThreeAttemptsMs = 1000 + 10000 + 1000 + 10000 + 1000;

std::string Std(const QString& text) {
    return text.toStdString();
}

TEST_F(GameApiTest, WorkedExampleGetInfo) {
    const QString answer = api_->CallGame(QStringLiteral("method=getInfo"));
    EXPECT_FALSE(ExtractTag(answer, QStringLiteral("energy")).isEmpty()) << Std(answer);
    EXPECT_EQ(clock_.ElapsedMs(), 1000);  // the pause opens the attempt
    EXPECT_TRUE(LoggedTexts().isEmpty());

    const auto requests = Sim().Requests(Service::Game0);
    ASSERT_EQ(requests.size(), 1u);
    const sim::RecordedRequest& r = requests[0];
    EXPECT_EQ(r.path, "/kamora/universal.php");
    EXPECT_EQ(r.query, "getInfo");
    EXPECT_EQ(FieldNames(r), (std::vector<std::string>{"key", "method", "user", "sig"}));
    // The base joins the sorted lines without separators, puts the viewer id in front and the
    // three secrets behind. The id therefore occurs twice, once bare and once in the user line.
    // SocialSecret[0] belongs to portal 0; another portal signs with another entry.
    const QString base = state_.ViewerId + "key=" + state_.AuthKey + "method=getInfo" +
                         "user=" + state_.ViewerId + config_.GameSecretA + config_.SocialSecret[0] +
                         config_.GameSecretB;
    EXPECT_EQ(api_->SignatureBase(QStringLiteral("method=getInfo")), base);
    // Unlike the base, the body joins its fields with '&', and sig comes last because it is added
    // after the sorting. The expected text is built without percent-encoding, so it matches only
    // while the demo key and id hold characters that encoding leaves alone.
    EXPECT_EQ(r.body, Std("key=" + state_.AuthKey + "&method=getInfo&user=" + state_.ViewerId +
                          "&sig=" + Md5Hex(base)));
}

TEST_F(GameApiTest, GetIdeaSortsBeforeKeyAndPostsToOffice) {
    const QString answer = api_->CallGame(QStringLiteral("getidea=3&method=office"));
    EXPECT_FALSE(answer.contains(QStringLiteral("<error>"))) << Std(answer);
    // Copied rather than bound by reference, so r does not depend on the lifetime of the list it
    // is taken from.
    const sim::RecordedRequest r = Sim().Requests(Service::Game0).back();
    EXPECT_EQ(r.query, "office");
    EXPECT_EQ(FieldNames(r), (std::vector<std::string>{"getidea", "key", "method", "user", "sig"}));
    EXPECT_EQ(r.Field("getidea"), "3");
}

TEST_F(GameApiTest, TheSimAcceptsTheSignatureOfEveryMethodText) {
    TheWorld().SetCities(state_.ViewerId.toStdString(), sim::World::DefaultCities());
    const QStringList texts = {
        "method=getCities",
        "method=getAllBuildingsRewardsInfo",
        "method=getCityInfo&city=1",
        "city=1&action_id=1&action_type=3&method=doCityAction",
        "method=getUsersTasks",
        "method=challengeToDuel&enemy=11",
        "method=office",
        "method=getAllBuildingsRewards",
        "method=useAllPresents",
        "method=sendPresent&recipients=11,22,33&present_id=2",
        "method=voteForFriend&vote=5&model_id=1&friend_uid=22",
    };
    for (const QString& text : texts) {
        const QString answer = api_->CallGame(text);
        EXPECT_FALSE(answer.contains(QStringLiteral("bad signature"))) << Std(text);
        EXPECT_FALSE(answer.contains(QStringLiteral("unknown user"))) << Std(text);
        // "-1" is what CallGame gives once its attempts are used up, so neither of the two text
        // checks above would notice it.
        EXPECT_NE(answer, "-1") << Std(text);
    }
    const auto sent = Sim().Requests(Service::Game0);
    // One request for each text also rules out silent retries: a failed first attempt followed by
    // a good one would pass the checks on the answer but add a request here.
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(texts.size()));
    for (const sim::RecordedRequest& r : sent) {
        EXPECT_EQ(r.fields.back().first, "sig");
        if (r.GameMethod() == "sendPresent") {
            // The commas travel as %2C in the body, so this holds only if the receiver decodes
            // them back to the value that was signed.
            EXPECT_EQ(r.Field("recipients"), "11,22,33");
        }
    }
}

TEST_F(GameApiTest, MethodTextWithoutMethodPostsToTheBareScript) {
    const QStringList lines = api_->SignedLines(QStringLiteral("city=5"));
    // With no method line the query is empty, but the '?' stays at the end of the URL.
    EXPECT_TRUE(api_->GameUrl(lines).endsWith(QStringLiteral("/kamora/universal.php?")));
    const QString answer = api_->CallGame(QStringLiteral("city=5"));
    EXPECT_FALSE(answer.contains(QStringLiteral("bad signature"))) << Std(answer);
    const sim::RecordedRequest r = Sim().Requests(Service::Game0).back();
    EXPECT_EQ(r.path, "/kamora/universal.php");
    EXPECT_EQ(r.query, "");
    EXPECT_EQ(FieldNames(r), (std::vector<std::string>{"city", "key", "user", "sig"}));
}

TEST_F(GameApiTest, PortalOneUsesDomen1AndItsSocialSecret) {
    // Replaces the player SetUp signed in. The api_ built earlier needs no rebuilding, since it
    // reads state_ again for each signature and URL.
    SignInAs(MoiMirAccount());
    EXPECT_TRUE(api_->SignatureBase(QStringLiteral("method=getInfo"))
                    .endsWith(config_.GameSecretA + config_.SocialSecret[1] + config_.GameSecretB));
    EXPECT_TRUE(api_->GameUrl({}).startsWith(config_.Domen1));
    const QString answer = api_->CallGame(QStringLiteral("method=getInfo"));
    EXPECT_FALSE(ExtractTag(answer, QStringLiteral("energy")).isEmpty()) << Std(answer);
    // An empty Game0 list shows that the portal chose the host as well as the secret; a call
    // signed for one portal but sent to the other would fail here.
    EXPECT_TRUE(Sim().Requests(Service::Game0).empty());
    ASSERT_EQ(Sim().Requests(Service::Game1).size(), 1u);
    EXPECT_EQ(Sim().Requests(Service::Game1)[0].Field("user"), Std(state_.ViewerId));
}

TEST_F(GameApiTest, TwoFailuresThenAnAnswer) {
    // The fault covers two requests, so the third attempt succeeds. The clock then shows 1000 +
    // 10000 + 1000 + 10000 + 1000 = 23000 ms, the same as for three failures, because no wait
    // follows the last attempt.
    Fault(Service::Game0, FaultKind::ErrorStatus, 2);
    const QString answer = api_->CallGame(QStringLiteral("method=getInfo"));
    EXPECT_FALSE(ExtractTag(answer, QStringLiteral("energy")).isEmpty()) << Std(answer);
    EXPECT_EQ(LoggedTexts(), QStringList(2, kGameServerDown));
    EXPECT_EQ(clock_.ElapsedMs(), kThreeAttemptsMs);
    EXPECT_EQ(Sim().Requests(Service::Game0).size(), 3u);
}

TEST_F(GameApiTest, ThreeFailuresAnswerMinusOne) {
    struct Case {
        const char* what;
        FaultKind kind;
    };
    // Real milliseconds: a server that never answers is given up after 0.3 s per attempt, about
    // 0.9 s for the case. The virtual clock does not count this time, so the expected 23 s is the
    // same for all three kinds.
    network_->IdHTTP1().SetTransferTimeout(300);
    for (const Case c :
         {Case{"error status", FaultKind::ErrorStatus}, Case{"dropped connection", FaultKind::Drop},
          Case{"server that never answers", FaultKind::Hang}}) {
        SCOPED_TRACE(c.what);
        logged_.clear();
        Sim().ClearRequests();
        // The clock runs on from case to case, so each case measures from its own start.
        const qint64 before = clock_.ElapsedMs();
        // A count of -1 keeps the fault active for as many requests as come, which matters for the
        // dropped connection, where more than three can arrive. The 10000 ms delay lies far beyond
        // the 300 ms time-out.
        Fault(Service::Game0, c.kind, -1, 10000);
        EXPECT_EQ(api_->CallGame(QStringLiteral("method=getInfo")), "-1");
        // An unlimited fault does not run out by itself and would otherwise still be active in the
        // next case.
        Sim().ClearFaults();
        EXPECT_EQ(LoggedTexts(), QStringList(3, kGameServerDown));
        EXPECT_EQ(clock_.ElapsedMs() - before, kThreeAttemptsMs);
        // Qt itself resends over a new connection when one closes before any
        // answer byte, so a dropping server sees more than three.
        EXPECT_GE(Sim().Requests(Service::Game0).size(), 3u);
    }
}

TEST_F(GameApiTest, FailureWithTheProbeDownLogsNoInternet) {
    // The probe stays down for the whole test, yet the second attempt goes out and its answer is
    // returned. The probe decides only which text is logged for a failure, not whether the call is
    // tried again, and a good attempt logs nothing.
    Fault(Service::Probe, FaultKind::ErrorStatus, -1);
    Fault(Service::Game0, FaultKind::ErrorStatus, 1);
    const QString answer = api_->CallGame(QStringLiteral("method=getInfo"));
    EXPECT_NE(answer, "-1");
    EXPECT_EQ(LoggedTexts(), QStringList{kNoInternet});
}

TEST_F(GameApiTest, ARetrySignsWithTheStateOfItsOwnMoment) {
    Fault(Service::Game0, FaultKind::ErrorStatus, 1);
    const QString oldKey = state_.AuthKey;
    // During the 10 s between the attempts the player signs in again.
    auto signIn = clock_.MakeTimer();
    // In virtual time the first request leaves at 1000 ms and fails, and the second follows at
    // 12000 ms after the 10 s wait and its own pause. A tick at 5000 ms falls between them, so
    // only the second request can carry the new key.
    signIn->SetInterval(5000);
    QObject::connect(signIn.get(), &Timer::Tick, [&] {
        // Stops the timer after one tick; left enabled it would tick again within the same wait.
        signIn->SetEnabled(false);
        state_.AuthKey = QStringLiteral("fresh-key");
    });
    signIn->SetEnabled(true);
    api_->CallGame(QStringLiteral("method=getInfo"));
    const auto requests = Sim().Requests(Service::Game0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Field("key"), Std(oldKey));
    EXPECT_EQ(requests[1].Field("key"), "fresh-key");
}

TEST_F(GameApiTest, AnswerBytesComeBackExactlyWithTheWindows1251Fallback) {
    network_->IdHTTP1().SetFallbackCharset(QStringLiteral("windows-1251"));
    TheWorld().SetAnswer("getCities",
                         "<cities><city><name>Иркутск</name><id>7</id></city></cities>", 1);
    const QString answer = api_->CallGame(QStringLiteral("method=getCities"));
    const QString name = ExtractTag(answer, QStringLiteral("name"));
    // The answer holds one character for each byte, so the seven Cyrillic letters, two bytes each
    // in UTF-8, count as 14. The first letter is D0 98, and 98 is the byte windows-1251 leaves
    // unassigned, so a decoder that loses it is caught by the next check.
    EXPECT_EQ(name.size(), QStringLiteral("Иркутск").toUtf8().size());
    EXPECT_EQ(QString::fromUtf8(ToCp1251(name)), QStringLiteral("Иркутск"));
}

// A call started from a timer while another call's request is in flight must
// wait for that request instead of using the game client at the same time.
TEST_F(GameApiTest, ACallStartedDuringAnotherCallsRequestWaitsForIt) {
    constexpr int kDelayMs = 600;
    // Only the request matching getInfo is held back, so the office request cannot use up the
    // delay.
    Fault(Service::Game0, FaultKind::Delay, 1, kDelayMs, "getInfo");
    QString inner;
    bool innerDone = false;
    QString outer;
    // A QTimer runs in real time, unlike the fixture's clock, and fires at about 100 ms, inside
    // the 600 ms delay. The inner call then runs within the outer call's event loop, so the outer
    // one cannot return before it.
    QTimer::singleShot(100, [&] {
        inner = api_->CallGame(QStringLiteral("method=office"));
        innerDone = true;
    });
    outer = api_->CallGame(QStringLiteral("method=getInfo"));
    EXPECT_TRUE(innerDone);  // the outer call's loop returned only after it
    EXPECT_FALSE(ExtractTag(outer, QStringLiteral("energy")).isEmpty()) << Std(outer);
    EXPECT_FALSE(ExtractTag(inner, QStringLiteral("ideascount")).isEmpty()) << Std(inner);

    const auto requests = Sim().Requests(Service::Game0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].GameMethod(), "getInfo");
    EXPECT_EQ(requests[1].GameMethod(), "office");
    // The office request reached the server only after getInfo's answer left it.
    EXPECT_GE(requests[1].realMs - requests[0].realMs, kDelayMs);
    EXPECT_FALSE(network_->IdHTTP1().Busy());
}

}  // namespace
}  // namespace kamora::test
