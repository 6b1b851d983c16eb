#include "store/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDateTime>
#include <QFile>

#include "support/scoped_current_dir.h"

namespace kamora {
namespace {

// A child process that takes the folder's lock and then waits to be killed.
class LockHolder {
  public:
    LockHolder() {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            FolderLock lock;
            const char held = lock.Acquire() == FolderLock::Outcome::Held ? 'y' : 'n';
            [[maybe_unused]] const auto written = write(fds[1], &held, 1);
            for (;;) {
                pause();
            }
        }
        close(fds[1]);
        char held = 0;
        EXPECT_EQ(read(fds[0], &held, 1), 1);
        close(fds[0]);
        held_ = held == 'y';
    }
    ~LockHolder() { Kill(SIGKILL); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Held() const { return held_; }
    pid_t Pid() const { return pid_; }
    void Kill(int signal) {
        if (pid_ > 0) {
            kill(pid_, signal);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

  private:
    pid_t pid_ = 0;
    bool held_ = false;
};

class FolderLockTest : public ::testing::Test {
  protected:
    test::ScopedCurrentDir dir_;
};

TEST_F(FolderLockTest, ASecondBotInTheFolderIsToldWhoHoldsIt) {
    LockHolder first;
    ASSERT_TRUE(first.Held());
    FolderLock second;
    EXPECT_EQ(second.Acquire(), FolderLock::Outcome::HeldByOther);
    EXPECT_EQ(second.OtherPid(), first.Pid());
    EXPECT_EQ(second.FilePath(), dir_.FilePath("kamora-bot.lock"));

    // Another folder is free.
    test::ScopedCurrentDir other;
    FolderLock elsewhere;
    EXPECT_EQ(elsewhere.Acquire(), FolderLock::Outcome::Held);
}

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

TEST_F(FolderLockTest, ALockLeftByAKilledBotDoesNotBlock) {
    LockHolder first;
    ASSERT_TRUE(first.Held());
    first.Kill(SIGKILL);
    ASSERT_TRUE(QFile::exists(dir_.FilePath("kamora-bot.lock")));
    FolderLock next;
    EXPECT_EQ(next.Acquire(), FolderLock::Outcome::Held);
}

TEST_F(FolderLockTest, ReleasedWhenItsOwnerEnds) {
    {
        FolderLock first;
        ASSERT_EQ(first.Acquire(), FolderLock::Outcome::Held);
    }
    EXPECT_FALSE(QFile::exists(dir_.FilePath("kamora-bot.lock")));
    FolderLock second;
    EXPECT_EQ(second.Acquire(), FolderLock::Outcome::Held);
    second.Release();
    EXPECT_FALSE(QFile::exists(dir_.FilePath("kamora-bot.lock")));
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
        _exit(lock.Acquire() == FolderLock::Outcome::Unavailable ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(folder.constData(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another outcome, 3: cannot drop root";
}

// Who runs in a folder, as "--status" asks it: read from the lock file,
// never taking it, so a bot can still start there at any moment.
TEST_F(FolderLockTest, RunningOwnerIsTheLiveHolderAndNeverTakesTheLock) {
    const FolderLock reader;
    EXPECT_EQ(reader.RunningOwner(), 0) << "no lock file";

    LockHolder holder;
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(reader.RunningOwner(), holder.Pid());
    EXPECT_EQ(reader.RunningOwner(), holder.Pid()) << "asking twice changes nothing";

    holder.Kill(SIGKILL);
    ASSERT_TRUE(QFile::exists(FolderLock::FileName())) << "a killed holder leaves its file";
    EXPECT_EQ(reader.RunningOwner(), 0);
    FolderLock next;
    EXPECT_EQ(next.Acquire(), FolderLock::Outcome::Held);
}

}  // namespace
}  // namespace kamora
