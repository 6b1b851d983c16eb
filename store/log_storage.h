#pragma once
// Where the day's log files live: on disk unless a program sets another place
// (the whole-bot fuzz target keeps them in memory, where thousands of runs do
// not each open, seek and append to a file many times). Only the storage of
// the bytes changes: every line is still prepared, encoded and appended in
// the file's own form.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace kamora {

class LogStorage {
  public:
    // The first and last bytes of a file, and its size.
    struct Ends {
        qint64 size = 0;
        QByteArray head;
        QByteArray tail;
    };

    virtual ~LogStorage() = default;
    // nullopt when there is no such file; up to `headBytes` from its start and
    // `tailBytes` from its end (the two may overlap in a short file). Throws
    // LogWriteError when the file is there but cannot be read.
    virtual std::optional<Ends> ReadEnds(const QString& path, int headBytes,
                                         int tailBytes) const = 0;
    // The whole file, or throws LogWriteError.
    virtual QByteArray ReadAll(const QString& path) const = 0;
    // Replaces the file with `bytes`, whole, or throws LogWriteError.
    virtual void Replace(const QString& path, const QByteArray& bytes) = 0;
    // Appends `bytes` in one write, making the file's folder first when it is
    // missing, or throws LogWriteError.
    virtual void Append(const QString& path, const QByteArray& bytes) = 0;
};

// The storage every ActivityLog uses from its next line on; an empty pointer
// restores the files on disk.
void SetLogStorage(std::shared_ptr<LogStorage> storage);
LogStorage& CurrentLogStorage();

}  // namespace kamora
