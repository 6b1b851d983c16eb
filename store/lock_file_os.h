#pragma once
// Removing a lock file that no living process holds, behind one interface
// (lock_file_os_unix.cpp, lock_file_os_windows.cpp).

#include <QString>
#include <functional>

namespace kamora {

// Removes the lock file at `path` when no process holds it open as its lock
// and `stillUnowned` (asked while that is sure) agrees. True when the file is
// gone, so the lock can be taken anew.
bool RemoveUnheldLockFile(const QString& path, const std::function<bool()>& stillUnowned);

}  // namespace kamora
