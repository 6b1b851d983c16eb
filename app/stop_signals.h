#pragma once
// The stop signals as an event on the main loop: on Linux SIGTERM (systemd,
// kill) and SIGINT (Ctrl-C); on Windows the console's Ctrl-C, Ctrl-Break,
// console window closed, log-off and shutdown, and WM_CLOSE posted to the
// main thread (taskkill, QProcess::terminate; a window program without a
// console learns of the session's end from Qt itself). The handler itself
// only records the signal; what stopping means happens on the loop, between
// two steps of whatever runs, so nothing is cut in the middle of a write or
// of Qt's own work. One interface, a file per operating system
// (stop_signals_unix.cpp, stop_signals_windows.cpp).

#include <QObject>
#include <functional>
#include <memory>

namespace kamora {

// Installs the handlers. Call first thing, before the application object
// exists: a signal that arrives from then on waits for the loop instead of
// killing the process outright.
void CatchStopSignals();

// Once the application object exists: `onStop` runs on the event loop for
// every stop signal received since CatchStopSignals, also inside a nested
// wait. Stops watching when the returned object is destroyed.
std::unique_ptr<QObject> WatchStopSignals(std::function<void()> onStop);

}  // namespace kamora
