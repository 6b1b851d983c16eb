// The program's files on a real full disk: a 64 KiB tmpfs filled to the last
// byte (tests/support/full_disk.h). Mounting needs root, and tmpfs is Linux's:
// elsewhere these tests skip, saying why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>

#include "common/clock.h"
#include "common/cp1251.h"
#include "store/activity_log.h"
#include "store/bot_state.h"
#include "store/folder_lock.h"
#include "store/settings.h"
#include "support/file_bytes.h"
#include "support/full_disk.h"

namespace kamora {
namespace {

using test::ReadBytes;
using test::WriteBytes;

const QByteArray kOptions =
    "[user]\r\nportal=1\r\nlogin=vasya\r\npass=enc1f:AAAA\r\n[Options]\r\nsCheckBox28=1\r\n"
    "sCheckBox6=1\r\nGiveFood=05.01.2011\r\n";

class FullDiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!disk_.Mounted()) {
            GTEST_SKIP() << disk_.Why();
        }
    }
    QString Options() const { return disk_.FilePath("options.ini"); }

    test::FullDisk disk_;
};

TEST_F(FullDiskTest, ARefusedSettingsWriteLeavesTheOldFileWholeAndSaysWhy) {
    WriteBytes(Options(), kOptions);
    for (const qint64 spare : {qint64{0}, qint64{8192}}) {
        disk_.Fill(spare);
        Settings settings(Options());
        try {
            // Larger than what is left, as a long password protected would be.
            settings.WriteString("user", "pass", QString(3 * 4096, u'p'));
            FAIL() << "written on a full disk, " << spare << " bytes spare";
        } catch (const SettingsWriteError& error) {
            EXPECT_EQ(error.Reason(), "нет места на диске");
        }
        EXPECT_EQ(ReadBytes(Options()), kOptions) << spare << " bytes spare";
        EXPECT_EQ(disk_.Files(), QStringList{"options.ini"}) << "a temporary file stayed";
        disk_.Free();
    }
}

// A running bot plays on: what it wrote stays in memory, is what it reads,
// and reaches the file with the next write once there is room.
TEST_F(FullDiskTest, AKeepingSettingsFileSaysItOnceAndWritesEverythingLater) {
    WriteBytes(Options(), kOptions);
    Settings settings(Options());
    QStringList reports;
    settings.KeepWritesThroughFailures([&](const QString& text) { reports.append(text); });
    disk_.Fill();

    settings.WriteDate("Options", "GiveFood", QDate(2011, 1, 6));
    settings.WriteBool("Options", "sCheckBox6", false);
    settings.WriteString("user", "pass", QString(3 * 4096, u'p'));
    EXPECT_EQ(ReadBytes(Options()), kOptions);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QDir::toNativeSeparators(Options())))
        << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains("нет места на диске")) << reports[0].toStdString();
    EXPECT_EQ(settings.ReadDate("Options", "GiveFood", {}), QDate(2011, 1, 6));
    EXPECT_FALSE(settings.ReadBool("Options", "sCheckBox6", true));
    EXPECT_EQ(settings.ReadString("user", "login", ""), "vasya");

    disk_.Free();
    settings.WriteInteger("Options", "sComboBox1", 2);
    const QByteArray written = ReadBytes(Options());
    for (const QByteArray& line :
         {QByteArray("GiveFood=06.01.2011"), QByteArray("sCheckBox6=0"), QByteArray("sComboBox1=2"),
          QByteArray("login=vasya"), "pass=" + QByteArray(3 * 4096, 'p')}) {
        EXPECT_TRUE(written.contains(line + "\r\n")) << line.left(40).toStdString();
    }

    disk_.Fill();
    settings.WriteInteger("Options", "sComboBox1", 3);
    EXPECT_EQ(reports.size(), 2) << "a new run of failures is said again";
}

TEST_F(FullDiskTest, TheStateFileStaysWhole) {
    BotState state;
    state.login = QStringLiteral("vasya");
    state.portal = 0;
    state.pid = 42;
    ASSERT_TRUE(WriteBotState(disk_.Path(), state));
    const QByteArray before = ReadBytes(BotStatePath(disk_.Path()));
    disk_.Fill();
    state.login = QString(3 * 4096, u'v');
    QString reason;
    EXPECT_FALSE(WriteBotState(disk_.Path(), state, &reason));
    EXPECT_EQ(reason, "нет места на диске");
    EXPECT_EQ(ReadBytes(BotStatePath(disk_.Path())), before);
    EXPECT_EQ(disk_.Files(), QStringList{BotStateFileName()});
}

// A line that finds room for its start only is cut off again: the file holds
// whole lines, and the failure is said once in the log list.
TEST_F(FullDiskTest, ALogLineIsWrittenWholeOrNotAtAll) {
    VirtualClock clock(QDateTime(QDate(2011, 1, 5), QTime(9, 5, 7)));
    ActivityLog log(clock, disk_.FilePath("log"));
    QStringList listLines;
    QObject::connect(&log, &ActivityLog::LineAdded,
                     [&](const QString& line) { listLines.append(line); });
    log.WriteLog("Собрали прибыль.");
    const QString dayFile = disk_.FilePath("log/log2011-01-05.txt");
    const QByteArray before = ReadBytes(dayFile);
    disk_.Fill();
    // The day's file has the rest of its page free: a long line overruns it.
    EXPECT_THROW(log.WriteLog(QString(3 * 4096, u'ж')), LogWriteError);
    EXPECT_THROW(log.WriteLog(QString(3 * 4096, u'ж')), LogWriteError);
    const QByteArray after = ReadBytes(dayFile);
    EXPECT_TRUE(after.startsWith(before));
    EXPECT_TRUE(after.endsWith("\r\n")) << "a half line was left";
    EXPECT_EQ(after.count('\n'), after.count("\r\n"));
    EXPECT_FALSE(after.contains(ToCp1251(QString(4096, u'ж')))) << "the long line was kept";
    const auto notices = listLines.filter("Не удалось записать журнал в файл");
    ASSERT_EQ(notices.size(), 1) << listLines.join('\n').toStdString();
    EXPECT_TRUE(notices[0].contains("нет места на диске"));
    EXPECT_TRUE(notices[0].contains(QDir::toNativeSeparators(dayFile)));
}

TEST_F(FullDiskTest, NoLockIsMadeAndNoneIsLeftBehind) {
    disk_.Fill();
    FolderLock lock(disk_.Path());
    EXPECT_EQ(lock.Acquire(), FolderLock::Outcome::Unavailable);
    EXPECT_EQ(lock.UnavailableProblem(), FolderLock::Problem::NoSpace);
    EXPECT_TRUE(lock.UnavailableText().contains("нет места на диске"));
    EXPECT_EQ(disk_.Files(), QStringList());
}

}  // namespace
}  // namespace kamora
