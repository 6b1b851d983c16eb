#pragma once
// Another bot in the same folder, as far as the folder lock goes: this very
// test program started again in the current folder, where it takes the lock
// and holds it until it is killed outright (as a crash or a power cut ends a
// bot, leaving its lock file behind).

#include <QProcess>

namespace kamora::test {

class LockHolder {
  public:
    LockHolder();
    ~LockHolder() { Kill(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Held() const { return held_; }
    qint64 Pid() const { return pid_; }
    void Kill();

  private:
    QProcess process_;
    qint64 pid_ = 0;
    bool held_ = false;
};

// In the child: whether this process was started as a holder.
bool IsLockHolder();
// In the child: takes the current folder's lock, tells the parent whether it
// got it, and waits to be killed.
[[noreturn]] void HoldLockUntilKilled();

}  // namespace kamora::test
