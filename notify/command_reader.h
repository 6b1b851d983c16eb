#pragma once
// The player's commands from Telegram (getUpdates, long polling). Only the
// configured chat is obeyed; another sender gets no answer and is logged
// once. Telegram lets one reader per token: a reader told 409 (another
// process started reading the same token's updates) says so once in the log
// and stops reading for good; its messages still go out.

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "notify/bot_api_client.h"

namespace kamora {

class Clock;
class Timer;

// What the commands do. The lone bot answers for itself; a supervisor of
// many accounts can answer for each or all (`argument`: the rest of the
// command's line, e.g. an account's name). Nothing here can read or change
// a password, the token or a proxy's credentials: no command asks for them.
class CommandHandler {
  public:
    virtual ~CommandHandler() = default;
    virtual QString StatusText(const QString& argument) = 0;    // /status
    virtual QString RunCycle(const QString& argument) = 0;      // /cycle
    virtual QString StopPlaying(const QString& argument) = 0;   // /stop
    virtual QString StartPlaying(const QString& argument) = 0;  // /start
};

enum class BotCommand { Status, Cycle, Stop, Start, Help, Unknown };
struct ParsedCommand {
    BotCommand command = BotCommand::Unknown;
    QString argument;
};
// "/status", "/cycle@kamora_bot vasya", ...; a text without "/" is Unknown.
ParsedCommand ParseCommand(const QString& text);
QString CommandHelpText();

class CommandReader : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPollSeconds = 50;
    static constexpr int kPollTimeoutMs = (kPollSeconds + 15) * 1000;
    // A command older than this (sent while no bot ran) is not carried out.
    static constexpr qint64 kStaleSeconds = 10 * 60;

    using Log = std::function<void(const QString&)>;
    using Reply = std::function<void(const QString&)>;

    CommandReader(BotApiClient& client, Clock& clock, qint64 chatId, CommandHandler& handler,
                  Reply reply, Log log);
    ~CommandReader() override;

    void Start();
    bool Reading() const { return reading_; }
    int CommandsRun() const { return commandsRun_; }

  private:
    void Poll();
    void Answered(const BotApiAnswer& answer);
    void Handle(const BotUpdate& update);
    void PollLater(qint64 ms);

    BotApiClient& client_;
    Clock& clock_;
    qint64 chatId_;
    CommandHandler& handler_;
    Reply reply_;
    Log log_;
    std::unique_ptr<Timer> timer_;
    qint64 offset_ = 0;
    bool reading_ = false;
    qint64 backoffMs_ = 15000;
    QSet<qint64> strangers_;
    int commandsRun_ = 0;
};

}  // namespace kamora
