// The virtual clock counts milliseconds and makes a QDateTime only when asked:
// the readings must be the moments the old local arithmetic gave, in the kind
// of time (local, UTC, an offset or a zone) the clock was set in, with timers firing at their due
// times in order.
#include <gtest/gtest.h>
#include <QTimeZone>

#include "common/clock.h"

namespace kamora {
namespace {

struct TimeKindCase {
    const char* name;
    QDateTime start;
};

class VirtualClockTimeKinds : public ::testing::TestWithParam<TimeKindCase> {};

TEST_P(VirtualClockTimeKinds, ReadingsKeepTheirKindOfTimeAndAddUp) {
    const QDateTime start = GetParam().start;
    VirtualClock clock(start);
    EXPECT_EQ(clock.Now(), start);
    for (const qint64 step : {1LL, 99LL, 100LL, 86'400'000LL, 3'600'000LL * 24 * 200}) {
        const QDateTime before = clock.Now();
        clock.Advance(step);
        EXPECT_EQ(clock.Now(), before.addMSecs(step)) << step;
        EXPECT_EQ(clock.Now().timeSpec(), start.timeSpec()) << step;
    }
    const QDateTime set = start.addDays(-3);
    clock.SetNow(set);
    EXPECT_EQ(clock.Now(), set);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VirtualClockTimeKinds,
    ::testing::Values(TimeKindCase{"Local", QDateTime(QDate(2026, 3, 10), QTime(23, 58, 30))},
                      TimeKindCase{"Utc", QDateTime(QDate(2026, 3, 28), QTime(23, 0), Qt::UTC)},
                      TimeKindCase{"Offset", QDateTime(QDate(2026, 10, 24), QTime(22, 30),
                                                       Qt::OffsetFromUTC, 3 * 3600)},
                      TimeKindCase{"Zone", QDateTime(QDate(2026, 3, 29), QTime(0, 30),
                                                     QTimeZone(QByteArrayLiteral("UTC+02:00")))}),
    [](const ::testing::TestParamInfo<TimeKindCase>& info) { return info.param.name; });

// Two timers, one of whose ticks sleeps: every tick sees the clock at its own
// due time, and the sleep inside a tick moves the clock on for the rest.
TEST(VirtualClockTimers, TicksComeInDueOrderAtTheirDueTimes) {
    const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    VirtualClock clock(start);
    std::vector<std::pair<char, qint64>> ticks;
    const auto fast = clock.MakeTimer();
    const auto slow = clock.MakeTimer();
    fast->SetInterval(300);
    slow->SetInterval(1000);
    QObject::connect(fast.get(), &Timer::Tick,
                     [&] { ticks.emplace_back('f', start.msecsTo(clock.Now())); });
    QObject::connect(slow.get(), &Timer::Tick, [&] {
        ticks.emplace_back('s', start.msecsTo(clock.Now()));
        clock.Sleep(500);
    });
    fast->SetEnabled(true);
    slow->SetEnabled(true);
    clock.Advance(2000);
    const std::vector<std::pair<char, qint64>> expected = {
        {'f', 300},  {'f', 600},  {'f', 900},  {'s', 1000}, {'f', 1200},
        {'f', 1500}, {'f', 1800}, {'s', 2000}, {'f', 2100}, {'f', 2400},
    };
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(start.msecsTo(clock.Now()), 2500);
    EXPECT_EQ(fast->NextTickAt(), start.addMSecs(2700));
    EXPECT_EQ(slow->NextTickAt(), start.addMSecs(3000));
}

TEST(VirtualClockTimers, ATimerOutlivingItsClockKeepsItsLastDueTime) {
    const QDateTime start(QDate(2026, 1, 1), QTime(12, 0));
    std::unique_ptr<Timer> timer;
    {
        VirtualClock clock(start);
        timer = clock.MakeTimer();
        timer->SetInterval(250);
        timer->SetEnabled(true);
        clock.Advance(600);
    }
    EXPECT_EQ(timer->NextTickAt(), start.addMSecs(750));
}

}  // namespace
}  // namespace kamora
