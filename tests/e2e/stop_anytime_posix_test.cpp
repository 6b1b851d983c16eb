// SIGTERM, a signal held blocked in the child until the program catches it
// (QProcess's child modifier, sigprocmask): POSIX's own, so this is not built
// for Windows, which stops programs otherwise.
//
// A unit that is stopped or restarted may catch the bot anywhere: SIGTERM at
// seeded random moments of its first seconds (start-up, sign-in, a request in
// flight, a pause between attempts, a cycle, idle, just after a second start
// in the folder was refused), to the program as the tests build it (with the
// sanitizers). Every try must end by itself with 0, promptly, with nothing on
// standard error from a sanitizer or Qt, and leave whole files behind.
//
// It takes minutes, so it runs as a ctest entry of its own (stop_anytime, which
// sets KAMORA_STOP_ANYTIME) and skips inside the e2e run. KAMORA_STOP_TRIES
// (default 40) and KAMORA_STOP_SEED (default 18) change the run; each try
// prints its mode, moment and outcome.

#include <signal.h>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <random>

#include "store/bot_state.h"
#include "store/day_log.h"
#include "store/settings.h"
#include "support/sim_fixture.h"

namespace kamora {
namespace {

using sim::FaultKind;

QString NoxProgram() {
    return qEnvironmentVariable("KAMORA_BUILD_DIR") + QStringLiteral("/app/kamora-bot-nox");
}

int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

enum class Moment { Plain, FailingServices, HangingServices, AfterARefusedSecondStart };

const char* MomentName(Moment moment) {
    switch (moment) {
        case Moment::Plain:
            return "plain";
        case Moment::FailingServices:
            return "failing";
        case Moment::HangingServices:
            return "hanging";
        case Moment::AfterARefusedSecondStart:
            return "second";
    }
    return "?";
}

// What a sanitizer, Qt or the C++ runtime says when the end is not orderly.
const char* const kCrashMarks[] = {"Sanitizer",          "runtime error",    "QReadWriteLock",
                                   "QThread: Destroyed", "terminate called", "Qt has caught"};

class StopAnyMoment : public testing::SimTest {
  protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("KAMORA_STOP_ANYTIME")) {
            GTEST_SKIP() << "runs as the ctest entry stop_anytime";
        }
        SimTest::SetUp();
        ASSERT_TRUE(QFile::exists(NoxProgram())) << "set KAMORA_BUILD_DIR (ctest does)";
        ini_ = testing::WriteSimIni(Sim(), root_.path());
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("KAMORA_PASSWORD"),
                    QString::fromStdString(VkAccount().password));
        // The saved password's key in a file of the test, never a keyring.
        env_.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env_.insert(QStringLiteral("XDG_DATA_HOME"), root_.filePath(QStringLiteral("data")));
    }

    QString NewFolder(int index) {
        const QString folder = root_.filePath(QStringLiteral("try%1").arg(index));
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile options(QDir(folder).filePath(QStringLiteral("options.ini")));
        EXPECT_TRUE(options.open(QIODevice::WriteOnly));
        options.write(QStringLiteral("[user]\r\nportal=0\r\nlogin=%1\r\n[Options]\r\n"
                                     "sCheckBox28=1\r\nsCheckBox6=1\r\nsCheckBox7=1\r\n")
                          .arg(QString::fromStdString(VkAccount().login))
                          .toLatin1());
        return folder;
    }

    void Prepare(QProcess& bot, const QString& folder) {
        bot.setProcessEnvironment(env_);
        bot.setWorkingDirectory(folder);
        bot.setStandardOutputFile(QProcess::nullDevice());
        // The stop signal waits (blocked, pending) until the program catches
        // it: a signal in its first milliseconds, before its handler exists,
        // is then the program's to handle too, not the kernel's to kill.
        bot.setChildProcessModifier([] {
            sigset_t stop;
            sigemptyset(&stop);
            sigaddset(&stop, SIGTERM);
            sigprocmask(SIG_BLOCK, &stop, nullptr);
        });
    }

    void SetWorld(Moment moment, int seed) {
        sim::RandomFaults faults;
        faults.seed = static_cast<std::uint32_t>(seed);
        if (moment == Moment::FailingServices) {
            faults.rate = 0.5;
            faults.kinds = {FaultKind::ErrorStatus};
        } else if (moment == Moment::HangingServices) {
            faults.rate = 0.3;
            faults.kinds = {FaultKind::Hang};
            faults.hangMs = 1500;
        }
        Sim().SetRandomFaults(faults);
    }

    // Files as the program writes them, each whole: the settings and the
    // day's log read back, the state file (if any) names the login, the
    // lock is gone, and no temporary file of an interrupted write is left.
    void ExpectWholeFiles(const QString& folder) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
            EXPECT_TRUE(name == QStringLiteral("options.ini") || name == BotStateFileName())
                << folder.toStdString() << ": " << name.toStdString();
        }
        const Settings options(dir.filePath(QStringLiteral("options.ini")));
        EXPECT_EQ(options.ReadString(QStringLiteral("user"), QStringLiteral("login"), {}),
                  QString::fromStdString(VkAccount().login));
        const QDir logs(dir.filePath(QStringLiteral("log")));
        for (const QString& name : logs.entryList(QDir::Files | QDir::Hidden)) {
            EXPECT_TRUE(name.startsWith(QStringLiteral("log")) && name.endsWith(".txt"))
                << name.toStdString();
            for (const DayLogLine& line : ReadDayLog(logs.filePath(name))) {
                EXPECT_FALSE(line.time.isEmpty()) << "a cut line: " << line.text.toStdString();
            }
        }
        if (const auto state = ReadBotState(folder)) {
            EXPECT_EQ(state->login, QString::fromStdString(VkAccount().login));
            EXPECT_TRUE(state->lastCycle.isValid());
        }
    }

    QTemporaryDir root_;
    QString ini_;
    QProcessEnvironment env_;
};

