#include "store/activity_log.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "common/cp1251.h"
#include "common/day_time.h"
#include "store/log_storage.h"
#include "store/log_text.h"

namespace kamora {

namespace {

const QByteArray kCrLf("\r\n");

// The whole file as lines ending in CR LF, in windows-1251.
QByteArray AsCp1251Lines(const QString& text) {
    QString normal = WithCrLfBreaks(text);
    if (!normal.isEmpty() && !normal.endsWith(QLatin1String("\r\n"))) {
        normal += QLatin1String("\r\n");
    }
    return ToCp1251(normal);
}

// The whole file in the form appending relies on. The storage reads it whole
// before it replaces it: Windows refuses to replace a file that is open.
void RewriteInOurForm(LogStorage& storage, const QString& path) {
    storage.Replace(path, AsCp1251Lines(DecodeLogBytes(storage.ReadAll(path))));
}

// Brings an existing day's file into the form that appending relies on
// (windows-1251, no byte-order mark, CR LF line ends) and returns what must
// precede the new line so that the file reads as whole lines. Only the first
// and last bytes are looked at, unless the file needs converting.
//
// A file can end in half a line: the program may be killed or the power cut
// while a line is being appended (the kernel may stop a write between pages
// of the file, and a disk may lose the end of what it was given). That half
// is ended with CR LF and kept, not cut off: it stays a line of its own, the
// new line after it is whole, and nothing already on disk is rewritten.
QByteArray PrepareDayFile(LogStorage& storage, const QString& path) {
    const std::optional<LogStorage::Ends> ends = storage.ReadEnds(path, 3, 2);
    if (!ends) {
        return {};
    }
    if (StartsWithByteOrderMark(ends->head)) {
        RewriteInOurForm(storage, path);
        return {};
    }
    if (ends->size == 0) {
        return {};
    }
    const QByteArray& tail = ends->tail;
    if (tail.endsWith(kCrLf)) {
        return {};
    }
    if (tail.endsWith('\n') || tail == "\n\r") {
        // A bare LF from another writer: only a rewrite turns it into CR LF.
        RewriteInOurForm(storage, path);
        return {};
    }
    if (tail.endsWith('\r')) {
        return QByteArray("\n");
    }
    return kCrLf;
}

}  // namespace

LogWriteError::LogWriteError(const QString& path, const QString& reason)
    : std::runtime_error(
          (QStringLiteral("Cannot write the log file ") + path + QStringLiteral(": ") + reason)
              .toStdString()),
      path_(path),
      reason_(reason) {}

ActivityLog::ActivityLog(Clock& clock, QString folder)
    : clock_(clock), folder_(std::move(folder)) {}

void ActivityLog::WriteLog(const QString& text) {
    // The day is fixed before either time is read: a call at midnight may put
    // a time just after midnight into the previous day's file.
    const QDate day = clock_.Now().date();
    const QString path = folder_ + QStringLiteral("/log") +
                         day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
    LogStorage& storage = CurrentLogStorage();
    try {
        const QByteArray lead = PrepareDayFile(storage, path);
        const QDateTime now = clock_.Now();
        Q_EMIT LineAdded(TimeText(now.time()) + QStringLiteral(": ") + text);
        Q_EMIT Written(now, text);
        // The file line reads the clock again, after the list line.
        const QString fileLine = TimeText(clock_.Now().time()) + QStringLiteral(":\t") + text;
        storage.Append(path, lead + ToCp1251(WithCrLfBreaks(fileLine)) + kCrLf);
    } catch (const LogWriteError& error) {
        WriteFailed(error);
        throw;
    }
    failing_ = false;
}

// Every caller drops the error (a log that cannot be written must not stop
// the bot), so without this line the lines would vanish in silence. Once per
// run of failures: during an outage the retries log a line a second.
void ActivityLog::WriteFailed(const LogWriteError& error) {
    if (failing_) {
        return;
    }
    failing_ = true;
    const QString text =
        QStringLiteral(
            "Не удалось записать журнал в файл %1: %2. Строки журнала "
            "видны только здесь, пока запись снова не станет возможной.")
            .arg(QDir::toNativeSeparators(QFileInfo(error.Path()).absoluteFilePath()),
                 error.Reason());
    const QDateTime now = clock_.Now();
    Q_EMIT LineAdded(TimeText(now.time()) + QStringLiteral(": ") + text);
    // A watcher of the bot's lines (the accounts window) hears it too.
    Q_EMIT Written(now, text);
}

void ActivityLog::WriteLogIgnoringFailure(const QString& text) {
    try {
        WriteLog(text);
    } catch (const LogWriteError&) {
    }
}

}  // namespace kamora
