#include <QFile>

#include "store/lock_file_os.h"

namespace kamora {

// Qt's owner keeps its lock file open without sharing its deletion, so
// Windows refuses to remove a file that a living process holds.
bool RemoveUnheldLockFile(const QString& path, const std::function<bool()>& stillUnowned) {
    return stillUnowned() && QFile::remove(path);
}

}  // namespace kamora