TEST_F(StopAnyMoment, SigtermAtRandomMomentsEndsWithZeroPromptlyAndCleanly) {
    const int tries = EnvInt("KAMORA_STOP_TRIES", 40);
    const int seed = EnvInt("KAMORA_STOP_SEED", 18);
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    std::uniform_int_distribution<int> moments(0, 3);
    std::uniform_int_distribution<int> delays(0, 4000);
    const QStringList arguments{QStringLiteral("--config"), ini_, QStringLiteral("--time-scale"),
                                QStringLiteral("20")};
    qint64 slowest = 0;
    for (int i = 0; i < tries; ++i) {
        const auto moment = static_cast<Moment>(moments(random));
        const int delayMs = delays(random);
        SetWorld(moment, seed + i);
        const QString folder = NewFolder(i);
        QProcess bot;
        Prepare(bot, folder);
        QElapsedTimer sinceStart;
        sinceStart.start();
        bot.start(NoxProgram(), arguments);
        ASSERT_TRUE(bot.waitForStarted());
        if (moment == Moment::AfterARefusedSecondStart) {
            // Once the first holds the folder, a second start there is refused.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return QFile::exists(QDir(folder).filePath("kamora-bot.lock")); }, 10000));
            QProcess second;
            Prepare(second, folder);
            second.start(NoxProgram(), arguments);
            ASSERT_TRUE(second.waitForFinished(30000));
            EXPECT_EQ(second.exitCode(), 6) << second.readAllStandardError().toStdString();
        }
        const qint64 wait = delayMs - sinceStart.elapsed();
        if (wait > 0) {
            QTest::qWait(static_cast<int>(wait));
        }
        const bool stillRunning = bot.state() == QProcess::Running;
        QElapsedTimer sinceStop;
        sinceStop.start();
        bot.terminate();
        const bool ended = bot.waitForFinished(30000);
        const qint64 took = sinceStop.elapsed();
        if (!ended) {
            bot.kill();
            bot.waitForFinished();
        }
        const QString err = QString::fromUtf8(bot.readAllStandardError());
        std::printf("try %2d %-7s at %4d ms: exit %d, %s in %lld ms\n", i, MomentName(moment),
                    delayMs, bot.exitCode(),
                    bot.exitStatus() == QProcess::NormalExit ? "ended" : "CRASHED",
                    static_cast<long long>(took));
        const std::string where = "try " + std::to_string(i) + " (" + MomentName(moment) + ", " +
                                  std::to_string(delayMs) + " ms)";
        ASSERT_TRUE(ended) << where << " hangs:\n" << err.toStdString();
        EXPECT_TRUE(stillRunning) << where << " ended before the signal:\n" << err.toStdString();
        EXPECT_EQ(bot.exitStatus(), QProcess::NormalExit) << where << "\n" << err.toStdString();
        EXPECT_EQ(bot.exitCode(), 0) << where << "\n" << err.toStdString();
        // A hang detector, not a speed target: an orderly end takes a
        // fraction of a second even on a loaded machine.
        EXPECT_LT(took, 5000) << where;
        for (const char* mark : kCrashMarks) {
            EXPECT_FALSE(err.contains(QLatin1String(mark))) << where << "\n" << err.toStdString();
        }
        ExpectWholeFiles(folder);
        slowest = std::max(slowest, took);
        if (HasFatalFailure() || ::testing::Test::HasFailure()) {
            break;
        }
    }
    std::printf("%d tries, seed %d, slowest end %lld ms\n", tries, seed,
                static_cast<long long>(slowest));
}

}  // namespace
}  // namespace kamora
