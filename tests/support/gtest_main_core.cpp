// gtest entry for the headless core: a QCoreApplication exists for the whole run.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "support/loopback_only.h"

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
