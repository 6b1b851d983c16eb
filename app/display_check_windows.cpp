#include "app/command_line.h"

namespace kamora {

// A Windows session always has a desktop to show the window on; a platform
// named in QT_QPA_PLATFORM (offscreen, for tests) needs none either.
bool DisplayLooksAvailable(const QProcessEnvironment&) {
    return true;
}

}  // namespace kamora
