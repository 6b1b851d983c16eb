#include <gtest/gtest.h>
#include <QFile>
#include <QTimer>

#include "local_http_server.h"
#include "net_fixture.h"

namespace kamora::test {
namespace {

using sim::FaultKind;
using sim::Service;

const QString kServerDown = QStringLiteral("Сервер не доступен!");
const QString kNoInternet = QStringLiteral("Нет доступа к интернету!");

struct PumpCase {
    int ms;
    qint64 sleptMs;
};

class PumpWaitTest : public NetworkTest, public ::testing::WithParamInterface<PumpCase> {};

TEST_P(PumpWaitTest, SleepsWholeHundredMillisecondSteps) {
    network_->PumpWait(GetParam().ms);
    EXPECT_EQ(clock_.ElapsedMs(), GetParam().sleptMs);
}

INSTANTIATE_TEST_SUITE_P(Steps, PumpWaitTest,
                         ::testing::Values(PumpCase{0, 0}, PumpCase{99, 0}, PumpCase{100, 100},
                                           PumpCase{150, 100}, PumpCase{1000, 1000},
                                           PumpCase{10000, 10000}, PumpCase{-1, 0},
                                           PumpCase{-250, 0}));

TEST_F(NetworkTest, PumpWaitKeepsEventsFlowingAtEveryStep) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    network_->PumpWait(300);
    EXPECT_EQ(ticks, 3);
}

// A virtual clock told to pass over the events less often still sleeps every
// step, and passes over them at the first step of each stride.
TEST_F(NetworkTest, PumpWaitWithFewerEventPassesKeepsTheSteps) {
    struct Case {
        int stride;
        int ms;
        int passes;
    };
    for (const Case c : {Case{10, 1000, 1}, Case{10, 1100, 2}, Case{10, 10000, 10},
                         Case{100, 10000, 1}, Case{0, 300, 3}, Case{-5, 300, 3}}) {
        clock_.SetPumpStepsPerEventPass(c.stride);
        const qint64 before = clock_.ElapsedMs();
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(0);
        network_->PumpWait(c.ms);
        EXPECT_EQ(ticks, c.passes) << c.stride << " " << c.ms;
        EXPECT_EQ(clock_.ElapsedMs() - before, c.ms / 100 * 100) << c.stride << " " << c.ms;
    }
}

TEST_F(NetworkTest, InternetAvailableFollowsTheProbe) {
    EXPECT_TRUE(network_->InternetAvailable());
    EXPECT_EQ(Requests(Service::Probe).back().verb, "HEAD");
    Fault(Service::Probe, FaultKind::ErrorStatus);
    EXPECT_FALSE(network_->InternetAvailable());
    Fault(Service::Probe, FaultKind::Drop, -1);
    EXPECT_FALSE(network_->InternetAvailable());
    Sim().ClearFaults();
    EXPECT_TRUE(network_->InternetAvailable());
}

TEST_F(NetworkTest, HttpGetRetriesAnErrorStatusUntilTheServerRecovers) {
    Fault(Service::Publisher, FaultKind::ErrorStatus, 3);
    const QString body = network_->HttpGet(Base(Service::Publisher) + "/kamora/curver.php");
    EXPECT_EQ(body, "1.1.3");
    EXPECT_EQ(LoggedTexts(), QStringList(3, kServerDown));
    EXPECT_EQ(clock_.ElapsedMs(), 3000);
    EXPECT_EQ(Requests(Service::Publisher).size(), 4u);
}

TEST_F(NetworkTest, HttpGetLogsNoInternetWhileTheProbeIsDownToo) {
    Fault(Service::Probe, FaultKind::ErrorStatus, -1);
    Fault(Service::Publisher, FaultKind::ErrorStatus, 2);
    const QString body = network_->HttpGet(Base(Service::Publisher) + "/kamora/curver.php");
    EXPECT_EQ(body, "1.1.3");
    EXPECT_EQ(LoggedTexts(), QStringList(2, kNoInternet));
}

TEST_F(NetworkTest, HttpPostSendsTheBodyAsWindows1251AndRetries) {
    Fault(Service::VkApi, FaultKind::ErrorStatus, 1);
    const QString url = Base(Service::VkApi) + "/api.php";
    network_->HttpPost(url, QStringLiteral("text=Привет мир&x=1"));
    const auto requests = Requests(Service::VkApi);
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.body, "text=\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0&x=1");
        EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    }
    EXPECT_EQ(LoggedTexts(), QStringList{kServerDown});
}

TEST_F(NetworkTest, ALogThatCannotBeWrittenDoesNotStopTheRetries) {
    // A file where the log folder should be: every WriteLog throws.
    const QString blocked = logDir_.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ActivityLog brokenLog(clock_, blocked);
    ASSERT_THROW(brokenLog.WriteLog(QStringLiteral("probe")), LogWriteError);
    Network network(config_, clock_, brokenLog);
    Fault(Service::Publisher, FaultKind::ErrorStatus, 2);
    EXPECT_EQ(network.HttpGet(Base(Service::Publisher) + "/kamora/curver.php"), "1.1.3");
}

TEST_F(NetworkTest, EveryHttpGetAttemptOpensANewConnection) {
    LocalHttpServer server("hello");
    ASSERT_TRUE(server.Listen());
    EXPECT_EQ(network_->HttpGet(server.BaseUrl() + "/a"), "hello");
    EXPECT_EQ(network_->HttpGet(server.BaseUrl() + "/b"), "hello");
    EXPECT_EQ(server.Connections(), 2);
    // Without Disconnect a client keeps its connection alive.
    EXPECT_TRUE(network_->IdHTTP1().Get(QUrl(server.BaseUrl() + "/c")).ok);
    EXPECT_TRUE(network_->IdHTTP1().Get(QUrl(server.BaseUrl() + "/d")).ok);
    EXPECT_EQ(server.Connections(), 3);
}

}  // namespace
}  // namespace kamora::test
