#include "common/clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kamora {

namespace {

// Windows-timer semantics on top of QTimer. `scale` divides every interval.
class QtBackedTimer final : public Timer {
  public:
    QtBackedTimer(const Clock& clock, double scale) : clock_(clock), scale_(scale) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // Stamped before Tick goes out, so a handler that asks NextTickAt gets the coming
            // tick, not the current one.
            lastStart_ = clock_.Now();
            Q_EMIT Tick();
        });
    }
    void SetInterval(int ms) override {
        if (ms == interval_) {
            return;
        }
        interval_ = ms;
        if (timer_.isActive()) {
            Restart();
        }
    }
    int Interval() const override { return interval_; }
    void SetEnabled(bool enabled) override {
        if (enabled == timer_.isActive()) {
            return;
        }
        if (enabled) {
            Restart();
        } else {
            timer_.stop();
        }
    }
    bool IsEnabled() const override { return timer_.isActive(); }
    QDateTime NextTickAt() const override {
        return timer_.isActive() ? lastStart_.addMSecs(interval_) : QDateTime();
    }

  private:
    void Restart() {
        // At scale 60 an interval of 1000 gives 16.67, so the QTimer runs at 17 ms. The floor of 1
        // matters because a QTimer of 0 fires on every pass of the event loop.
        timer_.start(std::max(1, static_cast<int>(std::lround(interval_ / scale_))));
        lastStart_ = clock_.Now();
    }
    // Held by reference, so the clock must outlive this timer.
    const Clock& clock_;
    double scale_;
    QTimer timer_;
    int interval_ = 1000;
    QDateTime lastStart_;
};

}  // namespace

QDateTime SystemClock::Now() const {
    return QDateTime::currentDateTime();
}
void SystemClock::Sleep(int ms) {
    if (ms > 0) {
        QThread::msleep(static_cast<unsigned long>(ms));
    }
}
std::unique_ptr<Timer> SystemClock::MakeTimer() {
    return std::make_unique<QtBackedTimer>(*this, 1.0);
}

// A factor of zero or less becomes 1.0, since sleeps and intervals are divided by it.
ScaledClock::ScaledClock(double factor, QDateTime start)
    : factor_(factor > 0 ? factor : 1.0),
      start_(start.isValid() ? start : QDateTime::currentDateTime()),
      realStartMs_(QDateTime::currentMSecsSinceEpoch()) {}

QDateTime ScaledClock::Now() const {
    const qint64 realElapsed = QDateTime::currentMSecsSinceEpoch() - realStartMs_;
    return start_.addMSecs(static_cast<qint64>(std::llround(realElapsed * factor_)));
}
void ScaledClock::Sleep(int ms) {
    const int real = RealMs(ms);
    if (real > 0) {
        QThread::msleep(static_cast<unsigned long>(real));
    }
}
int ScaledClock::RealMs(int ms) const {
    return static_cast<int>(std::lround(ms / factor_));
}
int ScaledClock::ClockMs(int realMs) const {
    const double ms = std::round(realMs * factor_);
    return ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : static_cast<int>(ms);
}
std::unique_ptr<Timer> ScaledClock::MakeTimer() {
    return std::make_unique<QtBackedTimer>(*this, factor_);
}

class VirtualTimer final : public Timer {
  public:
    explicit VirtualTimer(VirtualClock& clock) : clock_(&clock) { clock.timers_.push_back(this); }
    ~VirtualTimer() override {
        if (clock_ != nullptr) {
            auto& t = clock_->timers_;
            t.erase(std::remove(t.begin(), t.end(), this), t.end());
        }
    }
    void SetInterval(int ms) override {
        if (ms == interval_) {
            return;
        }
        interval_ = ms;
        if (enabled_) {
            dueMs_ = clock_->nowMs_ + std::max(1, interval_);
        }
    }
    int Interval() const override { return interval_; }
    void SetEnabled(bool enabled) override {
        if (enabled == enabled_) {
            return;
        }
        enabled_ = enabled;
        if (enabled_) {
            dueMs_ = clock_->nowMs_ + std::max(1, interval_);
        }
    }
    bool IsEnabled() const override { return enabled_; }
    QDateTime NextTickAt() const override {
        if (!enabled_) {
            return {};
        }
        return clock_ != nullptr ? clock_->At(dueMs_) : detachedDue_;
    }
    qint64 DueMs() const { return dueMs_; }

