#pragma once
// How kamora-sim, the program, waits to be stopped: SIGINT or SIGTERM on
// Linux (stop_wait_unix.cpp); Ctrl-C, Ctrl-Break, its console closing or a
// WM_CLOSE posted to it (taskkill, QProcess::terminate) on Windows
// (stop_wait_windows.cpp).

namespace kamora::sim {

// Before any server thread exists, so that the stop reaches only the wait.
void PrepareStopWait();
// Returns once a stop has been asked for (also one that came before).
void WaitForStop();

}  // namespace kamora::sim
