#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <cstdio>

#include "common/shutdown.h"
#include "net_fixture.h"
#include "support/under_wine.h"

namespace kamora::test {
namespace {

// The parent tests re-run this program with the variable naming one child
// scenario; the child scenarios skip in an ordinary run.
constexpr char kChildVariable[] = "KAMORA_NET_SHUTDOWN_CHILD";

void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

struct ChildRun {
    int exitCode = -1;
    bool crashed = true;
    QString output;
};

// A child that said "closing" has only its end left: one still there this
// long after it is hung in that end.
constexpr int kEndWithinMs = 15000;

ChildRun RunChildOnce(const QString& scenario) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), scenario);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ShutdownChild.") + scenario});
    ChildRun run;
    QByteArray output;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceClosing;
    sinceStart.start();
    while (!child.waitForFinished(200)) {
        output += child.readAll();
        if (!sinceClosing.isValid() && output.contains("closing")) {
            sinceClosing.start();
        }
        const bool hung = sinceClosing.isValid() ? sinceClosing.elapsed() > kEndWithinMs
                                                 : sinceStart.elapsed() > 60000;
        if (hung) {
            child.kill();
            child.waitForFinished();
            // What it wrote before it hung tells where.
            run.output = QStringLiteral("(did not end in time)\n") +
                         QString::fromLocal8Bit(output + child.readAll());
            return run;
        }
    }
    run.crashed = child.exitStatus() != QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(output + child.readAll());
    return run;
}

// Under Wine 8 the end itself now and then never completes: the last thread
// waits forever inside NtTerminateProcess (seen in gdb: a lock taken again in
// a signal handler during the call's server request), as often with exit()
// as with TerminateProcess, and more often on a loaded machine. A child that
// hung after "closing" is therefore run again there, saying so, up to three
// more times; the last run counts. A hang before "closing", or any other
// end, counts at once everywhere.
ChildRun RunChild(const QString& scenario) {
    ChildRun run = RunChildOnce(scenario);
    for (int again = 0; again < 3 && RunsUnderWine(); ++again) {
        const bool hungAtTheEnd = run.output.startsWith(QStringLiteral("(did not end")) &&
                                  run.output.contains(QStringLiteral("closing"));
        if (!hungAtTheEnd) {
            break;
        }
        std::printf("under Wine the child hung in its end; once more:\n%s\n",
                    qPrintable(run.output));
        run = RunChildOnce(scenario);
    }
    return run;
}

class ShutdownChild : public NetworkTest {
  protected:
    void SetUp() override {
        if (qEnvironmentVariable(kChildVariable) !=
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
            GTEST_SKIP() << "runs only as a child of the ShutdownTest cases";
        }
        NetworkTest::SetUp();
    }
};

TEST_F(ShutdownChild, DuringPumpWait) {
    // The window closes 300 ms (virtual) into a 1 s wait.
    auto closeTimer = clock_.MakeTimer();
    closeTimer->SetInterval(300);
    QObject::connect(closeTimer.get(), &Timer::Tick, [] {
        Say("closing");
        Shutdown::Instance().Request();
    });
    closeTimer->SetEnabled(true);
    Say("waiting");
    network_->PumpWait(1000);
    Say("returned from the wait");
}

TEST_F(ShutdownChild, DuringARequest) {
    Fault(sim::Service::Publisher, sim::FaultKind::Hang, 1, 20000);
    QTimer::singleShot(200, [] {
        Say("closing");
        Shutdown::Instance().Request();
    });
    Say("requesting");
    network_->HttpGet(Base(sim::Service::Publisher) + "/kamora/curver.php");
    Say("returned from the request");
}

TEST(ShutdownTest, ClosingDuringPumpWaitEndsTheProcessWithExitCodeZero) {
    const ChildRun run = RunChild(QStringLiteral("DuringPumpWait"));
    EXPECT_FALSE(run.crashed) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("waiting"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("returned"))) << run.output.toStdString();
}

TEST(ShutdownTest, ClosingDuringABlockedRequestEndsTheProcessWithExitCodeZero) {
    const ChildRun run = RunChild(QStringLiteral("DuringARequest"));
    EXPECT_FALSE(run.crashed) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("requesting"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("returned"))) << run.output.toStdString();
}

}  // namespace
}  // namespace kamora::test
