// The stop requests a Windows program gets reach the event loop that runs at
// that moment, a nested one included, as the stop signals do on Linux:
// Ctrl-Break on the console, and WM_CLOSE posted to the main thread (taskkill
// without /F, QProcess::terminate). Each runs in a child process with a
// console and a process group of its own, so that nothing else on ctest's
// console (or on none, where ctest has none) receives the event.
#include <windows.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/stop_signals.h"
#include "child_process.h"
#include "support/under_wine.h"

namespace kamora::test {
namespace {

const char kCtrlBreakChild[] = "StopSignalsChild.CtrlBreakEndsANestedLoop";
const char kCloseChild[] = "StopSignalsChild.CloseMessageEndsANestedLoop";

void ExpectChildStoppedInTheNestedLoop(const char* childTest) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(childTest));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        // QProcess asks for no console window when this process has no
        // console; the child needs one of its own here.
        arguments->flags &= ~static_cast<DWORD>(CREATE_NO_WINDOW);
        arguments->flags |= CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP;
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(childTest)});
    ASSERT_TRUE(child.waitForStarted());
    const bool finished = child.waitForFinished(60000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    if (output.contains("console event not raised")) {
        // Wine 8 refuses GenerateConsoleCtrlEvent in a child of ctest with
        // ERROR_INVALID_HANDLE, with a console of its own or without. A real
        // Ctrl-C does reach the programs there: the downloads check stops
        // kamora-bot-nox.exe with it.
        GTEST_SKIP() << "under Wine: " << output.toStdString();
    }
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("stopped in the nested loop")) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// As the programs do: handlers first, then the loop's watch; `ask` runs
// inside a nested loop, which the stop must end.
void StopInANestedLoop(const std::function<void(QEventLoop& inner)>& ask) {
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
        QTimer::singleShot(0, &inner, [&] { ask(inner); });
        QTimer::singleShot(20000, &inner, &QEventLoop::quit);
        inner.exec();
        outer.quit();
    });
    outer.exec();
    std::fflush(stdout);
    EXPECT_EQ(stops, 1);
}

TEST(StopSignals, CtrlBreakReachesTheLoopThatRuns) {
    ExpectChildStoppedInTheNestedLoop(kCtrlBreakChild);
}

TEST(StopSignals, CloseMessageReachesTheLoopThatRuns) {
    ExpectChildStoppedInTheNestedLoop(kCloseChild);
}

TEST(StopSignalsChild, CtrlBreakEndsANestedLoop) {
    KAMORA_CHILD_ONLY(kCtrlBreakChild);
    StopInANestedLoop([](QEventLoop& inner) {
        if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, GetCurrentProcessId())) {
            return;
        }
        if (RunsUnderWine()) {
            // The parent skips on this line; no stop is counted.
            std::printf("console event not raised (error %lu)\n", GetLastError());
            std::fflush(stdout);
            inner.quit();
            return;
        }
        FAIL() << "console event not raised (error " << GetLastError() << ")";
    });
}

TEST(StopSignalsChild, CloseMessageEndsANestedLoop) {
    KAMORA_CHILD_ONLY(kCloseChild);
    StopInANestedLoop([](QEventLoop&) {
        ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_CLOSE, 0, 0))
            << "error " << GetLastError();
    });
}

}  // namespace
}  // namespace kamora::test
