/*
 * Starts this same test binary again with a filter for one test case, names that case in the
 * child's environment so that it agrees to run, and collects its merged output and exit state.
 */
#include "child_process.h"

#include <QCoreApplication>

namespace kamora::test {

ChildResult RunChildTest(const QString& testName, QProcessEnvironment environment, int timeoutMs) {
    environment.insert(QString::fromLatin1(kChildVariable), testName);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + testName});
    ChildResult result;
    if (!child.waitForStarted()) {
        result.output = child.errorString();
        return result;
    }
    result.finished = child.waitForFinished(timeoutMs);
    // On a timeout the child is killed and waited for, so its output so far can still be read;
    // finished stays false.
    if (!result.finished) {
        child.kill();
        child.waitForFinished();
    }
    result.exitCode = child.exitCode();
    result.exitStatus = child.exitStatus();
    result.output = QString::fromLocal8Bit(child.readAll());
    return result;
}

bool IsChildFor(const char* testName) {
    return qEnvironmentVariable(kChildVariable) == QLatin1String(testName);
}

}  // namespace kamora::test
