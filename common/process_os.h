#pragma once
// What the operating system tells about other processes, behind one interface
// (process_os_unix.cpp, process_os_windows.cpp).

#include <QString>
#include <QtGlobal>

namespace kamora {

// Whether a process with this id exists now (also one of another user).
bool ProcessRunning(qint64 pid);

// The machine's name as Qt's lock files record their owner's host: the host
// name on Unix, the computer (NetBIOS) name on Windows, which differs from
// the host name there in case and length.
QString LockFileHostName();

// Ends this process at once with `code`: no destructors, no atexit handlers,
// and on Windows no library's detach code either, which may wait for a lock
// that a thread ended in the middle of a request still holds.
[[noreturn]] void EndProcessNow(int code);

}  // namespace kamora
