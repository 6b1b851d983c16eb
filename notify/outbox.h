#pragma once
// The messages on their way to one chat. At most one message every few
// seconds: whatever comes meanwhile is merged into the next one. Telegram's
// 429 retry_after is waited out; an outage is waited out with growing pauses
// (said once in the log by the client); a message that has waited more than
// ten minutes is dropped, not sent late. Every wait is a timer of the clock;
// nothing here blocks.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "notify/bot_api_client.h"

namespace kamora {

class Clock;
class Timer;

class Outbox : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kGapMs = 3000;
    static constexpr qint64 kStaleMs = 10 * 60 * 1000;
    static constexpr int kLongestText = 4000;  // Telegram takes 4096 characters
    static constexpr qint64 kFirstBackoffMs = 15000;
    static constexpr qint64 kLongestBackoffMs = 5 * 60 * 1000;
    static constexpr int kSendTimeoutMs = 30000;

    using Log = std::function<void(const QString&)>;

    Outbox(BotApiClient& client, Clock& clock, qint64 chatId, Log log);
    ~Outbox() override;

    // Queues a message, stamped with the clock's time; sent as soon as the
    // pace allows, never from inside this call.
    void Post(const QString& text);

    struct Item {
        QString text;
        QDateTime at;  // when it was posted: its age counts from there
    };
    // Everything not yet taken by Telegram, the message on its way included
    // (its answer will not be heard here any more), oldest first: for the
    // outbox of a new setup. Nothing is left here.
    std::deque<Item> TakeWaiting();
    // What another outbox left: sent as if posted here at its own times, so
    // that what has waited too long is still dropped.
    void TakeOver(std::deque<Item> waiting);

    struct Stats {
        int sent = 0;     // messages Telegram took
        int posted = 0;   // texts given to Post
        int dropped = 0;  // texts that waited too long or were refused
        int limited = 0;  // 429 answers
    };
    const Stats& Figures() const { return stats_; }
    bool Idle() const { return pending_.empty() && !sending_; }
    bool Sending() const { return sending_; }

  private:
    void Queue();
    void Flush();
    void FlushLater(qint64 ms);
    void DropStale(const QDateTime& now);
    void Sent(const BotApiAnswer& answer);

    BotApiClient& client_;
    Clock& clock_;
    qint64 chatId_;
    Log log_;
    std::unique_ptr<Timer> timer_;
    std::deque<Item> pending_;
    std::deque<Item> onItsWay_;
    bool sending_ = false;
    bool flushQueued_ = false;
    QDateTime holdUntil_;
    qint64 backoffMs_ = kFirstBackoffMs;
    BotApiError lastRefusal_ = BotApiError::None;
    Stats stats_;
};

}  // namespace kamora
