#include "store/folder_lock.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>

#include "folder_lock_fixture.h"
#include "lock_holder.h"
#include "support/scoped_current_dir.h"

namespace kamora {
namespace {

using test::LockHolder;

// The other bot of LockHolder: this program again, running only this case.
TEST(FolderLockHolder, HoldsUntilKilled) {
    if (!test::IsLockHolder()) {
        GTEST_SKIP() << "the other bot of the lock tests; runs only in the child they start";
    }
    test::HoldLockUntilKilled();
}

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

TEST_F(FolderLockTest, ALockLeftByAKilledBotDoesNotBlock) {
    LockHolder first;
    ASSERT_TRUE(first.Held());
    first.Kill();
    ASSERT_TRUE(QFile::exists(dir_.FilePath("kamora-bot.lock")));
    FolderLock next;
    EXPECT_EQ(next.Acquire(), FolderLock::Outcome::Held);
}

// A kill while the lock file was being written leaves it empty, or a crash
// leaves it garbled: it names no bot, and must not block every start.
TEST_F(FolderLockTest, ALockThatNamesNoLivingBotIsTakenOver) {
    for (const QByteArray& content :
         {QByteArray(), QByteArray("\n"), QByteArray("garbage\x01\xff\n"), QByteArray("0\n"),
          QByteArray("-7\nkamora-bot\n"), QByteArray("99999999999999999999\n")}) {
        {
            QFile file(dir_.FilePath("kamora-bot.lock"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        FolderLock lock;
        EXPECT_EQ(lock.Acquire(), FolderLock::Outcome::Held) << content.toStdString();
        EXPECT_EQ(lock.RunningOwner(), QCoreApplication::applicationPid());
        lock.Release();
    }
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

// Who runs in a folder, as "--status" asks it: read from the lock file,
// never taking it, so a bot can still start there at any moment.
TEST_F(FolderLockTest, RunningOwnerIsTheLiveHolderAndNeverTakesTheLock) {
    const FolderLock reader;
    EXPECT_EQ(reader.RunningOwner(), 0) << "no lock file";

    LockHolder holder;
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(reader.RunningOwner(), holder.Pid());
    EXPECT_EQ(reader.RunningOwner(), holder.Pid()) << "asking twice changes nothing";

    holder.Kill();
    ASSERT_TRUE(QFile::exists(FolderLock::FileName())) << "a killed holder leaves its file";
    EXPECT_EQ(reader.RunningOwner(), 0);
    FolderLock next;
    EXPECT_EQ(next.Acquire(), FolderLock::Outcome::Held);
}

}  // namespace
}  // namespace kamora
