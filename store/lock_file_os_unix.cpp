#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>

#include "store/lock_file_os.h"

namespace kamora {

// Qt's owner holds a flock() on its lock file for as long as it lives, from
// the moment it has made the file until it removes it; while this process
// holds that flock instead, no owner can appear, so the file is checked once
// more and removed. Only the file that was checked is removed: the name must
// still lead to it.
bool RemoveUnheldLockFile(const QString& path, const std::function<bool()>& stillUnowned) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return errno == ENOENT;
    }
    bool removed = false;
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino && stillUnowned()) {
        removed = ::unlink(name.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

}  // namespace kamora
