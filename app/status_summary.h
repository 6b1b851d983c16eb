#pragma once
// The texts of "status at a glance": the status bar's summary, the tray icon's
// tooltip and today's totals, from the energy, the time of the next cycle, the
// newest log line and what the bot achieved today.

#include <QDateTime>
#include <QString>

#include "store/today_totals.h"

namespace kamora {

struct StatusFacts {
    QString caption;  // the window's caption without the login
    QString login;    // the account's, empty before one is known
    int energy = 0;
    bool energyKnown = false;  // the game has told it
    QDateTime now;             // the bot's clock
    QDateTime nextCycle;       // invalid while the action timer is off
    QString lastLine;          // newest log list line, empty before the first
    TodayTotals today;
    bool signingIn = false;
    QString health;          // the bot's state and since when
    QString cycleNote;       // what a cycle run from the tray menu did
    QString autoSignInNote;  // why auto sign-in will not sign in
    QString lastSignIn;      // how the last sign-in ended, while signed out
};

// One short line for the status bar, beside the log list (which already shows
// the newest line): "Энергия: 12 | цикл: 14:05:07 | ходок: 3" (today's missions).
QString StatusBarText(const StatusFacts& facts);
// Several lines for the tray icon's tooltip: login and caption, the bot's
// state, sign-in, energy (once known), next cycle, today's totals and the
// newest log line.
QString TrayToolTip(const StatusFacts& facts);
// Every figure of the day: "Сегодня — ходки: 3, энергия: 15, ...".
QString TodayText(const TodayTotals& today);

}  // namespace kamora
