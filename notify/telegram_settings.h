#pragma once
// The [Telegram] group of a bot folder's options.ini: the bot's token (kept
// only in the protected form the saved password has), the chat to write to,
// a box per kind of event, the time of the daily summary and how long the
// servers may stay away before the player hears of it.

#include <QString>
#include <QTime>

namespace kamora {

class Settings;
class PasswordVault;

struct TelegramEvents {
    bool signIn = true;          // a sign-in failed or needs the player
    bool outage = true;          // servers unreachable for long, and back
    bool sessionExpired = true;  // Moi Mir's session, the new sign-in failed
    bool newVersion = true;      // the publisher asks for a newer version
    bool botEnded = true;        // a bot ended unexpectedly
    bool summary = false;        // the daily summary
    bool operator==(const TelegramEvents&) const = default;
};

struct TelegramSettings {
    QString token;  // in memory only; on disk in protected form
    qint64 chatId = 0;
    TelegramEvents events;
    QTime summaryTime = QTime(21, 0);
    int outageMinutes = 10;

    bool Configured() const { return !token.isEmpty() && chatId != 0; }
};

// The section's values with their defaults. A token a player wrote in the
// clear is used and at once rewritten protected (when the key store allows).
TelegramSettings ReadTelegramSettings(Settings& settings, PasswordVault& vault);
// Writes every key; the token protected before anything is written, so that
// a key store that fails leaves the file as it was.
void WriteTelegramSettings(Settings& settings, PasswordVault& vault,
                           const TelegramSettings& values);

}  // namespace kamora
