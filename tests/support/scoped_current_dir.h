#pragma once
// Runs a test inside a fresh temporary folder as the current directory (the
// program's files live relative to it) and goes back when the test ends.

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace kamora::test {

class ScopedCurrentDir {
  public:
    ScopedCurrentDir() : previous_(QDir::currentPath()) {
        EXPECT_TRUE(dir_.isValid());
        EXPECT_TRUE(QDir::setCurrent(dir_.path()));
    }
    ~ScopedCurrentDir() { QDir::setCurrent(previous_); }
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

    QString Path() const { return dir_.path(); }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }

  private:
    QString previous_;
    QTemporaryDir dir_;
};

}  // namespace kamora::test
