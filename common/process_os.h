#pragma once
// What the operating system tells about other processes, behind one interface
// (process_os_unix.cpp, process_os_windows.cpp).

#include <QtGlobal>

namespace kamora {

// Whether a process with this id exists now (also one of another user).
bool ProcessRunning(qint64 pid);

}  // namespace kamora
