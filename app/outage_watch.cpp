/*
 * Keeps the first and latest failure of an outage: failures at 0, 1 and 3 minutes make the third
 * return true.
 */
#include "app/outage_watch.h"

#include "store/day_log.h"

namespace kamora {

bool OutageWatch::IsFailure(const QString& message) {
    return IsOutageMessage(message);
}

bool OutageWatch::Note(const QDateTime& when, const QString& message) {
    if (!IsFailure(message)) {
        since_ = {};
        last_ = {};
        reported_ = false;
        return false;
    }
    if (!since_.isValid() || last_.msecsTo(when) > kSameOutageMs) {
        since_ = when;
        reported_ = false;
    }
    // Set after the gap test above, which needs the previous failure's time.
    last_ = when;
    if (reported_ || since_.msecsTo(when) < kReportAfterMs) {
        return false;
    }
    reported_ = true;
    return true;
}

}  // namespace kamora
