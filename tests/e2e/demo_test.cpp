// The demo as scripts/run.sh starts it: the window program in a folder of its
// own with the sim's kamora.ini and a saved demo login, told to sign in at
// once. It must sign in and play its first cycle without a click.

#include <signal.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "common/cp1251.h"
#include "support/scoped_current_dir.h"
#include "support/sim_fixture.h"

namespace kamora {
namespace {

class Demo : public testing::SimTest {
  protected:
    // options.ini as the demo leaves it: the VK demo player's login and clear
    // password (as older files hold it), saved sign-in ticked.
    void WriteSavedSignIn() {
        const sim::Account& account = VkAccount();
        QFile options(dir_.FilePath(QStringLiteral("options.ini")));
        ASSERT_TRUE(options.open(QIODevice::WriteOnly));
        options.write(ToCp1251(
            QStringLiteral(
                "[user]\r\nportal=0\r\nlogin=%1\r\npass=%2\r\n[Options]\r\nsCheckBox28=1\r\n")
                .arg(QString::fromStdString(account.login),
                     QString::fromStdString(account.password))));
    }

    // The environment the window program runs in: offscreen, its key file in
    // the test's folder.
    QProcessEnvironment ProgramEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.FilePath(QStringLiteral("data")));
        return env;
    }

    // The window program as the demo starts it: the sim's kamora.ini, signed
    // in at once, time twenty times as fast.
    void StartProgram(QProcess& bot, const QString& ini, const QProcessEnvironment& env) {
        const QString program =
            qEnvironmentVariable("KAMORA_BUILD_DIR") + QStringLiteral("/app/kamora-bot");
        ASSERT_TRUE(QFile::exists(program)) << "set KAMORA_BUILD_DIR (ctest does)";
        bot.setProcessEnvironment(env);
        bot.setWorkingDirectory(dir_.Path());
        bot.start(program, {QStringLiteral("--config"), ini, QStringLiteral("--sign-in"),
                            QStringLiteral("--time-scale"), QStringLiteral("20")});
        ASSERT_TRUE(bot.waitForStarted());
    }

    QString TodaysLogPath() const {
        return dir_.FilePath(QStringLiteral("log/log%1.txt")
                                 .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    }

    test::ScopedCurrentDir dir_;
};

TEST_F(Demo, TheWindowSignsInByItselfAndPlaysTheFirstCycle) {
    const QString ini = testing::WriteSimIni(Sim(), dir_.Path());
    WriteSavedSignIn();

    QProcess bot;
    StartProgram(bot, ini, ProgramEnvironment());

    const QString logPath = TodaysLogPath();
    const QByteArray lastLine = ToCp1251(QStringLiteral("Кинули подогревы друзьям."));
    const bool played = QTest::qWaitFor(
        [&] {
            QFile log(logPath);
            return bot.state() == QProcess::NotRunning ||
                   (log.open(QIODevice::ReadOnly) && log.readAll().contains(lastLine));
        },
        60000);
    const bool stillRunning = bot.state() == QProcess::Running;
    bot.kill();
    bot.waitForFinished();
    ASSERT_TRUE(played);
    EXPECT_TRUE(stillRunning) << QString::fromUtf8(bot.readAllStandardError()).toStdString();
    EXPECT_GT(TheWorld().MissionSteps(VkAccount().viewerId), 0);
}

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
            err += QString::fromLocal8Bit(bot.readAllStandardError());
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
