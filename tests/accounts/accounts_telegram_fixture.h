#pragma once
// The accounts window with Telegram, against kamora-sim's Bot API: what the
// tests of its one setup read back from the messages the sim received and
// from the window's own log beside the accounts.

#include <QDirIterator>
#include <QFile>
#include <string>

#include "accounts_fixture.h"
#include "app/accounts/fleet_telegram.h"
#include "common/cp1251.h"
#include "notify/telegram_settings.h"
#include "sim/bot_api.h"

namespace kamora::test {

class AccountsTelegramTest : public AccountsWindowTest {
  protected:
    sim::BotApiWorld& Api() { return Sim().BotApi(); }
    QString Token() { return QString::fromStdString(Api().Options().token); }

    // The setup as the dialog saves it, read again by the window; chat 0
    // leaves Telegram unset.
    void SetUpTelegram(const QString& token, std::int64_t chat, bool outageBox = true) {
        TelegramSettings settings;
        settings.token = token;
        settings.chatId = chat;
        settings.events.outage = outageBox;
        WriteTelegramSettings(window_->Telegram().TheSettings(), *writer_, settings);
        window_->Telegram().Reload();
    }

    // A message of the player's chat, dated by the window's clock (which
    // runs ahead of the real one): an old one would not be carried out.
    void Say(std::int64_t chat, const std::string& text) {
        Api().AddUpdate(sim::BotUpdateIn{chat, chat, text, clock_.Now().toSecsSinceEpoch()});
    }
    // How many of the messages sent so far hold `part`.
    int Count(const std::string& part) {
        int n = 0;
        for (const sim::SentMessage& message : Api().Messages()) {
            for (std::size_t at = message.text.find(part); at != std::string::npos;
                 at = message.text.find(part, at + 1)) {
                ++n;
            }
        }
        return n;
    }
    std::string AllText() {
        std::string all;
        for (const sim::SentMessage& message : Api().Messages()) {
            all += message.text + "\n---\n";
        }
        return all;
    }
    bool Delivered(const std::string& part, int ms = 60000) {
        return WaitUntil([&] { return Count(part) > 0; }, ms);
    }
    // Once the notifier has nothing left to send.
    bool Quiet() {
        return WaitUntil([&] {
            const Notifier* notifier = window_->Telegram().Current();
            return notifier != nullptr && notifier->Out()->Idle();
        });
    }
    // How often `part` stands in the window's own log files (windows-1251,
    // as every log).
    int LogCount(const QString& part) const {
        int n = 0;
        QDirIterator logs(root_, {QStringLiteral("log*.txt")}, QDir::Files);
        while (logs.hasNext()) {
            QFile file(logs.next());
            if (file.open(QIODevice::ReadOnly)) {
                n += static_cast<int>(FromCp1251(file.readAll()).count(part));
            }
        }
        return n;
    }
};

}  // namespace kamora::test
