#pragma once
// The texts of "status at a glance": the status bar's summary, the tray icon's
// tooltip and today's totals, from the energy, the time of the next cycle, the
// newest log line and what the bot achieved today.

#include <QDateTime>
#include <QString>

#include "store/today_totals.h"

namespace kamora {

// What a cycle run by hand did, for its note.
enum class CycleNote {
    Played,       // it did what was due
    NothingToDo,  // nothing was due
    Unreached,    // every request it made failed
};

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
    QString health;  // the bot's state and since when
    // A cycle run from the tray menu: when it ended (invalid while no note
    // is to be shown) and how it went.
    QTime cycleRanAt;
    CycleNote cycleNote = CycleNote::Played;
    QString autoSignInNote;  // why auto sign-in will not sign in
    QString lastSignIn;      // how the last sign-in ended, while signed out
};

// One short line for the status bar, beside the log list (which already shows
// the newest line): "Энергия: 12 | цикл: 14:05:07 | ходок: 3" (today's missions);
// while a note of a cycle run by hand holds, the note and then the figures.
QString StatusBarText(const StatusFacts& facts);
// Windows cuts a tray tooltip after this many characters; every system gets
// the same text.
constexpr int kTrayToolTipMax = 127;

// Several lines for the tray icon's tooltip, never longer than
// kTrayToolTipMax, the most useful first and each whole: the account (or the
// caption), the bot's state, sign-in, a cycle run by hand, energy (once
// known), next cycle, how the last sign-in went, today's totals (as many
// items as fit) and the newest log line (cut at a word with "…").
QString TrayToolTip(const StatusFacts& facts);
// What a cycle run from the tray menu did: "Цикл выполнен в 14:05:07." or
// "Цикл выполнен в 14:05:07: делать было нечего."; empty when there is no note.
QString CycleNoteText(const StatusFacts& facts);
// Every figure of the day: "Сегодня — ходки: 3, энергия: 15, ...".
QString TodayText(const TodayTotals& today);

}  // namespace kamora
