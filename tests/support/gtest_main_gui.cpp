// gtest entry for the window tests: a QApplication (offscreen unless a display
// is given) exists for the whole run.
#include <gtest/gtest.h>
#include <QApplication>

#include "support/loopback_only.h"

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
