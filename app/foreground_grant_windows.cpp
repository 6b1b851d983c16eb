#include <windows.h>

#include "app/foreground_grant.h"

namespace kamora {

void LetProcessTakeForeground(qint64 pid) {
    if (pid > 0) {
        AllowSetForegroundWindow(static_cast<DWORD>(pid));
    }
}

}  // namespace kamora
