/*
 * Gives the activity log its file access and chooses which storage serves it. The disk storage
 * opens the path afresh in each call and keeps nothing between calls; Fail turns file errors into
 * LogWriteError, the type WriteLogIgnoringFailure drops. CurrentLogStorage prefers an installed
 * storage and otherwise falls back to the disk.
 */
#include "store/log_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "store/activity_log.h"

namespace kamora {

namespace {

[[noreturn]] void Fail(const QString& what, const QFileDevice& file) {
    throw LogWriteError(
        (what + file.fileName() + QStringLiteral(": ") + file.errorString()).toStdString());
}

class DiskLogStorage final : public LogStorage {
  public:
    std::optional<Ends> ReadEnds(const QString& path, int headBytes, int tailBytes) const override {
        QFile file(path);
        // A missing file is the normal start of a day and is kept apart from an unreadable one,
        // which throws.
        if (!file.exists()) {
            return std::nullopt;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            Fail(QStringLiteral("Cannot read the log file "), file);
        }
        Ends ends;
        ends.size = file.size();
        ends.head = file.read(headBytes);
        if (ends.size > 0) {
            // A file shorter than the tail is read from its start: size 1 with tailBytes 2 would
            // give -1, so the seek goes to 0.
            file.seek(std::max<qint64>(0, ends.size - tailBytes));
            ends.tail = file.read(tailBytes);
        }
        return ends;
    }

    QByteArray ReadAll(const QString& path) const override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Fail(QStringLiteral("Cannot read the log file "), file);
        }
        const QByteArray bytes = file.readAll();
        // readAll's result alone does not show an error, and a rewrite built on a partial read
        // would lose the rest of the log.
        if (file.error() != QFileDevice::NoError) {
            Fail(QStringLiteral("Cannot read the log file "), file);
        }
        return bytes;
    }

    void Replace(const QString& path, const QByteArray& bytes) override {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.commit()) {
            Fail(QStringLiteral("Cannot rewrite the log file "), file);
        }
    }

    // Unbuffered: the line goes to the file in one write, so a kill leaves
    // all of it or none of it, save for a cut between pages of the file.
    void Append(const QString& path, const QByteArray& bytes) override {
        // The result is not needed: if the folder could not be made, the open below fails and
        // throws.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
            file.write(bytes) != bytes.size() || !file.flush()) {
            Fail(QStringLiteral("Cannot write the log file "), file);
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
