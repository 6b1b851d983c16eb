#pragma once
// The once-a-day gates of the action cycle. Each gated action keeps the date
// it last ran (date only) under its own key of section "Options"; the action
// is due again once more than one day plus some extra hours have passed since
// that midnight, so a daily action never runs twice on one calendar day and
// never before the given hour of the next.

#include <QDate>
#include <QDateTime>
#include <QString>

#include "common/day_time.h"

namespace kamora {

struct DailyGate {
    const char* key;     // settings key in section "Options"
    int defaultAgeDays;  // a key never written reads as this many days back
    int extraHours;      // beyond one full day
};

inline constexpr DailyGate kUsersTasksGate{"getUsersTasks", 2, 1};
// One day back only: a first ever cycle fights only after 04:00.
inline constexpr DailyGate kDuelGate{"Duel", 1, 4};
inline constexpr DailyGate kTakeFoodGate{"TakeFood", 2, 4};
inline constexpr DailyGate kGiveFoodGate{"GiveFood", 2, 4};
inline constexpr DailyGate kFrStrGate{"FrStr", 2, 4};

// The date a missing or unreadable key stands for in a cycle of `cycleDate`.
QDate GateDefaultDate(const DailyGate& gate, const QDate& cycleDate);

// Open when `cycleNow` lies strictly more than one day and `extraHours` after
// midnight of `lastRun`, in day-based arithmetic.
bool GateIsOpen(const DailyGate& gate, const QDate& lastRun, const QDateTime& cycleNow);

}  // namespace kamora
