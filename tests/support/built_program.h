#pragma once
// The programs of this build as the tests start them: the build folder that
// ctest names in KAMORA_BUILD_DIR, the program's place in it, and the ending
// the system gives programs (".exe" on Windows), so that a check that the
// file exists finds it.

#include <QString>

namespace kamora::test {

// `place` is the program's path in the build folder, e.g. "app/kamora-bot".
// Empty when KAMORA_BUILD_DIR is not set.
QString BuiltProgram(const QString& place);

}  // namespace kamora::test
