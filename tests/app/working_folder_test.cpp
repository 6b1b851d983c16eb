// "--folder FOLDER": the window program runs in FOLDER as if started there,
// wherever it was started from (the autostart entry on Windows depends on it).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/command_line.h"
#include "store/folder_lock.h"
#include "support/nowhere_ini.h"
#include "support/whole_file.h"

namespace kamora::test {
namespace {

TEST(WorkingFolderOption, IsReadWithItsValue) {
    const WindowOptions options = ParseWindowOptions(
        {"kamora-bot", "--minimized", "--folder", "C:\\Мои боты\\вася", "--sign-in"});
    EXPECT_EQ(options.error, "");
    EXPECT_EQ(options.folder, "C:\\Мои боты\\вася");
    EXPECT_TRUE(options.minimized);
    EXPECT_TRUE(options.signIn);
    EXPECT_NE(ParseWindowOptions({"kamora-bot", "--folder"}).error, "");
    EXPECT_TRUE(UsageText().contains("--folder FOLDER"));
}

struct Started {
    QString err;
    bool stillRunning = false;
};

// Starts the window program from a folder of its own with `arguments` and
// reads its standard error until `text` appears or it ends; the program waits
// at its message box, so it is ended afterwards.
Started StartWindowProgram(const QStringList& arguments, const QString& text) {
    QTemporaryDir elsewhere;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(elsewhere.path());
    program.start(qEnvironmentVariable("KAMORA_BUILD_DIR") + QStringLiteral("/app/kamora-bot"),
                  arguments);
    Started started;
    [[maybe_unused]] const bool seen = QTest::qWaitFor(
        [&] {
            started.err += QString::fromUtf8(program.readAllStandardError());
            return started.err.contains(text) || program.state() == QProcess::NotRunning;
        },
        30000);
    started.stillRunning = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("options.ini"))))
        << "nothing of the bot's may land where it was started from";
    return started;
}

class WorkingFolderProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("KAMORA_BUILD_DIR")) {
            GTEST_SKIP() << "KAMORA_BUILD_DIR is not set (ctest sets it)";
        }
    }
};

// The folder's lock is found in FOLDER: a bot said to run there is the one
// this test holds it for.
TEST_F(WorkingFolderProgram, RunsInTheNamedFolder) {
    QTemporaryDir bots;
    const QString folder = bots.filePath(QStringLiteral("мой бот"));
    ASSERT_TRUE(QDir().mkpath(folder));
    FolderLock running(folder);
    ASSERT_EQ(running.Acquire(), FolderLock::Outcome::Held);
    ASSERT_TRUE(test::WriteWholeFile(QDir(folder).filePath(QStringLiteral("kamora.ini")),
                                     test::NowhereKamoraIni()));

    const Started started = StartWindowProgram({"--minimized", "--folder", folder},
                                               QStringLiteral("Бот уже запущен в этой папке"));
    EXPECT_TRUE(started.err.contains(QString::number(QCoreApplication::applicationPid())))
        << started.err.toStdString();
    EXPECT_TRUE(started.stillRunning) << "it waits at the message";
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("options.ini"))));
}

TEST_F(WorkingFolderProgram, AFolderThatIsNotThereIsReported) {
    QTemporaryDir bots;
    const QString missing = bots.filePath(QStringLiteral("нет такой"));
    const Started started = StartWindowProgram({"--folder", missing}, QStringLiteral("не найдена"));
    EXPECT_TRUE(started.err.contains(QStringLiteral("не найдена"))) << started.err.toStdString();
    EXPECT_TRUE(started.err.contains(QDir::toNativeSeparators(missing)))
        << started.err.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

}  // namespace
}  // namespace kamora::test
