#pragma once
// The bot's reports to whoever watches it ("kamora-bot-nox --events"): one
// JSON object per line, each with "event" and "time"; docs/events.md gives
// the format. Writing and reading live together here, so both sides speak
// the same words.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "store/bot_report.h"
#include "store/today_totals.h"

namespace kamora {

enum class BotEventKind {
    Start,     // the process began; it signs in next
    SignedIn,  // the bot runs
    Log,       // a line of the activity log
    Cycle,     // a cycle ended
    Energy,    // the energy the bot counts with changed
    Today,     // today's totals changed
    Health,    // requests began failing, or went through again
    Exit,      // the process ends
    Cities,    // the city list was loaded or changed
    Report,    // a moment the player may need to hear of (BotReport)
};

struct BotEvent {
    BotEventKind kind = BotEventKind::Log;
    QDateTime time;
    qint64 pid = 0;        // Start
    QString version;       // Start
    QString login;         // SignedIn
    int portal = -1;       // SignedIn
    QString text;          // Log: the line's text; Exit: the bot's message, if any
    QDateTime next;        // Cycle: when the next one is due (invalid: none)
    int energy = 0;        // Energy
    TodayTotals today;     // Today
    bool failing = false;  // Health
    QDateTime since;       // Health
    int exitCode = 0;      // Exit
    QStringList cities;    // Cities: the names, in the list's order
    BotReport report;      // Report (its time is the event's)
};

// The line, without its line break.
QByteArray EventLine(const BotEvent& event);
// nullopt for a line that is no event of this format (another program's
// output, a line cut short, an unknown kind).
std::optional<BotEvent> ParseEventLine(QByteArrayView line);

// The word an exit code is written with ("stopped", "no-credentials", …).
QString ExitReasonWord(int exitCode);

}  // namespace kamora
