#include <windows.h>

#include "app/console_text.h"

namespace kamora {

// Fails harmlessly without a console (output to a file or a pipe stays
// UTF-8, as on Linux).
void UseUtf8Console() {
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace kamora
