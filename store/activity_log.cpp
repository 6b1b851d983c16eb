#include "store/activity_log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "common/cp1251.h"
#include "common/day_time.h"
#include "store/log_text.h"

namespace kamora {

namespace {

const QByteArray kCrLf("\r\n");

[[noreturn]] void Fail(const QString& what, const QFileDevice& file) {
    throw LogWriteError(
        (what + file.fileName() + QStringLiteral(": ") + file.errorString()).toStdString());
}

// The whole file as lines ending in CR LF, in windows-1251.
QByteArray AsCp1251Lines(const QString& text) {
    QString normal = WithCrLfBreaks(text);
    if (!normal.isEmpty() && !normal.endsWith(QLatin1String("\r\n"))) {
        normal += QLatin1String("\r\n");
    }
    return ToCp1251(normal);
}

void Rewrite(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Fail(QStringLiteral("Cannot rewrite the log file "), file);
    }
}

QByteArray ReadAll(QFile& file) {
    file.seek(0);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Fail(QStringLiteral("Cannot read the log file "), file);
    }
    return bytes;
}

// The whole file in the form appending relies on. It is closed before the
// new form replaces it: Windows refuses to replace a file that is open.
void RewriteInOurForm(QFile& file) {
    const QByteArray bytes = ReadAll(file);
    file.close();
    Rewrite(file.fileName(), AsCp1251Lines(DecodeLogBytes(bytes)));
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
QByteArray PrepareDayFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("Cannot read the log file "), file);
    }
    const qint64 size = file.size();
    if (StartsWithByteOrderMark(file.read(3))) {
        RewriteInOurForm(file);
        return {};
    }
    if (size == 0) {
        return {};
    }
    file.seek(std::max<qint64>(0, size - 2));
    const QByteArray tail = file.read(2);
    if (tail.endsWith(kCrLf)) {
        return {};
    }
    if (tail.endsWith('\n') || tail == "\n\r") {
        // A bare LF from another writer: only a rewrite turns it into CR LF.
        RewriteInOurForm(file);
        return {};
    }
    if (tail.endsWith('\r')) {
        return QByteArray("\n");
    }
    return kCrLf;
}

// Unbuffered: the line goes to the file in one write, so a kill leaves all of
// it or none of it, save for the rare cut between pages mended above.
void Append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        Fail(QStringLiteral("Cannot write the log file "), file);
    }
}

}  // namespace

ActivityLog::ActivityLog(Clock& clock, QString folder)
    : clock_(clock), folder_(std::move(folder)) {}

void ActivityLog::WriteLog(const QString& text) {
    // The day is fixed before either time is read: a call at midnight may put
    // a time just after midnight into the previous day's file.
    const QDate day = clock_.Now().date();
    const QString path = folder_ + QStringLiteral("/log") +
                         day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
    QDir().mkpath(folder_);
    const QByteArray lead = PrepareDayFile(path);
    Q_EMIT LineAdded(TimeText(clock_.Now().time()) + QStringLiteral(": ") + text);
    const QString fileLine = TimeText(clock_.Now().time()) + QStringLiteral(":\t") + text;
    Append(path, lead + ToCp1251(WithCrLfBreaks(fileLine)) + kCrLf);
}

void ActivityLog::WriteLogIgnoringFailure(const QString& text) {
    try {
        WriteLog(text);
    } catch (const LogWriteError&) {
    }
}

}  // namespace kamora
