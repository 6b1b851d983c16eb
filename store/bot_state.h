#pragma once
// kamora-bot.state: when the bot of a folder last ended a cycle and when its
// next one is due, for "--status" to read without asking the bot. It is the
// bot's own file: options.ini stays the user's. Rewritten whole after every
// cycle, so a reader sees the old state or the new one, never a mix.

#include <QDateTime>
#include <QString>
#include <optional>

namespace kamora {

// A running bot whose next cycle is this much overdue has stopped playing
// (a cycle that retries through an outage can run long; this is longer). Only
// the state that the running bot itself wrote counts.
constexpr qint64 kStalledAfterMs = 15 * 60 * 1000;

struct BotState {
    QString login;        // the login the bot signed in with
    int portal = -1;      // 0 VKontakte, 1 Moi Mir; -1 unknown
    QDateTime lastCycle;  // the end of the last cycle (the bot's clock)
    QDateTime nextCycle;  // when the next one is due; invalid when none is
    qint64 pid = 0;       // the process that wrote it

    bool operator==(const BotState&) const = default;
};

QString BotStateFileName();
QString BotStatePath(const QString& folder);

// False when the file cannot be written; the old file then stays whole and
// `reason` (when given) says why, as the log says it. A new file is readable
// by its owner only.
bool WriteBotState(const QString& folder, const BotState& state, QString* reason = nullptr);
// nullopt when there is no file or it cannot be read. Unknown keys and values
// of the wrong form are left out (the field keeps its default).
std::optional<BotState> ReadBotState(const QString& folder);

}  // namespace kamora
