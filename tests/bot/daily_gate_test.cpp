// The once-a-day gates: the hour at which an action that ran on one day comes
// due on the next, and what a key that was never written stands for.
#include <gtest/gtest.h>

#include "bot/daily_gate.h"

namespace kamora {
namespace {

// Asks GateIsOpen about pairs of last-run date and current time in March 2011, built here from
// day, hour and minute. Only the date of a run is kept, so the wait counts from that day's
// midnight: a run on 10 March opens the food gate after 04:00 on the 11th, even if it happened at
// 23:50. A second test feeds in GateDefaultDate for keys without a stored date.
QDateTime At(int day, int hour, int minute) {
    return QDateTime(QDate(2011, 3, day), QTime(hour, minute));
}

struct GateCase {
    const char* name;
    DailyGate gate;
    QDate lastRun;
    QDateTime cycleNow;
    bool open;
};

class GateBoundary : public ::testing::TestWithParam<GateCase> {};

// The cases sit a minute either side of the limit: 03:59 is closed and 04:01 open for a four-hour
// gate, 00:59 and 01:01 for the tasks.
TEST_P(GateBoundary, OpensStrictlyAfterOneDayAndTheExtraHours) {
    const GateCase& c = GetParam();
    EXPECT_EQ(GateIsOpen(c.gate, c.lastRun, c.cycleNow), c.open) << c.name;
}

// An action that ran on 10 March at 23:50 stored the date 10 March only.
INSTANTIATE_TEST_SUITE_P(
    DailyGates, GateBoundary,
    ::testing::Values(
        GateCase{"TakeFood 03:59 next day", kTakeFoodGate, QDate(2011, 3, 10), At(11, 3, 59),
                 false},
        GateCase{"TakeFood 04:01 next day", kTakeFoodGate, QDate(2011, 3, 10), At(11, 4, 1), true},
        GateCase{"Duel 03:59 next day", kDuelGate, QDate(2011, 3, 10), At(11, 3, 59), false},
        GateCase{"Duel 04:01 next day", kDuelGate, QDate(2011, 3, 10), At(11, 4, 1), true},
        GateCase{"GiveFood same day late", kGiveFoodGate, QDate(2011, 3, 11), At(11, 23, 59),
                 false},
        GateCase{"FrStr two days on, early", kFrStrGate, QDate(2011, 3, 10), At(12, 0, 1), true},
        GateCase{"tasks 00:59 next day", kUsersTasksGate, QDate(2011, 3, 10), At(11, 0, 59), false},
        GateCase{"tasks 01:01 next day", kUsersTasksGate, QDate(2011, 3, 10), At(11, 1, 1), true},
        GateCase{"tasks same day", kUsersTasksGate, QDate(2011, 3, 11), At(11, 23, 0), false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "Duel 03:59
        // next day" becomes "Duel_03_59_next_day".
        std::string n = info.param.name;
        for (char& ch : n) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return n;
    });

// The duel default acts like a run yesterday, so its four extra hours still apply.
TEST(GateDefaults, NeverWrittenKeysOpenAtTheFirstCycleExceptDuelBeforeFour) {
    const QDate today(2011, 3, 11);
    for (const DailyGate& gate : {kUsersTasksGate, kTakeFoodGate, kGiveFoodGate, kFrStrGate}) {
        EXPECT_TRUE(GateIsOpen(gate, GateDefaultDate(gate, today), At(11, 0, 0))) << gate.key;
    }
    EXPECT_FALSE(GateIsOpen(kDuelGate, GateDefaultDate(kDuelGate, today), At(11, 2, 0)));
    EXPECT_FALSE(GateIsOpen(kDuelGate, GateDefaultDate(kDuelGate, today), At(11, 3, 59)));
    EXPECT_TRUE(GateIsOpen(kDuelGate, GateDefaultDate(kDuelGate, today), At(11, 5, 0)));
}

}  // namespace
}  // namespace kamora
