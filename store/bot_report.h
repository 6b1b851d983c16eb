#pragma once
// What the bot tells its front end about moments a player may need to hear
// of even when nobody looks at the window: typed, so that an observer (the
// Telegram notifier) never has to read the Russian log lines.

#include <QDateTime>
#include <QString>

namespace kamora {

enum class BotReportKind {
    // The sign-in failed: launch parameters not found, the wrong password,
    // no internet, a refused redirect. `detail` is the bot's own message.
    SignInFailed,
    // A sign-in cannot even begin without the player (no login or password).
    SignInNeedsPlayer,
    // A request found no server (`detail`: which service); said at every
    // failed attempt while an outage lasts.
    ServiceFailed,
    // The first answer after one or more ServiceFailed.
    ServiceAnswered,
    // Moi Mir's session expired and signing in again in the background failed.
    SessionSignInFailed,
    // The publisher asks for a newer version (`detail`: the version it names);
    // the bot does not start.
    VersionRequired,
    // A process that runs the bot saw it end unexpectedly (`detail`: how, and
    // whether it was started again). The bot itself never says this.
    BotEnded,
    // A process that runs the bot could not start its program at all
    // (missing, not executable): `detail` says which. Not started again.
    BotNotStarted,
};

// Which outside service a ServiceFailed report is about.
enum class ServiceKind { GameServer, SocialNetwork, Internet };

struct BotReport {
    BotReportKind kind = BotReportKind::ServiceFailed;
    QDateTime at;  // the bot's clock
    QString detail;
    ServiceKind service = ServiceKind::GameServer;  // ServiceFailed only
};

}  // namespace kamora
