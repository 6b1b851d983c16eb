/*
 * Sends queued texts to one chat, one request at a time. Post and TakeOver fill pending_ and queue
 * a Flush, which merges what fits, moves it to onItsWay_ and calls the client. Sent then settles
 * that batch and sets holdUntil_, and the timer brings Flush back when texts remain. Flush itself
 * checks for a request under way, stale items and the hold, so an early call does no harm to the
 * pace.
 */
#include "notify/outbox.h"

#include <QMetaObject>
#include <algorithm>

#include "common/clock.h"

namespace kamora {

Outbox::Outbox(BotApiClient& client, Clock& clock, qint64 chatId, Log log)
    : client_(client), clock_(clock), chatId_(chatId), log_(std::move(log)) {
    timer_ = clock_.MakeTimer();
    timer_->SetEnabled(false);
    connect(timer_.get(), &Timer::Tick, this, [this] {
        // Switched off before Flush, which may set the timer anew for a further wait; the other
        // order would cancel that wait.
        timer_->SetEnabled(false);
        Flush();
    });
}

Outbox::~Outbox() = default;

void Outbox::Post(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    ++stats_.posted;
    pending_.push_back(Item{text, clock_.Now()});
    Queue();
}

std::deque<Outbox::Item> Outbox::TakeWaiting() {
    // What is on its way comes first, being older. sending_ stays set, and an answer that still
    // arrives finds an empty batch in Sent, so nothing is queued here again.
    std::deque<Item> waiting = std::move(onItsWay_);
    waiting.insert(waiting.end(), pending_.begin(), pending_.end());
    onItsWay_.clear();
    pending_.clear();
    return waiting;
}

void Outbox::TakeOver(std::deque<Item> waiting) {
    if (waiting.empty()) {
        return;
    }
    stats_.posted += static_cast<int>(waiting.size());
    pending_.insert(pending_.begin(), waiting.begin(), waiting.end());
    Queue();
}

void Outbox::Queue() {
    // A posted event, not a wait: the caller (often a request of the game in
    // progress) goes on at once.
    if (!flushQueued_) {
        // Several posts in one turn of the event loop share a single Flush, which can then merge
        // them.
        flushQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                flushQueued_ = false;
                Flush();
            },
            Qt::QueuedConnection);
    }
}

void Outbox::FlushLater(qint64 ms) {
    timer_->SetEnabled(false);
    // The ceiling is 12 times 5 minutes, one hour. A longer hold is not cut short, since Flush
    // checks holdUntil_ again and waits for the rest.
    timer_->SetInterval(static_cast<int>(std::clamp<qint64>(ms, 1, kLongestBackoffMs * 12)));
    timer_->SetEnabled(true);
}

void Outbox::DropStale(const QDateTime& now) {
    const auto before = pending_.size();
    std::erase_if(pending_, [&](const Item& item) { return item.at.msecsTo(now) > kStaleMs; });
    const int dropped = static_cast<int>(before - pending_.size());
    if (dropped > 0) {
        stats_.dropped += dropped;
        log_(QStringLiteral("Telegram: %1 сообщ. не отправлены — ждали дольше 10 минут.")
                 .arg(dropped));
    }
}

void Outbox::Flush() {
    if (sending_) {
        return;
    }
    const QDateTime now = clock_.Now();
    DropStale(now);
    if (pending_.empty()) {
        return;
    }
    if (holdUntil_.isValid() && now < holdUntil_) {
        FlushLater(now.msecsTo(holdUntil_));
        return;
    }
    // Everything that waits goes as one message, as long as it fits.
    std::deque<Item> batch;
    QString text;
    while (!pending_.empty()) {
        // The cut to 4000 means the first text always fits, so the batch is never empty. Texts of
        // 2500 and 1499 characters make exactly 4000 with the line break; 2500 and 1500 would make
        // 4001, so the second waits.
        const QString& next = pending_.front().text.left(kLongestText);
        if (!text.isEmpty() && text.size() + 1 + next.size() > kLongestText) {
            break;
        }
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + next;
        batch.push_back(Item{next, pending_.front().at});
        pending_.pop_front();
    }
    sending_ = true;
    onItsWay_ = std::move(batch);
    client_.Call(QStringLiteral("sendMessage"),
                 QJsonObject{{"chat_id", static_cast<double>(chatId_)},
                             {"text", text},
                             {"disable_web_page_preview", true}},
                 kSendTimeoutMs, [this](const BotApiAnswer& answer) { Sent(answer); });
}

void Outbox::Sent(const BotApiAnswer& answer) {
    sending_ = false;
    std::deque<Item> batch = std::move(onItsWay_);
    onItsWay_.clear();
    const QDateTime now = clock_.Now();
    if (answer.Ok()) {
        ++stats_.sent;
        backoffMs_ = kFirstBackoffMs;
        lastRefusal_ = BotApiError::None;
        holdUntil_ = now.addMSecs(kGapMs);
    } else if (IsPassing(answer.error)) {
        // Back to the front, with their own times: what waits too long goes.
        pending_.insert(pending_.begin(), batch.begin(), batch.end());
        if (answer.error == BotApiError::TooManyRequests) {
            ++stats_.limited;
            holdUntil_ = now.addSecs(answer.retryAfterSeconds);
        } else {
            // Pauses run 15, 30, 60, 120, 240, then 300 s. If every call fails at once, a text is
            // tried at 0, 15, 45, 105, 225 and 465 s; at 765 s it is over ten minutes old and is
            // dropped.
            holdUntil_ = now.addMSecs(backoffMs_);
            backoffMs_ = std::min(backoffMs_ * 2, kLongestBackoffMs);
        }
    } else {
        // A setup the player has to mend: asking again cannot help. Said
        // once until something gets through again.
        stats_.dropped += static_cast<int>(batch.size());
        if (answer.error != lastRefusal_) {
            lastRefusal_ = answer.error;
            log_(QStringLiteral("Telegram: сообщение не отправлено — ") +
                 BotApiErrorText(answer.error) + u'.');
        }
        holdUntil_ = now.addMSecs(kGapMs);
    }
    if (!pending_.empty()) {
        FlushLater(std::max<qint64>(1, now.msecsTo(holdUntil_)));
    }
}

}  // namespace kamora
