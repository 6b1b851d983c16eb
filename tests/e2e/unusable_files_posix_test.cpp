// The headless bot against files it cannot use: a full disk (a 64 KiB tmpfs,
// tests/support/full_disk.h, which needs root), a settings file that is none,
// a key of the saved password that others could have put there (file modes
// and owners, seen as POSIX has them). So these are not built for Windows.
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <optional>

#include "common/cp1251.h"
#include "headless_fixture.h"
#include "store/bot_events.h"
#include "support/file_bytes.h"
#include "support/full_disk.h"

namespace kamora {
namespace {

using sim::Service;
using test::ReadBytes;
using test::WriteBytes;

class HeadlessFiles : public Headless {
  protected:
    QByteArray Options() const {
        const sim::Account& account = VkAccount();
        return ToCp1251(QStringLiteral("[user]\r\nportal=0\r\nlogin=%1\r\npass=%2\r\n")
                            .arg(QString::fromStdString(account.login),
                                 QString::fromStdString(account.password)));
    }
    // As Start(), in `folder` instead of the test's own; `timeScale` 600
    // makes a cycle an hour apart come every six seconds.
    void StartInFolder(const QString& folder, const QString& timeScale = QStringLiteral("20"),
                       const QStringList& more = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.FilePath(QStringLiteral("data")));
        bot_.setProcessEnvironment(environment);
        bot_.setWorkingDirectory(folder);
        bot_.start(BotProgram(),
                   QStringList{QStringLiteral("--headless"), QStringLiteral("--config"), ini_,
                               QStringLiteral("--time-scale"), timeScale} +
                       more);
        ASSERT_TRUE(bot_.waitForStarted());
    }
    QString Err() { return err_ += QString::fromUtf8(bot_.readAllStandardError()); }
    QString err_;
};

// A second start could not be kept out of a folder without a lock: the bot
// does not start there, as in a read-only folder.
TEST_F(HeadlessFiles, NoStartOnAFullDisk) {
    test::FullDisk disk;
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    WriteBytes(disk.FilePath("options.ini"), Options());
    disk.Fill();
    StartInFolder(disk.Path());
    EXPECT_EQ(WaitForExit(), 1);
    const QString err = Err();
    EXPECT_TRUE(err.contains(QStringLiteral("Не удалось создать файл блокировки ") +
                             disk.FilePath("kamora-bot.lock") +
                             QStringLiteral(": нет места на диске")))
        << err.toStdString();
    EXPECT_EQ(ReadBytes(disk.FilePath("options.ini")), Options());
    EXPECT_EQ(disk.Files(), QStringList{"options.ini"});
    EXPECT_TRUE(Sim().Requests(Service::VkLogin).empty());
}

// Under the accounts window (--events) the bot's last event carries its own
// words, which the window shows beside the account: an exit code alone says
// nothing of a full disk or of a file that is no settings file.
TEST_F(HeadlessFiles, UnderTheAccountsWindowARefusalSaysWhyInItsLastEvent) {
    test::FullDisk disk;
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const struct {
        const char* what;
        QByteArray options;
        bool fill;
        QString says;
    } cases[] = {
        {"no lock on a full disk", Options(), true,
         QStringLiteral("Не удалось создать файл блокировки ") + disk.FilePath("kamora-bot.lock") +
             QStringLiteral(": нет места на диске")},
        {"options.ini in UTF-16", QByteArray("\xff\xfe[\0u\0", 6), false,
         QStringLiteral("Файл ") + disk.FilePath("options.ini") +
             QStringLiteral(" не является файлом настроек")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(disk.FilePath("options.ini"), c.options);
        if (c.fill) {
            disk.Fill();
        }
        StartInFolder(disk.Path(), QStringLiteral("20"), {QStringLiteral("--events")});
        EXPECT_EQ(WaitForExit(), 1);
        std::optional<BotEvent> last;
        for (const QByteArray& line : bot_.readAllStandardOutput().split('\n')) {
            if (std::optional<BotEvent> event = ParseEventLine(line.trimmed())) {
                last = event;
            }
        }
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->kind, BotEventKind::Exit);
        EXPECT_EQ(last->exitCode, 1);
        EXPECT_TRUE(last->text.contains(c.says)) << last->text.toStdString();
        if (c.fill) {
            disk.Free();
        }
    }
}

// The disk fills while the bot plays: each file's failure is said once, the
// files stay whole, the bot plays on, and writes them again once there is
// room.
TEST_F(HeadlessFiles, AFullDiskWhilePlayingIsSaidOnceAndTheBotPlaysOn) {
    test::FullDisk disk;
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    WriteBytes(disk.FilePath("options.ini"), Options());
    StartInFolder(disk.Path(), QStringLiteral("600"));
    ASSERT_TRUE(WaitForOutput(QStringLiteral("Следующий цикл: "))) << output_.toStdString();
    ASSERT_TRUE(ReadBytes(disk.FilePath("options.ini")).contains("TakeZone="));
    disk.Fill();
    // What must stay: the file as it is once nothing more fits (the bot may
    // well have written it again between its cycle's line and the filling).
    const QByteArray options = ReadBytes(disk.FilePath("options.ini"));
    const QString filled = output_;

    // Two more cycles on the full disk.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            WaitForOutput(QStringLiteral("\x01"), 200);
            return output_.mid(filled.size()).count(QStringLiteral("Следующий цикл: ")) >= 2;
        },
        120000))
        << output_.toStdString();
    const QString played = output_.mid(filled.size());
    EXPECT_EQ(played.count(QStringLiteral("Не удалось записать файл настроек ") +
                           disk.FilePath("options.ini") + QStringLiteral(": нет места на диске")),
              1)
        << played.toStdString();
    // The day's lines are short and its last page had room for some: the
    // file holds whole lines, the failure (when a line overran) said once.
    EXPECT_LE(played.count(QStringLiteral("Не удалось записать журнал в файл ")), 1)
        << played.toStdString();
    const QByteArray log = ReadBytes(disk.FilePath(
        QStringLiteral("log/log%1.txt").arg(QDate::currentDate().toString("yyyy-MM-dd"))));
    EXPECT_TRUE(log.endsWith("\r\n"));
    EXPECT_EQ(log.count('\n'), log.count("\r\n"));
    EXPECT_EQ(played.count(QStringLiteral("Не удалось записать файл состояния ")), 1)
        << played.toStdString();
    EXPECT_EQ(ReadBytes(disk.FilePath("options.ini")), options);
    EXPECT_EQ(bot_.state(), QProcess::Running);

    disk.Free();
    const QString freed = output_;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            WaitForOutput(QStringLiteral("\x01"), 200);
            return output_.mid(freed.size()).count(QStringLiteral("Следующий цикл: ")) >= 2;
        },
        60000));
    EXPECT_NE(ReadBytes(disk.FilePath("options.ini")), options) << "not written again";
    EXPECT_TRUE(ReadBytes(disk.FilePath("options.ini")).contains("TakeZone="));
    bot_.terminate();
    EXPECT_EQ(WaitForExit(), 0);
}

