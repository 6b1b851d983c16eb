/*
 * Loads and stores the Telegram section of the settings, with the token passing through the
 * password vault both ways. Reading replaces unusable values with defaults or limits. It can also
 * write: a token that does not look protected is stored again in protected form.
 */
#include "notify/telegram_settings.h"

#include <algorithm>

#include "store/password_vault.h"
#include "store/settings.h"

namespace kamora {

namespace {

const QString kSection = QStringLiteral("Telegram");
const QString kToken = QStringLiteral("Token");
const QString kChat = QStringLiteral("ChatId");
const QString kSummaryTime = QStringLiteral("SummaryTime");
const QString kOutageMinutes = QStringLiteral("OutageMinutes");
const QString kTimeForm = QStringLiteral("HH:mm");

struct EventKey {
    const char* key;
    bool TelegramEvents::*flag;
};

// Reading and writing both loop over this table, so a new event needs one row here and its flag in
// TelegramEvents.
constexpr EventKey kEventKeys[] = {
    {"SignInFailed", &TelegramEvents::signIn},
    {"Outage", &TelegramEvents::outage},
    {"SessionExpired", &TelegramEvents::sessionExpired},
    {"NewVersion", &TelegramEvents::newVersion},
    {"BotEnded", &TelegramEvents::botEnded},
    {"Summary", &TelegramEvents::summary},
};

constexpr int kLongestOutageMinutes = 24 * 60;

}  // namespace

TelegramSettings ReadTelegramSettings(Settings& settings, PasswordVault& vault) {
    TelegramSettings values;
    const QString stored = settings.ReadString(kSection, kToken, {}).trimmed();
    values.token = vault.Unprotect(stored);
    if (!stored.isEmpty() && !PasswordVault::LooksProtected(stored)) {
        try {
            settings.WriteString(kSection, kToken, vault.Protect(values.token));
        } catch (const VaultError&) {
            // No key store: the file keeps what the player wrote; nothing
            // here ever writes the token in the clear.
        }
    }
    bool ok = false;
    const qint64 chat = settings.ReadString(kSection, kChat, {}).trimmed().toLongLong(&ok);
    // An empty or non-numeric id becomes 0, the value that WriteTelegramSettings stores as an
    // empty string.
    values.chatId = ok ? chat : 0;
    for (const EventKey& e : kEventKeys) {
        values.events.*e.flag =
            settings.ReadBool(kSection, QLatin1String(e.key), values.events.*e.flag);
    }
    const QTime time = QTime::fromString(
        settings.ReadString(kSection, kSummaryTime, values.summaryTime.toString(kTimeForm)),
        kTimeForm);
    // Text that is no time of day, such as 25:00, leaves the default in place.
    if (time.isValid()) {
        values.summaryTime = time;
    }
    // Kept between 1 and 1440 minutes: 0 becomes 1, and 5000 becomes 1440.
    values.outageMinutes =
        std::clamp(settings.ReadInteger(kSection, kOutageMinutes, values.outageMinutes), 1,
                   kLongestOutageMinutes);
    return values;
}

void WriteTelegramSettings(Settings& settings, PasswordVault& vault,
                           const TelegramSettings& values) {
    // Done before the first write, so that if the vault throws, no setting has been changed yet.
    const QString token = vault.Protect(values.token);
    settings.WriteString(kSection, kToken, token);
    settings.WriteString(kSection, kChat,
                         values.chatId != 0 ? QString::number(values.chatId) : QString());
    for (const EventKey& e : kEventKeys) {
        settings.WriteBool(kSection, QLatin1String(e.key), values.events.*e.flag);
    }
    settings.WriteString(kSection, kSummaryTime, values.summaryTime.toString(kTimeForm));
    settings.WriteInteger(kSection, kOutageMinutes, values.outageMinutes);
}

}  // namespace kamora