    // Runs while the clock is being destroyed: the due moment is saved for NextTickAt, and the
    // null pointer keeps the destructor away from the dead clock's list.
    void Detach() {
        detachedDue_ = clock_->At(dueMs_);
        clock_ = nullptr;
    }
    void Fire() {
        // Moved on before Tick, so a handler that sleeps and re-enters Advance does not find this
        // same tick due again. Counting from the old due time, not from now, means ticks missed
        // during a long handler are made up.
        dueMs_ += std::max(1, interval_);
        Q_EMIT Tick();
    }

  private:
    VirtualClock* clock_;
    int interval_ = 1000;
    bool enabled_ = false;
    qint64 dueMs_ = 0;
    QDateTime detachedDue_;
};

VirtualClock::VirtualClock(QDateTime start)
    : nowMs_(start.toMSecsSinceEpoch()), kindOfTime_(start), now_(std::move(start)) {}
VirtualClock::~VirtualClock() {
    for (auto* t : timers_) {
        t->Detach();
    }
}

QDateTime VirtualClock::At(qint64 ms) const {
    if (kindOfTime_.timeSpec() == Qt::TimeZone) {
        return QDateTime::fromMSecsSinceEpoch(ms, kindOfTime_.timeZone());
    }
    return QDateTime::fromMSecsSinceEpoch(ms, kindOfTime_.timeSpec(), kindOfTime_.offsetFromUtc());
}

QDateTime VirtualClock::Now() const {
    if (nowStale_) {
        now_ = At(nowMs_);
        nowStale_ = false;
    }
    return now_;
}

// Fires no timer and leaves due times and ElapsedMs alone; after a jump forward, the next Advance
// fires the ticks that were passed over.
void VirtualClock::SetNow(const QDateTime& now) {
    nowMs_ = now.toMSecsSinceEpoch();
    kindOfTime_ = now;
    now_ = now;
    nowStale_ = false;
}

void VirtualClock::MoveTo(qint64 ms) {
    if (ms != nowMs_) {
        nowMs_ = ms;
        nowStale_ = true;
    }
}

std::unique_ptr<Timer> VirtualClock::MakeTimer() {
    return std::make_unique<VirtualTimer>(*this);
}

void VirtualClock::Advance(qint64 ms) {
    if (ms <= 0) {
        return;
    }
    const qint64 target = nowMs_ + ms;
    // A handler's own sleep is added as well, so the sum can exceed the distance the clock moved.
    elapsedMs_ += ms;
    // Fire due timers one at a time, earliest first; a tick handler may itself
    // sleep (and so advance the clock further), exactly as a window message
    // handler may pump messages.
    for (;;) {
        // Searched afresh after each tick because a handler may create, destroy or reset timers.
        // On equal due times the timer created first wins.
        VirtualTimer* next = nullptr;
        for (auto* t : timers_) {
            if (t->IsEnabled() && t->DueMs() <= target &&
                (next == nullptr || t->DueMs() < next->DueMs())) {
                next = t;
            }
        }
        if (next == nullptr) {
            break;
        }
        if (next->DueMs() > nowMs_) {
            MoveTo(next->DueMs());
        }
        next->Fire();
    }
    // If a tick at 900 sleeps 300 while the target is 1000, the clock already stands at 1200 and
    // must not go back.
    if (target > nowMs_) {
        MoveTo(target);
    }
}

}  // namespace kamora
