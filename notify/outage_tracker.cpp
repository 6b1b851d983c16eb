/*
 * Follows one outage at a time through two times: since_ is valid while it lasts, answeredAt_
 * while an answer waits out the settling time.
 */
#include "notify/outage_tracker.h"

namespace kamora {

// With a 10-minute threshold, failures at 12:00 and 12:10 give Down. An answer at 12:12 is undone
// by a failure at 12:14; one at 12:20 gives Back at 12:25, with 20 minutes as the length.
OutageTracker::Decision OutageTracker::Settle(const QDateTime& now) {
    Decision decision;
    if (!since_.isValid() || !answeredAt_.isValid() || answeredAt_.msecsTo(now) < kSettleMs) {
        return decision;
    }
    if (told_) {
        decision.say = Say::Back;
        decision.since = since_;
        decision.lastedMs = since_.msecsTo(answeredAt_);
    }
    since_ = {};
    answeredAt_ = {};
    told_ = false;
    return decision;
}

OutageTracker::Decision OutageTracker::Failed(const QDateTime& at, ServiceKind service) {
    Decision decision = Settle(at);
    if (decision.say != Say::Nothing) {
        // The old outage is over and a new one begins; the caller tells the
        // end now, the new one when it has lasted.
        since_ = at;
        return decision;
    }
    if (!since_.isValid()) {
        since_ = at;
    }
    answeredAt_ = {};
    if (!told_ && since_.msecsTo(at) >= reportAfterMs_) {
        told_ = true;
        decision.say = Say::Down;
        decision.since = since_;
        decision.lastedMs = since_.msecsTo(at);
        decision.service = service;
    }
    return decision;
}

OutageTracker::Decision OutageTracker::Answered(const QDateTime& at) {
    Decision decision = Settle(at);
    // Later answers leave the first one's time alone, or steady answers would keep pushing the end
    // back.
    if (since_.isValid() && !answeredAt_.isValid()) {
        answeredAt_ = at;
    }
    return decision;
}

}  // namespace kamora
