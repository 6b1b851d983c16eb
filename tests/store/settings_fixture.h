#pragma once
// The program's own settings file, ".\options.ini" of the current folder, in
// a fresh folder for each test.

#include <gtest/gtest.h>
#include <QString>

#include "store/settings.h"
#include "support/scoped_current_dir.h"

namespace kamora {

inline const QString kPath = QStringLiteral("./options.ini");

class SettingsTest : public ::testing::Test {
  protected:
    test::ScopedCurrentDir dir_;
    Settings settings_{kPath};
};

}  // namespace kamora
