// The demo's window program where it meets what only Linux and POSIX have:
// the saved password's key store of the desktop session (Secret Service, or
// a key file in the XDG data folder), where Windows protects the password with
// its own per-user data protection and has no folder to break; and SIGTERM,
// which Windows does not send. So these are not built for Windows.

#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <cstdio>

#include "common/cp1251.h"
#include "demo_fixture.h"
#include "support/sim_fixture.h"

namespace kamora {
namespace {

// The saved password cannot be protected (no Secret Service, and the key
// file's folder cannot be made): the error of the automatic sign-in is shown
// with its text and the window goes on; nothing ends in std::terminate.
TEST_F(Demo, AKeyStoreThatCannotBeOpenedIsShownNotAnAbort) {
    const QString ini = testing::WriteSimIni(Sim(), dir_.Path());
    WriteSavedSignIn();
    {
        QFile notAFolder(dir_.FilePath(QStringLiteral("data")));
        ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    }
    QProcess bot;
    QProcessEnvironment env = ProgramEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.Path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    StartProgram(bot, ini, env);
    QString err;
    const bool told = QTest::qWaitFor(
        [&] {
            err += QString::fromUtf8(bot.readAllStandardError());
            return err.contains(QStringLiteral("key store")) || bot.state() == QProcess::NotRunning;
        },
        60000);
    const bool stillRunning = bot.state() == QProcess::Running;
    bot.kill();
    bot.waitForFinished();
    EXPECT_TRUE(told) << err.toStdString();
    EXPECT_TRUE(stillRunning) << err.toStdString();
}

// A desktop session that ends (or a kill) sends SIGTERM: the window ends as
// closing it does, with code 0 and its folder's lock released, whether it
// idles between cycles or waits inside a sign-in that retries.
TEST_F(Demo, SigtermEndsTheWindowAsClosingItDoes) {
    struct Moment {
        const char* name;
        bool serviceDown;  // the VKontakte sign-in answers 500 for ever
        QString waitFor;   // a log line that marks the moment
    };
    const Moment moments[] = {
        {"idle after the first cycle", false, QStringLiteral("Кинули подогревы друзьям.")},
        {"sign-in retrying", true, QStringLiteral("Сервер не доступен!")},
    };
    const QString ini = testing::WriteSimIni(Sim(), dir_.Path());
    WriteSavedSignIn();
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        Sim().ClearFaults();
        if (moment.serviceDown) {
            Sim().InjectFault({sim::Service::VkLogin, "", sim::FaultKind::ErrorStatus, -1});
            Sim().InjectFault({sim::Service::VkSite, "", sim::FaultKind::ErrorStatus, -1});
        }
        const QString logPath = TodaysLogPath();
        QFile::remove(logPath);
        QProcess bot;
        StartProgram(bot, ini, ProgramEnvironment());

        const QByteArray mark = ToCp1251(moment.waitFor);
        const bool reached = QTest::qWaitFor(
            [&] {
                QFile log(logPath);
                return bot.state() == QProcess::NotRunning ||
                       (log.open(QIODevice::ReadOnly) && log.readAll().contains(mark));
            },
            60000);
        ASSERT_TRUE(reached && bot.state() == QProcess::Running)
            << QString::fromUtf8(bot.readAllStandardError()).toStdString();

        QElapsedTimer stopping;
        stopping.start();
        ::kill(static_cast<pid_t>(bot.processId()), SIGTERM);
        const bool ended = bot.waitForFinished(10000);
        if (!ended) {
            bot.kill();
            bot.waitForFinished();
        }
        const std::string err = QString::fromUtf8(bot.readAllStandardError()).toStdString();
        EXPECT_TRUE(ended) << err;
        EXPECT_EQ(bot.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(bot.exitCode(), 0) << err;
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
        EXPECT_FALSE(QFile::exists(dir_.FilePath(QStringLiteral("kamora-bot.lock"))));
        std::printf("%s: ended %lld ms after SIGTERM\n", moment.name,
                    static_cast<long long>(stopping.elapsed()));
    }
}

}  // namespace
}  // namespace kamora
