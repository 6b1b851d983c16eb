#pragma once
// When the servers have been away long enough to tell the player, and when
// they are back. Only what the requests saw counts: an outage is "long" once
// a request still fails N minutes after the first failure. An answer ends it
// only when no failure follows within a settling time, so a connection that
// comes and goes makes one outage, told once, not one per flap.

#include <QDateTime>

#include "store/bot_report.h"

namespace kamora {

class OutageTracker {
  public:
    static constexpr qint64 kSettleMs = 5 * 60 * 1000;

    enum class Say { Nothing, Down, Back };
    struct Decision {
        Say say = Say::Nothing;
        QDateTime since;      // when the outage began
        qint64 lastedMs = 0;  // so far (Down) or in all (Back)
        ServiceKind service{};
    };

    explicit OutageTracker(qint64 reportAfterMs) : reportAfterMs_(reportAfterMs) {}

    Decision Failed(const QDateTime& at, ServiceKind service);
    Decision Answered(const QDateTime& at);
    // Ends a settled outage; called now and then and before each report.
    Decision Settle(const QDateTime& now);

    bool InOutage() const { return since_.isValid(); }

  private:
    qint64 reportAfterMs_;
    QDateTime since_;       // invalid: no outage
    QDateTime answeredAt_;  // valid: settling
    bool told_ = false;
};

}  // namespace kamora
