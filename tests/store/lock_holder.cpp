/*
 * Plays the second bot of the lock tests as a real process. The constructor starts this test
 * program again with a marker variable and a filter for the holder case, which takes the lock,
 * prints its answer and sleeps. The parent reads the child's output until that answer arrives, so
 * tests should check Held() before relying on the lock.
 */
#include "lock_holder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdio>
#include <thread>

#include "store/folder_lock.h"

namespace kamora::test {

namespace {

constexpr char kHolderVariable[] = "KAMORA_LOCK_HOLDER";
constexpr char kHolderCase[] = "--gtest_filter=FolderLockHolder.HoldsUntilKilled";
constexpr int kStartTimeoutMs = 30000;

}  // namespace

LockHolder::LockHolder() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHolderVariable), QStringLiteral("1"));
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(QDir::currentPath());
    process_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHolderCase)});
    if (!process_.waitForStarted(kStartTimeoutMs)) {
        ADD_FAILURE() << "the lock holder did not start: " << process_.errorString().toStdString();
        return;
    }
    pid_ = process_.processId();
    // The child's own test output comes first; its answer is a line of its own.
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    // Stops at the answer, at the child's exit or after 30 seconds, whichever comes first.
    while (!output.contains("\nheld ") && process_.state() == QProcess::Running &&
           waited.elapsed() < kStartTimeoutMs) {
        process_.waitForReadyRead(100);
        output += process_.readAllStandardOutput();
    }
    const qsizetype answer = output.indexOf("\nheld ");
    EXPECT_GE(answer, 0) << "the lock holder did not answer: " << output.toStdString();
    // The marker is 6 characters long with its line break, so the next one is the y or n.
    held_ = answer >= 0 && output.mid(answer + 6, 1) == "y";
}

void LockHolder::Kill() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        // Waits until the process is gone, so its lock is no longer held by a live owner.
        process_.waitForFinished();
    }
}

bool IsLockHolder() {
    return qEnvironmentVariableIsSet(kHolderVariable);
}

void HoldLockUntilKilled() {
    FolderLock lock;
    const bool held = lock.Acquire() == FolderLock::Outcome::Held;
    std::printf("\nheld %s\n", held ? "y" : "n");
    // Output to a pipe is buffered and this function never returns, so without the flush the
    // parent would wait in vain.
    std::fflush(stdout);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

}  // namespace kamora::test
