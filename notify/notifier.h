#pragma once
// Tells the player on Telegram when a bot needs them, and takes their
// commands. An observer of the bots' reports (BotReport), for one account or
// many: each report comes with the account it is about, so one setup (token,
// chat, boxes) can serve every account of a supervisor as well as a lone bot.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "notify/bot_api_client.h"
#include "notify/command_reader.h"
#include "notify/notice_text.h"
#include "notify/outage_tracker.h"
#include "notify/outbox.h"
#include "notify/telegram_settings.h"
#include "store/bot_report.h"

namespace kamora {

class Clock;
class Timer;

class Notifier : public QObject {
    Q_OBJECT
  public:
    static constexpr int kHousekeepingMs = 30000;
    // How long an ending program waits for its last messages.
    static constexpr int kLastWordsMs = 15000;

    using Log = std::function<void(const QString&)>;
    // The daily summary: a text per account, today's totals and failures;
    // posted one by one, so that the outbox merges them while they fit one
    // message and splits the rest.
    using Summary = std::function<QStringList()>;

    // Settings that are not Configured() make a notifier that sends nothing.
    Notifier(const TelegramSettings& settings, const QString& botApiUrl, Clock& clock, Log log,
             QObject* parent = nullptr);
    ~Notifier() override;

    bool Active() const { return client_ != nullptr; }

    void OnReport(const AccountName& account, const BotReport& report);
    // Starts reading commands (only one process per token can).
    void ReadCommands(CommandHandler& handler);
    void SetSummary(Summary summary) { summary_ = std::move(summary); }

    // Runs `then` once every message waiting has gone out (or was given up),
    // or after `longestMs` of the clock: a program that ends because the bot
    // cannot start still tells the player why.
    void WhenDelivered(int longestMs, std::function<void()> then);

    // The same Telegram bot writing to the same chat: what waits in this
    // notifier's outbox may go out through one made for `other`.
    bool SameRecipient(const TelegramSettings& other) const {
        return settings_.token == other.token && settings_.chatId == other.chatId;
    }
    // The outbox's waiting messages, handed from one setup to the next.
    std::deque<Outbox::Item> TakeWaiting();
    void TakeOver(std::deque<Outbox::Item> waiting);

    const Outbox* Out() const { return outbox_.get(); }
    const CommandReader* Commands() const { return reader_.get(); }

  private:
    void Housekeeping();
    void Tell(const QString& text);
    void Decide(const AccountName& account, const OutageTracker::Decision& decision);
    OutageTracker& TrackerOf(const AccountName& account);

    TelegramSettings settings_;
    Clock& clock_;
    Log log_;
    std::unique_ptr<BotApiClient> client_;
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<CommandReader> reader_;
    std::unique_ptr<Timer> housekeeping_;
    Summary summary_;
    std::unique_ptr<Timer> deliveryWait_;
    QDate summarySentOn_;
    struct Watched {
        AccountName account;
        std::unique_ptr<OutageTracker> tracker;
    };
    std::map<QString, Watched> outages_;  // by folder
};

// Sends one test message at once (no pace, no merging) and tells what came
// of it: BotApiError::None when Telegram took it.
void SendTestMessage(BotApiClient& client, qint64 chatId, const AccountName& account,
                     std::function<void(BotApiError)> done);

}  // namespace kamora
