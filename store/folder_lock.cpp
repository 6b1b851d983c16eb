#include "store/folder_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include "common/process_os.h"
#include "store/lock_file_os.h"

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
    if (lock_.error() != QLockFile::LockFailedError) {
        return Outcome::Unavailable;
    }
    // Qt takes over a lock whose owner has ended, but one that names no
    // owner at all it leaves in place for ever.
    if (TakeOverUnreadableLock() && lock_.tryLock(0)) {
        return Outcome::Held;
    }
    return lock_.error() == QLockFile::LockFailedError ? Outcome::HeldByOther
                                                       : Outcome::Unavailable;
}

bool FolderLock::TakeOverUnreadableLock() {
    const auto unreadable = [this] {
        qint64 pid = 0;
        QString host;
        QString application;
        return !lock_.getLockInfo(&pid, &host, &application) || pid <= 0;
    };
    return unreadable() && RemoveUnheldLockFile(path_, unreadable);
}

FolderLock::Problem FolderLock::UnavailableProblem() const {
    if (lock_.error() == QLockFile::PermissionError) {
        return Problem::NotPermitted;
    }
    // Qt says no more than that the file could not be made or written.
    const QStorageInfo volume(QFileInfo(path_).absolutePath());
    if (volume.isValid() && volume.bytesAvailable() <= 0) {
        return Problem::NoSpace;
    }
    return Problem::Other;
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

QString FolderLock::UnavailableText() const {
    QString reason;
    switch (UnavailableProblem()) {
        case Problem::NoSpace:
            reason = QStringLiteral("нет места на диске");
            break;
        case Problem::NotPermitted:
            reason = QStringLiteral("в папке нельзя создавать файлы");
            break;
        case Problem::Other:
            reason = QStringLiteral("файл не удаётся создать");
            break;
    }
    return QStringLiteral(
               "Не удалось создать файл блокировки %1: %2. Без него в этой папке мог "
               "бы запуститься второй бот с тем же аккаунтом, поэтому бот не "
               "запущен.")
        .arg(QDir::toNativeSeparators(path_), reason);
}

}  // namespace kamora
