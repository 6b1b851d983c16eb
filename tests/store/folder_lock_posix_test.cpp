// The lock against what POSIX allows and Windows does not. There the owner
// holds its lock file open for reading only (no one may write the file, so
// its time cannot be set back, nor can it be deleted while the owner lives),
// and a read-only folder means POSIX file modes, seen by an unprivileged user
// that a fork()ed child becomes with setuid(). So these are not built for
// Windows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDateTime>
#include <QFile>

#include "folder_lock_fixture.h"
#include "lock_holder.h"
#include "store/folder_lock.h"

namespace kamora {
namespace {

using test::LockHolder;

TEST_F(FolderLockTest, AnOldLockOfARunningBotStillHolds) {
    LockHolder first;
    ASSERT_TRUE(first.Held());
    // A bot runs for weeks: the age of its lock says nothing.
    QFile file(dir_.FilePath("kamora-bot.lock"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                 QFileDevice::FileModificationTime));
    file.close();
    FolderLock second;
    EXPECT_EQ(second.Acquire(), FolderLock::Outcome::HeldByOther);
}

// A living bot holds its lock file open (and flock()ed) from the moment it
// has made it: even with its content gone, as while it is still being
// written, the lock is its own.
TEST_F(FolderLockTest, AnEmptiedLockOfARunningBotStillHolds) {
    LockHolder first;
    ASSERT_TRUE(first.Held());
    ASSERT_EQ(truncate(QFile::encodeName(dir_.FilePath("kamora-bot.lock")).constData(), 0), 0);
    FolderLock second;
    EXPECT_EQ(second.Acquire(), FolderLock::Outcome::HeldByOther);
    EXPECT_TRUE(QFile::exists(dir_.FilePath("kamora-bot.lock")));
}

TEST_F(FolderLockTest, AFolderWhereNoFileCanBeMadeIsUnavailableNotTaken) {
    const QByteArray folder = QFile::encodeName(dir_.Path());
    ASSERT_EQ(chmod(folder.constData(), 0555), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(3);
        }
        FolderLock lock;
        _exit(lock.Acquire() == FolderLock::Outcome::Unavailable &&
                      lock.UnavailableProblem() == FolderLock::Problem::NotPermitted
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(folder.constData(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another outcome, 3: cannot drop root";
}

}  // namespace
}  // namespace kamora
