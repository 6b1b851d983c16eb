#include <windows.h>

#include "common/console_stop_windows.h"
#include "sim/stop_wait.h"

namespace kamora::sim {

namespace {

HANDLE g_stopEvent = nullptr;

}  // namespace

void PrepareStopWait() {
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A polite stop from another program (taskkill without /F,
    // QProcess::terminate) is WM_CLOSE posted to this thread, which can be
    // posted to only once the thread has a message queue: asking for a
    // message makes one.
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    SetEventOnConsoleStop(g_stopEvent);
}

void WaitForStop() {
    for (;;) {
        if (MsgWaitForMultipleObjects(1, &g_stopEvent, FALSE, INFINITE, QS_POSTMESSAGE) ==
            WAIT_OBJECT_0) {
            return;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_CLOSE || message.message == WM_QUIT) {
                return;
            }
        }
    }
}

}  // namespace kamora::sim
