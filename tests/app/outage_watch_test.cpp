// When a run of failure lines becomes an outage worth a notification.
#include "app/outage_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace kamora {
namespace {

struct Logged {
    int second;  // since 12:00:00
    const char* message;
};

struct OutageCase {
    const char* name;
    std::vector<Logged> lines;
    std::vector<int> reportedAt;  // the seconds whose line gives a notification
};

class OutageWatchTest : public ::testing::TestWithParam<OutageCase> {};

TEST_P(OutageWatchTest, ReportsOncePerOutageAfterThreeMinutes) {
    const QDateTime noon(QDate(2011, 1, 5), QTime(12, 0));
    OutageWatch watch;
    std::vector<int> reported;
    for (const Logged& line : GetParam().lines) {
        if (watch.Note(noon.addSecs(line.second), QString::fromUtf8(line.message))) {
            reported.push_back(line.second);
        }
    }
    EXPECT_EQ(reported, GetParam().reportedAt);
}

const char* const kServer = "Сервер не доступен!";
const char* const kInternet = "Нет доступа к интернету!";
const char* const kGame = "Игровой сервер не доступен!";
const char* const kResult = "Собрали прибыль.";

INSTANTIATE_TEST_SUITE_P(
    Runs, OutageWatchTest,
    ::testing::Values(
        OutageCase{"EverySecondForFourMinutes",
                   {{0, kServer}, {60, kInternet}, {179, kServer}, {180, kServer}, {240, kGame}},
                   {180}},
        OutageCase{"AResultEndsIt", {{0, kServer}, {120, kResult}, {200, kServer}}, {}},
        OutageCase{"ANewOutageIsReportedAgain",
                   {{0, kGame}, {200, kGame}, {210, kResult}, {300, kGame}, {480, kGame}},
                   {200, 480}},
        // Cycles up to an hour apart that keep failing are one outage...
        OutageCase{"FailingCyclesAnHourApart", {{0, kGame}, {3601, kGame}}, {3601}},
        // ...failures further apart than any cycle are not.
        OutageCase{"TwoLoneFailures", {{0, kGame}, {4000, kGame}, {4100, kGame}}, {}},
        OutageCase{"OnlyResults", {{0, kResult}, {500, kResult}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kamora
