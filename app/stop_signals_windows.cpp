#include <windows.h>
#include <QWinEventNotifier>

#include "app/stop_signals.h"

namespace kamora {

namespace {

// Set by the console's handler thread; the notifier wakes whichever event
// loop of the main thread runs (nested ones included). Auto-reset: each
// wake-up consumes it.
HANDLE g_stopEvent = nullptr;

// Runs on a thread the console starts for the event.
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
            // Windows ends the process as soon as this returns (or when its
            // grace period runs out). Staying here lets the main thread stop
            // in order and end the process itself, which ends this wait too.
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void CatchStopSignals() {
    if (g_stopEvent != nullptr) {
        return;
    }
    g_stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (g_stopEvent == nullptr) {
        return;
    }
    // A console program started from a parent that ignores Ctrl-C inherits
    // that; a bot that cannot be stopped must not come of it.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::unique_ptr<QObject> WatchStopSignals(std::function<void()> onStop) {
    if (g_stopEvent == nullptr) {
        return std::make_unique<QObject>();
    }
    auto notifier = std::make_unique<QWinEventNotifier>(g_stopEvent);
    QObject::connect(notifier.get(), &QWinEventNotifier::activated,
                     [onStop = std::move(onStop)] { onStop(); });
    return notifier;
}

}  // namespace kamora
