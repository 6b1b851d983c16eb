#include "store/log_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "store/activity_log.h"
#include "store/whole_file.h"

namespace kamora {

namespace {

[[noreturn]] void Fail(const QFileDevice& file) {
    throw LogWriteError(file.fileName(), FileErrorReason(file));
}

class DiskLogStorage final : public LogStorage {
  public:
    std::optional<Ends> ReadEnds(const QString& path, int headBytes, int tailBytes) const override {
        QFile file(path);
        if (!file.exists()) {
            return std::nullopt;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            Fail(file);
        }
        Ends ends;
        ends.size = file.size();
        ends.head = file.read(headBytes);
        if (ends.size > 0) {
            file.seek(std::max<qint64>(0, ends.size - tailBytes));
            ends.tail = file.read(tailBytes);
        }
        return ends;
    }

    QByteArray ReadAll(const QString& path) const override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Fail(file);
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            Fail(file);
        }
        return bytes;
    }

    void Replace(const QString& path, const QByteArray& bytes) override {
        if (const std::optional<QString> reason = ReplaceWholeFile(path, bytes)) {
            throw LogWriteError(path, *reason);
        }
    }

    // Unbuffered: the line goes to the file in one write, so a kill leaves
    // all of it or none of it, save for a cut between pages of the file. A
    // full disk may take only the start of it: that start is cut off again,
    // so the next line does not continue a half one.
    void Append(const QString& path, const QByteArray& bytes) override {
        const QFileInfo folder(QFileInfo(path).path());
        if (folder.exists() && !folder.isDir()) {
            throw LogWriteError(path, QStringLiteral("на месте папки ") +
                                          QDir::toNativeSeparators(folder.filePath()) +
                                          QStringLiteral(" лежит файл"));
        }
        QDir().mkpath(folder.filePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                       kOwnerOnly)) {
            Fail(file);
        }
        const qint64 before = file.size();
        qint64 written = 0;
        while (written < bytes.size()) {
            // After a short write, the next one says why.
            const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
            if (n <= 0) {
                const QString reason = FileErrorReason(file);
                file.resize(before);
                throw LogWriteError(path, reason);
            }
            written += n;
        }
    }
};

std::shared_ptr<LogStorage>& Installed() {
    static std::shared_ptr<LogStorage> storage;
    return storage;
}

}  // namespace

// A null pointer brings the disk storage back. Swap only between log calls, since WriteLog holds a
// plain reference that does not keep the storage alive.
void SetLogStorage(std::shared_ptr<LogStorage> storage) {
    Installed() = std::move(storage);
}

LogStorage& CurrentLogStorage() {
    static DiskLogStorage disk;
    const std::shared_ptr<LogStorage>& installed = Installed();
    return installed ? *installed : disk;
}

}  // namespace kamora
