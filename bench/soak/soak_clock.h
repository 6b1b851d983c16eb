#pragma once
// Virtual time for the soak, shared with the sim's world: the world's clock
// (read on the sim's threads) follows the bot's virtual clock through an
// atomic, updated before any timer handler runs and after every sleep.

#include <QDateTime>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "common/clock.h"

namespace kamora::soak {

class SoakClock final : public Clock {
  public:
    explicit SoakClock(const QDateTime& start) : inner_(start), start_(start) {}

    QDateTime Now() const override { return inner_.Now(); }
    void Sleep(int ms) override { Advance(ms); }
    int RealMs(int ms) const override { return ms; }
    std::unique_ptr<Timer> MakeTimer() override {
        std::unique_ptr<Timer> timer = inner_.MakeTimer();
        // Connected first, so it runs before the bot's own handler of the tick.
        QObject::connect(timer.get(), &Timer::Tick, timer.get(), [this] { Publish(); });
        return timer;
    }

    void Advance(qint64 ms) {
        inner_.Advance(ms);
        Publish();
        if (onAdvance_) {
            onAdvance_();
        }
    }
    // Runs after every move of the time (for changes of the world that come
    // at a given moment, whatever the bot is doing then).
    void OnAdvance(std::function<void()> hook) { onAdvance_ = std::move(hook); }
    // Virtual milliseconds since the start, for the world on any thread.
    std::int64_t WorldMs() const { return worldMs_.load(); }
    const QDateTime& Start() const { return start_; }

  private:
    void Publish() { worldMs_ = start_.msecsTo(inner_.Now()); }

    VirtualClock inner_;
    QDateTime start_;
    std::atomic<std::int64_t> worldMs_{0};
    std::function<void()> onAdvance_;
};

}  // namespace kamora::soak
