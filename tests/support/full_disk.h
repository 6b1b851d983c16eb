#pragma once
// A file system of its own, 64 KiB of tmpfs, that a test fills to the last
// byte: what a full disk does to the program's files, on a real file system
// that says ENOSPC. Mounting needs root (CAP_SYS_ADMIN); where the runner does
// not allow it, Mounted() is false and the test skips, saying why. POSIX
// only: included by *_posix_test.cpp files alone.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

namespace kamora::test {

class FullDisk {
  public:
    FullDisk() {
        const QByteArray path = QFile::encodeName(dir_.path());
        mounted_ = dir_.isValid() && ::mount("tmpfs", path.constData(), "tmpfs",
                                             MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
        if (!mounted_) {
            why_ = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    ~FullDisk() {
        if (mounted_) {
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
        }
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // Why no file system could be mounted.
    std::string Why() const { return "no tmpfs can be mounted here: " + why_.toStdString(); }
    QString Path() const { return dir_.path(); }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }

    // Takes every free byte into a filler file, then gives `spare` bytes back
    // (whole pages of tmpfs).
    void Fill(qint64 spare = 0) {
        const QByteArray filler = QFile::encodeName(FilePath(kFiller));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const QByteArray page(4096, 'f');
        while (fd >= 0 && ::write(fd, page.constData(), static_cast<size_t>(page.size())) > 0) {
        }
        if (fd >= 0) {
            const off_t size = ::lseek(fd, 0, SEEK_END);
            if (spare > 0 && ::ftruncate(fd, size > spare ? size - spare : 0) != 0) {
                ::perror("ftruncate");
            }
            ::close(fd);
        }
    }
    // Gives all of the filler's space back.
    void Free() { QFile::remove(FilePath(kFiller)); }

    // The folder's files other than the filler.
    QStringList Files() const {
        QStringList files = QDir(Path()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(kFiller);
        return files;
    }

  private:
    static inline const QString kFiller = QStringLiteral("filler");
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_;
};

}  // namespace kamora::test
