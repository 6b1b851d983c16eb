#pragma once
// "--events": the bot's reports as JSON lines on standard output, for a
// program that watches it (the accounts' supervisor). It observes the bot as
// every front end does: its signals, its log and the end of the process; the
// words are those of store/bot_events.h.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "store/bot_events.h"
#include "store/today_totals.h"

namespace kamora {

class Bot;
class Clock;

class EventChannel : public QObject {
    Q_OBJECT
  public:
    // `write` takes each line with its line break and sends it at once.
    EventChannel(Clock& clock, std::function<void(const QByteArray&)> write);

    // "start": before anything else.
    void Begin();
    // Reports what `bot` does from now on; `login` tells the login it signs
    // in with. Today's totals start from the day's log file.
    void Watch(Bot& bot, std::function<QString()> login);
    // "report": a moment the player may need to hear of, for the watcher to
    // tell (the bot itself then tells no one).
    void Report(const BotReport& report);
    // "exit", once: later calls change nothing.
    void End(int exitCode, const QString& message = {});

  private:
    void Send(BotEvent event);
    void NoteLogLine(const QDateTime& when, const QString& text);
    void NoteCycleEnd(Bot& bot);
    void SetFailing(bool failing, const QDateTime& when);
    void StartDay(const QDate& day);
    void SendToday(const QDateTime& when);
    void SendCitiesIfChanged(Bot& bot);

    Clock& clock_;
    std::function<void(const QByteArray&)> write_;
    bool ended_ = false;
    bool failing_ = false;
    bool failedSinceCycle_ = false;
    int energy_ = -1;
    QDate totalsDay_;
    TodayTotals today_;
    QString logFolder_;
    QStringList cities_;
};

}  // namespace kamora
