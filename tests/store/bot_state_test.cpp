// kamora-bot.state on disk: what a bot writes after a cycle is what "--status"
// reads back, whole, whatever was there before.
#include "store/bot_state.h"

#include <gtest/gtest.h>
#include <QDir>

#include "support/file_bytes.h"
#include "support/scoped_current_dir.h"

namespace kamora {
namespace {

using test::ReadBytes;
using test::WriteBytes;

class BotStateTest : public ::testing::Test {
  protected:
    test::ScopedCurrentDir dir_;
};

// Gives each field a value that differs from what a missing or damaged one reads as, so a field
// lost on the way shows up in the comparison. The login is partly Cyrillic to exercise the file's
// encoding.
BotState SomeState() {
    BotState state;
    state.login = QStringLiteral("вася@example.ru");
    state.portal = 1;
    state.lastCycle = QDateTime(QDate(2026, 3, 10), QTime(23, 50, 1));
    state.nextCycle = QDateTime(QDate(2026, 3, 11), QTime(0, 10, 2));
    state.pid = 4321;
    return state;
}

TEST_F(BotStateTest, WhatIsWrittenIsReadBackAndReplacesTheOldFileWhole) {
    EXPECT_FALSE(ReadBotState(dir_.Path()).has_value()) << "no file yet";

    BotState first = SomeState();
    ASSERT_TRUE(WriteBotState(dir_.Path(), first));
    // Comparing the optional with a state also fails when nothing could be read.
    EXPECT_EQ(ReadBotState(dir_.Path()), first);

    BotState second = first;
    second.login = QStringLiteral("x");
    second.nextCycle = {};  // none planned
    ASSERT_TRUE(WriteBotState(dir_.Path(), second));
    // The shorter login and the empty time would show remains of the first, longer file if it were
    // not replaced whole.
    EXPECT_EQ(ReadBotState(dir_.Path()), second);
    // Only the file itself: no temporary file of the rewrite is left behind.
    EXPECT_EQ(QDir(dir_.Path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{BotStateFileName()});
    EXPECT_TRUE(ReadBytes(BotStatePath(dir_.Path())).contains("nextCycle=\n"));
}

TEST_F(BotStateTest, ALoginWithALineBreakCannotForgeTheTimes) {
    BotState state = SomeState();
    // Written raw, the part after the break would stand in the file as a nextCycle entry of its
    // own.
    state.login = QStringLiteral("a\nnextCycle=2000-01-01T00:00:00");
    ASSERT_TRUE(WriteBotState(dir_.Path(), state));
    const std::optional<BotState> read = ReadBotState(dir_.Path());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->nextCycle, state.nextCycle);
    EXPECT_FALSE(read->login.contains(u'\n'));
}

TEST_F(BotStateTest, DamagedValuesAreLeftOutOthersKept) {
    // Damage stays within its own entry: the bad portal reads as -1, the bad time as an invalid
    // QDateTime and the empty pid as 0, while the line without "=" is passed over and the good
    // entries around them survive.
    WriteBytes(BotStatePath(dir_.Path()),
               "[state]\nlogin=vasya\nportal=x\nlastCycle=yesterday\n"
               "nextCycle=2026-03-11T00:10:02\npid=\ngarbage line\n");
    const std::optional<BotState> read = ReadBotState(dir_.Path());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->login, QStringLiteral("vasya"));
    EXPECT_EQ(read->portal, -1);
    EXPECT_FALSE(read->lastCycle.isValid());
    EXPECT_EQ(read->nextCycle, QDateTime(QDate(2026, 3, 11), QTime(0, 10, 2)));
    EXPECT_EQ(read->pid, 0);
}

TEST_F(BotStateTest, AFolderThatCannotTakeTheFileSaysSo) {
    // The parent folders do not exist either; the failure comes back as false, not as an
    // exception.
    EXPECT_FALSE(WriteBotState(dir_.FilePath(QStringLiteral("no/such/folder")), SomeState()));
}

}  // namespace
}  // namespace kamora
