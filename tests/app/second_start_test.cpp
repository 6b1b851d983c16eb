// A second start of the window program in a folder where one runs brings the
// running copy's window forward, then says so and ends as before.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <memory>

#include "app/single_instance.h"
#include "store/folder_lock.h"
#include "support/built_program.h"
#include "support/nowhere_ini.h"
#include "support/whole_file.h"
#include "window_fixture.h"

namespace kamora::test {
namespace {

const QString kRefusal = QStringLiteral("Бот уже запущен в этой папке");

TEST(WindowCallText, OnlyAWholeShowLineCalls) {
    const struct {
        QByteArray received;
        WindowCall call;
    } cases[] = {
        {"show\n", WindowCall::Show},
        {"show\r\n", WindowCall::Show},
        {"show\nmore", WindowCall::Show},
        {"sho", WindowCall::Incomplete},
        {"", WindowCall::Incomplete},
        {"hide\n", WindowCall::Unknown},
        {"showshow\n", WindowCall::Unknown},
        {"\n", WindowCall::Unknown},
        {QByteArray(65, 's'), WindowCall::Unknown},
        {QByteArray(64, 's'), WindowCall::Incomplete},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadWindowCall(c.received), c.call) << c.received.toStdString();
    }
}

TEST(WindowCallName, FollowsTheFolderNotItsSpelling) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("бот"));
    const QString other = root.filePath(QStringLiteral("другой"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(other));
    EXPECT_EQ(WindowCallName(folder), WindowCallName(folder + QStringLiteral("/../бот/.")));
    EXPECT_NE(WindowCallName(folder), WindowCallName(other));
    const QString link = root.filePath(QStringLiteral("ссылка"));
    // A symbolic link only: on Windows QFile::link makes a shortcut file,
    // which is a file of its own, not the folder under another name.
    if (QFile::link(folder, link) && QFileInfo(link).isSymbolicLink()) {
        EXPECT_EQ(WindowCallName(folder), WindowCallName(link));
    }
}

class SecondStart : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (BuiltProgram(QStringLiteral("app/kamora-bot")).isEmpty()) {
            GTEST_SKIP() << "KAMORA_BUILD_DIR is not set (ctest sets it)";
        }
        lock_ = std::make_unique<FolderLock>(dir_.path());
        ASSERT_EQ(lock_->Acquire(), FolderLock::Outcome::Held);
        ASSERT_TRUE(
            WriteWholeFile(dir_.filePath(QStringLiteral("kamora.ini")), NowhereKamoraIni()));
    }

    // Starts the real window program in this folder from elsewhere and waits,
    // with this process's events running, until it has said it is refused.
    void StartAgain() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second_.setProcessEnvironment(environment);
        second_.setWorkingDirectory(elsewhere_.path());
        second_.start(BuiltProgram(QStringLiteral("app/kamora-bot")),
                      {QStringLiteral("--minimized"), QStringLiteral("--folder"), dir_.path()});
        WaitFor(
            [&] {
                err_ += QString::fromUtf8(second_.readAllStandardError());
                return err_.contains(kRefusal) || second_.state() == QProcess::NotRunning;
            },
            30000);
    }

    void TearDown() override {
        // It waits at its message box.
        if (second_.state() != QProcess::NotRunning) {
            second_.kill();
            second_.waitForFinished();
        }
        WindowTest::TearDown();
    }

    std::unique_ptr<FolderLock> lock_;
    QTemporaryDir elsewhere_;
    QProcess second_;
    QString err_;
};

TEST_F(SecondStart, BringsTheWindowHiddenInTheTrayForwardAndIsRefusedAsBefore) {
    TForm1& form = Open();
    const WindowCallListener calls(QDir::currentPath(), [&form] { form.ComeForward(); });
    ASSERT_TRUE(calls.Listening());
    form.show();
    form.hide();
    ASSERT_TRUE((!form.isVisible() || form.isMinimized()));

    StartAgain();
    ASSERT_TRUE(err_.contains(kRefusal)) << err_.toStdString();
    EXPECT_TRUE(err_.contains(QString::number(QCoreApplication::applicationPid())))
        << err_.toStdString();
    EXPECT_TRUE(WaitFor([&] { return form.isVisible() && !form.isMinimized(); }))
        << "the running window stays hidden";
    EXPECT_FALSE((!form.isVisible() || form.isMinimized()));
    EXPECT_EQ(second_.state(), QProcess::Running) << "it waits at the message";
    EXPECT_FALSE(QFile::exists(elsewhere_.filePath(QStringLiteral("options.ini"))));
}

TEST_F(SecondStart, AMinimisedWindowIsRestored) {
    TForm1& form = Open();
    const WindowCallListener calls(QDir::currentPath(), [&form] { form.ComeForward(); });
    form.showMinimized();
    StartAgain();
    ASSERT_TRUE(err_.contains(kRefusal)) << err_.toStdString();
    EXPECT_TRUE(WaitFor([&] { return form.isVisible() && !form.isMinimized(); }));
}

// A copy that does not listen (an older version) leaves the second start as
// it was: refused with the same message, nothing else changed.
TEST_F(SecondStart, ACopyThatDoesNotListenLeavesTheRefusalAsItWas) {
    TForm1& form = Open();
    form.hide();
    StartAgain();
    ASSERT_TRUE(err_.contains(kRefusal)) << err_.toStdString();
    EXPECT_EQ(second_.state(), QProcess::Running) << "it waits at the message";
    EXPECT_TRUE((!form.isVisible() || form.isMinimized()));
}

// The call waits for the copy's answer, so it runs beside this thread's
// loop, where the listener answers.
bool CallFromAnotherThread(const QString& folder, int waitMs) {
    std::future<bool> call =
        std::async(std::launch::async, [&] { return CallRunningWindow(folder, 0, waitMs); });
    WaitFor([&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            waitMs * 3);
    return call.get();
}

TEST(WindowCall, ReachesOnlyACopyThatAnswers) {
    QTemporaryDir folder;
    EXPECT_FALSE(CallFromAnotherThread(folder.path(), 1000)) << "nothing listens";
    int shown = 0;
    {
        const WindowCallListener calls(folder.path(), [&shown] { ++shown; });
        ASSERT_TRUE(calls.Listening());
        EXPECT_TRUE(CallFromAnotherThread(folder.path(), 10000));
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(CallFromAnotherThread(folder.path(), 10000)) << "it answers every start";
        EXPECT_EQ(shown, 2);
    }
    EXPECT_FALSE(CallFromAnotherThread(folder.path(), 1000)) << "the listener is gone";

    // Something else under the name, which takes the call and says nothing.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(WindowCallName(folder.path())));
    EXPECT_FALSE(CallFromAnotherThread(folder.path(), 500));
}

}  // namespace
}  // namespace kamora::test
