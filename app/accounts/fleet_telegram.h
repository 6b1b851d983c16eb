#pragma once
// Telegram for the accounts window: one setup for all of its accounts, kept
// in the accounts root (kamora-accounts.ini, group [Telegram], as a lone bot
// keeps its own in its options.ini). The bots that the supervisor starts
// tell no one themselves: the supervisor hands on their reports and its own
// word of an unexpected end, this sends them, each headed by its account,
// and is the one reader of the player's commands for the token.

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "notify/command_reader.h"
#include "notify/notifier.h"

namespace kamora {

class ActivityLog;
class Clock;
class PasswordVault;
class Settings;
class Supervisor;
struct AccountView;

// "<root>/kamora-accounts.ini".
QString AccountsSettingsPath(const QString& root);

// The heading of an account's messages: its login and folder name.
AccountName FleetAccount(const AccountView& view);

// /status, /cycle, /stop, /start for the accounts of one supervisor: with
// no argument for all of them, else for the one whose folder is named (case
// does not matter). A name is only ever looked up among the accounts.
class FleetCommands final : public CommandHandler {
  public:
    FleetCommands(Supervisor& supervisor, Clock& clock) : supervisor_(supervisor), clock_(clock) {}
    QString StatusText(const QString& argument) override;
    QString RunCycle(const QString& argument) override;
    QString StopPlaying(const QString& argument) override;
    QString StartPlaying(const QString& argument) override;

  private:
    // The accounts an argument names; empty, with `problem` said, when none.
    QStringList Chosen(const QString& argument, QString& problem) const;

    Supervisor& supervisor_;
    Clock& clock_;
};

class FleetTelegram : public QObject {
    Q_OBJECT
  public:
    FleetTelegram(Supervisor& supervisor, Clock& clock, PasswordVault& vault, QString root,
                  QString botApiUrl, QObject* parent = nullptr);
    ~FleetTelegram() override;

    // Reads the setup again (the dialog saved it): a new notifier, a new
    // reader of the commands; without a setup, none. The messages still
    // waiting go out with the new setup when it writes through the same
    // Telegram bot to the same chat; otherwise they were meant for someone
    // the setup no longer names, and are dropped, said once in the log.
    // Not while the window ends: the saved setup is read at its next start.
    void Reload();
    // Runs `then` once the messages waiting have gone out, or after
    // Notifier::kLastWordsMs of the clock at the most; from the event loop,
    // which goes on meanwhile. The window's end: nothing reloads after it.
    void WhenDelivered(std::function<void()> then);
    // The day's summary, a text for every account.
    QStringList SummaryTexts() const;

    Settings& TheSettings() { return *settings_; }
    const QString& BotApiUrl() const { return botApiUrl_; }
    // Null while Telegram is not set up.
    const Notifier* Current() const { return notifier_.get(); }

  private:
    void OnReport(const QString& name, const BotReport& report);
    void Log(const QString& line);

    Supervisor& supervisor_;
    Clock& clock_;
    PasswordVault& vault_;
    QString root_;
    QString botApiUrl_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<ActivityLog> log_;
    FleetCommands commands_;
    std::unique_ptr<Notifier> notifier_;
    bool ending_ = false;
    // What only the supervisor saw go wrong today, per account, for the
    // summary.
    QDate endsDay_;
    std::map<QString, QStringList> endsToday_;
};

}  // namespace kamora
