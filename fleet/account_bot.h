#pragma once
// One account's bot as a child process: kamora-bot-nox started in the
// account's folder with "--events", its event lines read as they come, its
// end told with its exit code. Stopping is polite (SIGTERM; on Windows the
// WM_CLOSE the bot takes as its stop), and only a bot that has not ended
// after a grace period is killed.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

#include "store/bot_events.h"

namespace kamora {

class ChildJob;
class Clock;
class Timer;

class AccountBot : public QObject {
    Q_OBJECT
  public:
    AccountBot(Clock& clock, ChildJob& job, int stopGraceMs);
    ~AccountBot() override;

    // False when the program could not be started.
    bool Start(const QString& program, const QStringList& arguments, const QString& folder);
    void Stop();
    // One word a line on the bot's standard input ("cycle").
    void Ask(const QByteArray& word);
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    bool StopAsked() const { return stopAsked_; }
    qint64 Pid() const { return pid_; }

  Q_SIGNALS:
    void EventArrived(const kamora::BotEvent& event);
    // `crashed`: killed or crashed, not ended by itself.
    void Ended(int exitCode, bool crashed);

  private:
    void ReadEvents();
    void OnFinished(int exitCode, QProcess::ExitStatus status);

    ChildJob& job_;
    int stopGraceMs_;
    QProcess process_;
    std::unique_ptr<Timer> graceTimer_;
    qint64 pid_ = 0;
    bool stopAsked_ = false;
};

}  // namespace kamora
