#include "store/folder_lock.h"

#include <QDir>

#include "common/process_os.h"

namespace kamora {

FolderLock::FolderLock(const QString& folder)
    : path_(QDir(folder).absoluteFilePath(FileName())), lock_(path_) {
    // A bot runs for weeks: only a dead owner makes a lock stale, never its
    // age. (Qt's default of 30 s is held off by a native lock where the file
    // system has one; this holds where it has none.)
    lock_.setStaleLockTime(0);
}

FolderLock::Outcome FolderLock::Acquire() {
    if (lock_.tryLock(0)) {
        return Outcome::Held;
    }
    return lock_.error() == QLockFile::LockFailedError ? Outcome::HeldByOther
                                                       : Outcome::Unavailable;
}

qint64 FolderLock::OtherPid() const {
    qint64 pid = 0;
    QString host;
    QString application;
    return lock_.getLockInfo(&pid, &host, &application) ? pid : 0;
}

qint64 FolderLock::RunningOwner() const {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock_.getLockInfo(&pid, &host, &application) || pid <= 0) {
        return 0;
    }
    if (!host.isEmpty() && host != LockFileHostName()) {
        return pid;
    }
    return ProcessRunning(pid) ? pid : 0;
}

}  // namespace kamora
