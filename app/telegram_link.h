#pragma once
// Telegram for one bot in one folder (the lone window and kamora-bot-nox):
// the [Telegram] group of this folder's options.ini, the notifier watching
// the bot's reports, and the commands a lone bot obeys. The accounts window
// will own one notifier for all its accounts instead.

#include <QString>
#include <memory>

#include "notify/command_reader.h"
#include "notify/notifier.h"
#include "notify/reporting_front_end.h"

namespace kamora {

class Bot;
class Clock;
class FrontEnd;
class PasswordVault;
struct ServiceConfig;

// The commands for a lone bot. /stop stops playing: no new cycle begins (one
// that runs ends as usual) and the program stays, listening, so that /start
// plays again; closing the program stays the player's or the system's.
class LoneBotCommands final : public CommandHandler {
  public:
    explicit LoneBotCommands(Bot& bot) : bot_(bot) {}
    QString StatusText(const QString& argument) override;
    QString RunCycle(const QString& argument) override;
    QString StopPlaying(const QString& argument) override;
    QString StartPlaying(const QString& argument) override;
    bool Paused() const { return paused_; }

  private:
    Bot& bot_;
    bool paused_ = false;
};

// This folder's account: the bot's login and the folder's name.
AccountName LoneAccount(const FrontEnd& frontEnd);

// Today's totals and failures of the bot in the current folder, as --status
// and the window count them from today's log.
QString LoneSummaryText(const AccountName& account, const QDateTime& now);

struct TelegramLink {
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<LoneBotCommands> commands;
    std::unique_ptr<ReportingFrontEnd> frontEnd;
};

// Reads [Telegram] and, when it is set up, puts a reporting front end between
// the bot and `inner` and starts reading commands. Unset, nothing changes.
TelegramLink LinkTelegram(Bot& bot, FrontEnd& inner, PasswordVault& vault,
                          const ServiceConfig& config);

}  // namespace kamora
