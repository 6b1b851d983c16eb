#pragma once
// Tests that need a process of their own (one that ends, or one on another
// display) run a test of this very program in a child process. The child's
// test case checks its scenario name in the environment and skips itself
// when run directly.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace kamora::test {

constexpr char kChildVariable[] = "KAMORA_APP_CHILD";

struct ChildResult {
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString output;  // stdout and stderr together
};

// Runs the gtest case `testName` ("Suite.Case") of this program with
// KAMORA_APP_CHILD=`testName` added to `environment`.
ChildResult RunChildTest(const QString& testName, QProcessEnvironment environment,
                         int timeoutMs = 60000);

// True in the child process started for `testName`.
bool IsChildFor(const char* testName);

}  // namespace kamora::test

// The first statement of a child test case.
#define KAMORA_CHILD_ONLY(name)                                                           \
    if (!::kamora::test::IsChildFor(name)) {                                              \
        GTEST_SKIP() << "part of another test; runs only in the child process it starts"; \
    }
