#pragma once
// The single seam for time. Every clock read, every wait and every timer of the
// program goes through a Clock, so tests can run the program's own timing in virtual
// or scaled time while the program itself keeps real seconds.

#include <QDateTime>
#include <QObject>
#include <memory>
#include <vector>

namespace kamora {

// A periodic timer with the semantics of a window-message timer: it ticks every
// interval while enabled; setting a different interval restarts the countdown,
// setting the same interval leaves it untouched.
class Timer : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~Timer() override = default;
    virtual void SetInterval(int ms) = 0;
    virtual int Interval() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    // When the next tick is due (in the clock's own time); invalid when disabled.
    virtual QDateTime NextTickAt() const = 0;

  Q_SIGNALS:
    void Tick();
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Local date and time now.
    virtual QDateTime Now() const = 0;
    // Blocks the calling thread for ms without processing events (the 100 ms
    // sleep inside PumpWait).
    virtual void Sleep(int ms) = 0;
    // Converts a duration of this clock into real milliseconds (network
    // time-outs run in real time).
    virtual int RealMs(int ms) const = 0;
    // The other way: how long a real duration is on this clock, for a timer
    // that must end after that much real time (a network deadline). A
    // virtual clock counts it as its own time, so tests can pass over it.
    virtual int ClockMs(int realMs) const { return realMs; }
    virtual std::unique_ptr<Timer> MakeTimer() = 0;
    // How many of PumpWait's 100 ms steps share one pass over the pending
    // events: 1 (every step) unless a virtual clock is told otherwise.
    virtual int PumpStepsPerEventPass() const { return 1; }
};

// Real time: QDateTime::currentDateTime, QThread::msleep and QTimer.
class SystemClock final : public Clock {
  public:
    QDateTime Now() const override;
    void Sleep(int ms) override;
    int RealMs(int ms) const override { return ms; }
    std::unique_ptr<Timer> MakeTimer() override;
};

// Real time running `factor` times faster, starting at `start` (local time) or
// at the real time of construction. Used by the demo and end-to-end tests.
class ScaledClock final : public Clock {
  public:
    explicit ScaledClock(double factor, QDateTime start = {});
    QDateTime Now() const override;
    void Sleep(int ms) override;
    int RealMs(int ms) const override;
    int ClockMs(int realMs) const override;
    std::unique_ptr<Timer> MakeTimer() override;
    double Factor() const { return factor_; }

  private:
    double factor_;
    QDateTime start_;
    qint64 realStartMs_;
};

// Virtual time for tests: it moves only when Sleep or Advance is called, and
// then fires every timer that falls due on the way, in order of due time.
// Kept in milliseconds since the epoch: a pause of many small steps costs no
// local-time conversion until someone asks for the time.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(QDateTime start);
    ~VirtualClock() override;
    QDateTime Now() const override;
    void Sleep(int ms) override { Advance(ms); }
    int RealMs(int ms) const override { return ms; }
    std::unique_ptr<Timer> MakeTimer() override;

    void Advance(qint64 ms);
    void SetNow(const QDateTime& now);
    // Sum of all Sleep/Advance so far, in ms.
    qint64 ElapsedMs() const { return elapsedMs_; }
    // For a run in which nothing arrives from outside between two steps of
    // a pause (the whole-bot fuzz target: every answer is in memory, every
    // timer is virtual): the pending events are then passed over every
    // `steps` steps instead of at each, while the clock still moves in the
    // same 100 ms steps.
    void SetPumpStepsPerEventPass(int steps) { pumpStepsPerEventPass_ = steps; }
    int PumpStepsPerEventPass() const override { return pumpStepsPerEventPass_; }

  private:
    friend class VirtualTimer;
    // The moment `ms` in the kind of time (local, UTC, an offset or a zone)
    // the clock was set in.
    QDateTime At(qint64 ms) const;
    void MoveTo(qint64 ms);

    qint64 nowMs_ = 0;
    QDateTime kindOfTime_;   // gives every reading its kind of time
    mutable QDateTime now_;  // nowMs_ as a QDateTime, once asked for
    mutable bool nowStale_ = false;
    qint64 elapsedMs_ = 0;
    int pumpStepsPerEventPass_ = 1;
    std::vector<class VirtualTimer*> timers_;
};

}  // namespace kamora
