// Ctrl-Break on the console of a program without a window reaches the event
// loop that runs at that moment, a nested one included, as the stop signals
// do on Linux. The console event is raised in a child process of its own
// process group, so that nothing else on the console receives it.
#include <windows.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cstdio>

#include "app/stop_signals.h"
#include "child_process.h"

namespace kamora::test {
namespace {

const char kChild[] = "StopSignalsChild.CtrlBreakEndsANestedLoop";

TEST(StopSignals, CtrlBreakReachesTheLoopThatRuns) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(kChild));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->flags |= CREATE_NEW_PROCESS_GROUP;
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(kChild)});
    ASSERT_TRUE(child.waitForStarted());
    const bool finished = child.waitForFinished(60000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    if (output.contains("console event not raised")) {
        GTEST_SKIP() << output.toStdString();
    }
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("stopped in the nested loop")) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(StopSignalsChild, CtrlBreakEndsANestedLoop) {
    KAMORA_CHILD_ONLY(kChild);
    // As the programs do: handlers first, then the loop's watch.
    CatchStopSignals();
    QEventLoop outer;
    QEventLoop inner;
    int stops = 0;
    const auto watch = WatchStopSignals([&] {
        ++stops;
        if (inner.isRunning()) {
            std::printf("stopped in the nested loop\n");
        }
        inner.quit();
        outer.quit();
    });
    QTimer::singleShot(0, &outer, [&] {
        QTimer::singleShot(0, &inner, [] {
            if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, GetCurrentProcessId())) {
                std::printf("console event not raised (error %lu)\n", GetLastError());
            }
        });
        QTimer::singleShot(20000, &inner, &QEventLoop::quit);
        inner.exec();
        outer.quit();
    });
    outer.exec();
    std::fflush(stdout);
    EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace kamora::test