struct UnusableOptions {
    const char* name;
    QByteArray bytes;
    qint64 sparseSize;  // a file this large with `bytes` at its start, 0: just `bytes`
    const char* says;
};

class HeadlessUnusableOptions : public HeadlessFiles,
                                public ::testing::WithParamInterface<UnusableOptions> {};

TEST_P(HeadlessUnusableOptions, IsRefusedAtStartAndLeftUntouched) {
    const UnusableOptions& c = GetParam();
    const QString path = dir_.FilePath("options.ini");
    WriteBytes(path, c.bytes);
    if (c.sparseSize > 0) {
        ASSERT_EQ(truncate(QFile::encodeName(path).constData(), c.sparseSize), 0);
    }
    const QDateTime before = QFileInfo(path).lastModified();
    QElapsedTimer timer;
    timer.start();
    Start();
    EXPECT_EQ(WaitForExit(), 1);
    const QString err = Err();
    EXPECT_TRUE(err.contains(QStringLiteral("kamora-bot: ")) && err.contains(path) &&
                err.contains(QString::fromUtf8(c.says)))
        << err.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), c.sparseSize > 0 ? c.sparseSize : c.bytes.size());
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
    if (c.sparseSize == 0) {
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
    EXPECT_TRUE(Sim().Requests(Service::VkLogin).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, HeadlessUnusableOptions,
    ::testing::Values(
        UnusableOptions{"Utf16", QByteArray("\xFF\xFE[\0u\0s\0e\0r\0]\0", 14), 0, "UTF-16"},
        UnusableOptions{"Binary", QByteArray("[user]\r\nportal=1\0x\r\n", 19), 0, "двоичные"},
        UnusableOptions{"TwoHundredMegabytes", "[user]\r\nportal=0\r\n", 200LL * 1024 * 1024,
                        "слишком велик (200.0 МБ)"}),
    [](const auto& info) { return std::string(info.param.name); });

// As ssh takes its keys: a key of the saved password that another user owns
// or that others may change could be theirs.
struct UnsafeKey {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool otherOwner;  // the file belongs to another user (needs root to arrange)
    const char* says;
};

class HeadlessUnsafeKey : public HeadlessFiles, public ::testing::WithParamInterface<UnsafeKey> {};

TEST_P(HeadlessUnsafeKey, IsRefusedAtStart) {
    const UnsafeKey& c = GetParam();
    if (c.otherOwner && geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const QString folder = dir_.FilePath("data/kamora-bot");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString key = folder + QStringLiteral("/options.key");
    WriteBytes(key, QByteArray(32, 'k'));
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
    ASSERT_EQ(chmod(QFile::encodeName(key).constData(), c.fileMode), 0);
    if (c.otherOwner) {
        ASSERT_EQ(chown(QFile::encodeName(key).constData(), 65534, 65534), 0);
    }
    WriteBytes(dir_.FilePath("options.ini"), Options());
    Start();
    EXPECT_EQ(WaitForExit(), 1);
    const QString err = Err();
    EXPECT_TRUE(err.contains(QStringLiteral("Ключ сохранённого пароля не защищён")) &&
                err.contains(QString::fromUtf8(c.says)))
        << err.toStdString();
    EXPECT_EQ(ReadBytes(key), QByteArray(32, 'k'));
    EXPECT_TRUE(Sim().Requests(Service::VkLogin).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HeadlessUnsafeKey,
    ::testing::Values(UnsafeKey{"FileOfAnotherUser", 0700, 0600, true, "другому пользователю"},
                      UnsafeKey{"FileOthersMayWrite", 0700, 0666, false, "читать или изменять"},
                      UnsafeKey{"FileOthersMayRead", 0700, 0644, false, "читать или изменять"},
                      UnsafeKey{"FolderOthersMayWrite", 0777, 0600, false, "могут изменять"}),
    [](const auto& info) { return std::string(info.param.name); });

// Under any umask, the files the bot makes are readable by the user alone.
TEST_F(HeadlessFiles, MakesItsFilesForTheUserAlone) {
    const sim::Account& account = VkAccount();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.FilePath(QStringLiteral("data")));
    env.insert(QStringLiteral("KAMORA_PASSWORD"), QString::fromStdString(account.password));
    bot_.setProcessEnvironment(env);
    bot_.setWorkingDirectory(dir_.Path());
    const mode_t previous = umask(0);
    bot_.start(BotProgram(), {QStringLiteral("--headless"), QStringLiteral("--config"), ini_,
                              QStringLiteral("--time-scale"), QStringLiteral("20"),
                              QStringLiteral("--login"), QString::fromStdString(account.login)});
    const bool started = bot_.waitForStarted();
    umask(previous);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitForOutput(QStringLiteral("Следующий цикл: "))) << output_.toStdString();
    bot_.terminate();
    EXPECT_EQ(WaitForExit(), 0);
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 01;
    };
    EXPECT_EQ(mode(dir_.FilePath("options.ini")), 0600u);
    EXPECT_EQ(mode(dir_.FilePath("kamora-bot.state")), 0600u);
    EXPECT_EQ(
        mode(dir_.FilePath(
            QStringLiteral("log/log%1.txt").arg(QDate::currentDate().toString("yyyy-MM-dd")))),
        0600u);
}

}  // namespace
}  // namespace kamora
