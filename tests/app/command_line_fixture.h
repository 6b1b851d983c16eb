/*
 * Runs the built window program as a separate process and hands back its exit code and both output
 * streams for the tests to compare. Tests derive from ProgramTest, which skips them when the build
 * folder is unknown, and then call RunProgram. The offscreen platform is the default, so no
 * display is needed unless a test passes its own environment.
 */
#pragma once
// The window program itself, run where no window is needed: its command line
// in, its exit code and what it wrote out.

#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "support/built_program.h"
#include "support/console_text.h"

namespace kamora::test {

inline QString Program() {
    return BuiltProgram(QStringLiteral("app/kamora-bot"));
}

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline QProcessEnvironment OffscreenEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

inline ProgramRun RunProgram(const QStringList& arguments,
                             const QProcessEnvironment& environment = OffscreenEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(Program(), arguments);
    ProgramRun run;
    // This is also false when the program could not be started, so exitCode stays -1 for both a
    // failed start and a run over 30 seconds.
    if (process.waitForFinished(30000)) {
        run.exitCode = process.exitCode();
    } else {
        process.kill();
        process.waitForFinished();
    }
    run.out = ConsoleText(QString::fromUtf8(process.readAllStandardOutput()));
    run.err = ConsoleText(QString::fromUtf8(process.readAllStandardError()));
    return run;
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("KAMORA_BUILD_DIR")) {
            GTEST_SKIP() << "KAMORA_BUILD_DIR is not set (ctest sets it)";
        }
    }
};

}  // namespace kamora::test
