#include <windows.h>

#include "sim/stop_wait.h"

namespace kamora::sim {

namespace {

HANDLE g_stopEvent = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            SetEvent(g_stopEvent);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            SetEvent(g_stopEvent);
            // Returning ends the process at once; the main thread stops the
            // servers and ends it instead.
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void PrepareStopWait() {
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WaitForStop() {
    WaitForSingleObject(g_stopEvent, INFINITE);
}

}  // namespace kamora::sim
