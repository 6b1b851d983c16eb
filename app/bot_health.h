#pragma once
// The bot's state at a glance, for the tray icon: working (the last cycle
// went through), failing (the last requests failed) or signed out (no bot
// runs yet, or the sign-in did not lead to one), each with the moment it
// began. Read from what the bot logs and from its cycles; an outage between
// two cycles shows as soon as a request fails, not an hour later.

#include <QDateTime>
#include <QIcon>
#include <QString>

namespace kamora {

enum class BotHealth { SignedOut, Failing, Working };

class HealthWatch {
  public:
    explicit HealthWatch(const QDateTime& start) : since_(start) {}

    // A failed request or action (see IsFailureMessage) makes it failing.
    void NoteMessage(const QDateTime& when, const QString& message);
    // A cycle without a failure since the one before makes it working.
    void NoteCycleFinished(const QDateTime& when);
    // A request that went through ends a failing state: the outage is over.
    void NoteAnswered(const QDateTime& when);
    // A sign-in that ended without a running bot.
    void NoteSignedOut(const QDateTime& when);

    BotHealth State() const { return state_; }
    QDateTime Since() const { return since_; }

    // The network's and the game server's "not reachable" lines and the
    // cycle's "Не удалось …" lines.
    static bool IsFailureMessage(const QString& message);

  private:
    void Enter(BotHealth state, const QDateTime& when);

    BotHealth state_ = BotHealth::SignedOut;
    QDateTime since_;
    bool failedSinceLastCycle_ = false;
};

// The tray icon for a state: the normal icon while working, with a red badge
// while failing, greyed while signed out.
QIcon HealthIcon(BotHealth state);

// One line for the tooltip: "Нет связи с серверами с 12:03:05" and the like;
// the date as well when it was not today.
QString HealthLine(BotHealth state, const QDateTime& since, const QDateTime& now);

}  // namespace kamora
