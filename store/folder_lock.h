#pragma once
// One bot per working folder: two would drive the same account and write the
// same options.ini. The lock is a file in the folder holding the owner's pid;
// a lock that names no living bot (left by a process that no longer runs, or
// empty or garbled by a kill while it was being written) does not block the
// next start.

#include <QLockFile>
#include <QString>

namespace kamora {

class FolderLock {
  public:
    enum class Outcome {
        Held,         // this process owns the folder until it ends
        HeldByOther,  // another running bot owns it
        Unavailable,  // no file can be made there: the folder is not locked
    };
    enum class Problem {
        NoSpace,       // the disk is full
        NotPermitted,  // the folder refuses new files
        Other,
    };

    // `folder` relative to the current directory, like options.ini.
    explicit FolderLock(const QString& folder = QStringLiteral("."));

    Outcome Acquire();
    // Before an end that skips destructors (a stop from inside a wait).
    void Release() { lock_.unlock(); }
    // The owner's pid after HeldByOther (0 when the lock file does not say).
    qint64 OtherPid() const;
    // Why the lock could not be made, after Unavailable.
    Problem UnavailableProblem() const;
    // The same as the sentence that refuses the start.
    QString UnavailableText() const;
    // The pid of the bot that holds the folder now, read from the lock file
    // without taking it; 0 when none does (no lock file, or one left by a
    // process that has ended). A lock written on another machine (a shared
    // folder) cannot be checked and counts as held.
    qint64 RunningOwner() const;
    QString FilePath() const { return path_; }

    static QString FileName() { return QStringLiteral("kamora-bot.lock"); }

  private:
    bool TakeOverUnreadableLock();

    QString path_;
    QLockFile lock_;
};

}  // namespace kamora
