#pragma once
// The texts of "status at a glance": the status bar's summary, the tray icon's
// tooltip and today's totals, from the energy, the time of the next cycle, the
// newest log line and what the bot achieved today.

#include <QDateTime>
#include <QString>

#include "store/today_totals.h"

namespace kamora {

struct StatusFacts {
    QString caption;  // the window's caption
    int energy = 0;
    QDateTime now;        // the bot's clock
    QDateTime nextCycle;  // invalid while the action timer is off
    QString lastLine;     // newest log list line, empty before the first
    TodayTotals today;
    bool signingIn = false;
};

// One short line for the status bar, beside the log list (which already shows
// the newest line): "Энергия: 12 | цикл: 14:05:07 | ходок: 3" (today's missions).
QString StatusBarText(const StatusFacts& facts);
// Several lines for the tray icon's tooltip: caption, sign-in, energy, next
// cycle, today's totals and the newest log line.
QString TrayToolTip(const StatusFacts& facts);
// Every figure of the day: "Сегодня — ходки: 3, энергия: 15, ...".
QString TodayText(const TodayTotals& today);

}  // namespace kamora
