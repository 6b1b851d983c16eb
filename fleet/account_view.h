#pragma once
// The latest that is known of one account, for the table of accounts: what
// its bot is doing and since when, and its figures from the bot's events.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "store/today_totals.h"

namespace kamora {

enum class AccountState {
    Stopped,        // no bot runs, none is wanted
    Waiting,        // wanted; its sign-in waits for its turn
    SigningIn,      // its bot started and signs in
    Running,        // signed in, the last cycle went through
    Failing,        // signed in, requests fail (since)
    Stalled,        // signed in, but its next cycle is long overdue
    Restarting,     // its bot ended by a fault; started again at restartAt
    NeedsYou,       // its bot ended in a way only the player can mend (needsYou)
    RunsElsewhere,  // another bot (a unit, a lone window) holds its folder (pid)
};

struct AccountView {
    QString name;    // the folder's name
    QString folder;  // its full path
    QString login;
    int portal = -1;  // 0 VKontakte, 1 Moi Mir; -1 unknown
    AccountState state = AccountState::Stopped;
    QDateTime since;     // when the state began
    QString needsYou;    // NeedsYou: why, in Russian
    QString botMessage;  // NeedsYou: the bot's own message, when it gave one
    qint64 pid = 0;      // the bot's process; for RunsElsewhere the other one's
    int energy = -1;     // -1: not known yet
    TodayTotals today;
    QDateTime nextCycle;  // invalid: none known
    QString lastLine;     // the last log line's text
    QDateTime lastLineTime;
    int logLines = 0;      // log lines told since this supervisor began (a new one: +1)
    int cycles = 0;        // cycles told ended since this supervisor began
    int faults = 0;        // faults in a row, since its last cycle went through
    int exitCode = 0;      // how its last bot ended
    bool crashed = false;  // killed or crashed
    QDateTime restartAt;
    QStringList cities;  // the city list as its bot last loaded it; empty: not yet
};

// The state as the table says it: "работает", "сбои с 12:03", "нужны вы: …".
QString StateText(const AccountView& view, const QDateTime& now);

}  // namespace kamora
