// Whether a process runs, as the folder lock asks it about the lock's owner.
#include "common/process_os.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

namespace kamora {
namespace {

TEST(ProcessRunning, ThisOneRunsAnEndedOneAndNoneDoNot) {
    EXPECT_TRUE(ProcessRunning(QCoreApplication::applicationPid()));
    EXPECT_FALSE(ProcessRunning(0));
    EXPECT_FALSE(ProcessRunning(-5));

    // This program again, waiting until its input closes.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KAMORA_PROCESS_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ProcessRunningChild.WaitsForItsInputToClose"});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProcessRunning(pid));
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    // Its id may be given to a new process some day, but not this soon.
    EXPECT_FALSE(ProcessRunning(pid));
}

TEST(ProcessRunningChild, WaitsForItsInputToClose) {
    if (qEnvironmentVariable("KAMORA_PROCESS_CHILD") != QLatin1String("1")) {
        GTEST_SKIP() << "the process that ProcessRunning's test watches";
    }
    while (std::getchar() != EOF) {
    }
}

}  // namespace
}  // namespace kamora
