/*
 * Date arithmetic behind the daily gates, counted in fractional days.
 */
#include "bot/daily_gate.h"

namespace kamora {

QDate GateDefaultDate(const DailyGate& gate, const QDate& cycleDate) {
    return cycleDate.addDays(-gate.defaultAgeDays);
}

bool GateIsOpen(const DailyGate& gate, const QDate& lastRun, const QDateTime& cycleNow) {
    const DayTime elapsed = ToDayTime(cycleNow) - ToDayTime(lastRun);
    // Dividing by 24.0 keeps the fraction: 4 hours add 0.1667, where integer division would add 0.
    return elapsed > 1.0 + gate.extraHours / 24.0;
}

}  // namespace kamora
