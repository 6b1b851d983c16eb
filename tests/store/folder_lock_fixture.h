#pragma once
// The folder lock's tests run in a fresh folder of their own.

#include <gtest/gtest.h>

#include "support/scoped_current_dir.h"

namespace kamora {

class FolderLockTest : public ::testing::Test {
  protected:
    test::ScopedCurrentDir dir_;
};

}  // namespace kamora
