#include "common/console_stop_windows.h"

namespace kamora {

namespace {

HANDLE g_event = nullptr;

// Runs on a thread the console starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            SetEvent(g_event);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            SetEvent(g_event);
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void SetEventOnConsoleStop(HANDLE event) {
    g_event = event;
    // A program started from a parent that ignores Ctrl-C inherits that; a
    // program that cannot be stopped must not come of it.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace kamora
