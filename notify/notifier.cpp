/*
 * Turns bot reports, outages and the daily summary into messages for one Telegram chat. OnReport
 * either posts a text or feeds the account's outage tracker, whose decision Decide puts into
 * words; the notifier's texts leave through Tell and the outbox. A timer settles outages and posts
 * the summary. Without configured settings the client, outbox and timer are never made, so their
 * use is guarded by Active or a null check.
 */
#include "notify/notifier.h"

#include "common/clock.h"

namespace kamora {

Notifier::Notifier(const TelegramSettings& settings, const QString& botApiUrl, Clock& clock,
                   Log log, QObject* parent)
    : QObject(parent), settings_(settings), clock_(clock), log_(std::move(log)) {
    if (!settings_.Configured()) {
        return;
    }
    // The outbox and the command reader refer to this client, which is declared ahead of them and
    // so is destroyed after them; keep that order.
    client_ = std::make_unique<BotApiClient>(botApiUrl, settings_.token, log_);
    outbox_ = std::make_unique<Outbox>(*client_, clock_, settings_.chatId, log_);
    housekeeping_ = clock_.MakeTimer();
    housekeeping_->SetInterval(kHousekeepingMs);
    housekeeping_->SetEnabled(true);
    connect(housekeeping_.get(), &Timer::Tick, this, &Notifier::Housekeeping);
    // A bot started after today's summary time says nothing until tomorrow's.
    const QDateTime now = clock_.Now();
    if (now.time() >= settings_.summaryTime) {
        summarySentOn_ = now.date();
    }
}

// Defaulted here, where Timer is a complete type: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
Notifier::~Notifier() = default;

void Notifier::Tell(const QString& text) {
    if (outbox_ && !text.isEmpty()) {
        outbox_->Post(text);
    }
}

OutageTracker& Notifier::TrackerOf(const AccountName& account) {
    Watched& watched = outages_[account.folder];
    if (!watched.tracker) {
        watched.tracker = std::make_unique<OutageTracker>(settings_.outageMinutes * 60000LL);
    }
    watched.account = account;
    return *watched.tracker;
}

void Notifier::Decide(const AccountName& account, const OutageTracker::Decision& decision) {
    // Checked only after the tracker has taken the event in, so its state stays right even with
    // outage messages switched off.
    if (!settings_.events.outage) {
        return;
    }
    if (decision.say == OutageTracker::Say::Down) {
        Tell(OutageText(account, decision.service, decision.since, decision.lastedMs));
    } else if (decision.say == OutageTracker::Say::Back) {
        Tell(OutageOverText(account, decision.lastedMs));
    }
}

void Notifier::OnReport(const AccountName& account, const BotReport& report) {
    if (!Active()) {
        return;
    }
    const TelegramEvents& on = settings_.events;
    switch (report.kind) {
        case BotReportKind::ServiceFailed:
            Decide(account, TrackerOf(account).Failed(report.at, report.service));
            return;
        case BotReportKind::ServiceAnswered:
            Decide(account, TrackerOf(account).Answered(report.at));
            return;
        case BotReportKind::SignInFailed:
        case BotReportKind::SignInNeedsPlayer:
            if (on.signIn) {
                Tell(ReportText(account, report));
            }
            return;
        case BotReportKind::SessionSignInFailed:
            if (on.sessionExpired) {
                Tell(ReportText(account, report));
            }
            return;
        case BotReportKind::VersionRequired:
            if (on.newVersion) {
                Tell(ReportText(account, report));
            }
            return;
        case BotReportKind::BotEnded:
        case BotReportKind::BotNotStarted:
            if (on.botEnded) {
                Tell(ReportText(account, report));
            }
            return;
    }
}

void Notifier::ReadCommands(CommandHandler& handler) {
    if (!Active() || reader_) {
        return;
    }
    // The handler is kept by reference, so it must outlive the reader. Replies go through Tell and
    // share the outbox's pace and merging.
    reader_ = std::make_unique<CommandReader>(
        *client_, clock_, settings_.chatId, handler, [this](const QString& text) { Tell(text); },
        log_);
    reader_->Start();
}

void Notifier::Housekeeping() {
    const QDateTime now = clock_.Now();
    // A bot that makes no more requests sends no more reports, so without this step the end of its
    // outage would go untold.
    for (auto& [folder, watched] : outages_) {
        Decide(watched.account, watched.tracker->Settle(now));
    }
    if (summarySentOn_ != now.date() && now.time() >= settings_.summaryTime) {
        // Set even when the summary is off or has no source, so each day is decided once, at the
        // first tick at or past the summary time.
        summarySentOn_ = now.date();
        if (settings_.events.summary && summary_) {
            for (const QString& part : summary_()) {
                Tell(part);
            }
        }
    }
}

std::deque<Outbox::Item> Notifier::TakeWaiting() {
    return outbox_ ? outbox_->TakeWaiting() : std::deque<Outbox::Item>();
}

void Notifier::TakeOver(std::deque<Outbox::Item> waiting) {
    if (outbox_) {
        outbox_->TakeOver(std::move(waiting));
    }
}

void Notifier::WhenDelivered(int longestMs, std::function<void()> then) {
    // With nothing to wait for, `then` runs inside this call, so the caller must be ready for
    // that.
    if (!outbox_ || outbox_->Idle()) {
        then();
        return;
    }
    constexpr int kLookMs = 100;
    deliveryWait_ = clock_.MakeTimer();
    deliveryWait_->SetInterval(kLookMs);
    // Shared because the lambda's captures are const, yet the count has to go down: 15000 ms
    // allows 150 looks at 100 ms each.
    auto left = std::make_shared<int>(longestMs);
    connect(deliveryWait_.get(), &Timer::Tick, this, [this, left, then = std::move(then)] {
        *left -= kLookMs;
        if (outbox_->Idle() || *left <= 0) {
            deliveryWait_->SetEnabled(false);
            then();
        }
    });
    deliveryWait_->SetEnabled(true);
}

void SendTestMessage(BotApiClient& client, qint64 chatId, const AccountName& account,
                     std::function<void(BotApiError)> done) {
    client.Call(QStringLiteral("sendMessage"),
                QJsonObject{{"chat_id", static_cast<double>(chatId)},
                            {"text", AccountHeading(account) +
                                         QStringLiteral(": проверка связи. Сюда бот напишет, "
                                                        "когда понадобится игрок.")}},
                Outbox::kSendTimeoutMs, [done](const BotApiAnswer& answer) { done(answer.error); });
}

}  // namespace kamora
