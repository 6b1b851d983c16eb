// The log on an existing day file of any content: after a line is written the
// file is whole CR LF lines ending in that line, what was there is kept as it
// was unless the file had to be converted, and the next line is simply
// appended.

#include <QDir>
#include <QFile>

#include "common/clock.h"
#include "common/cp1251.h"
#include "fuzz/fuzz_support.h"
#include "store/activity_log.h"

namespace {

using kamora::fuzz::ReadFile;
using kamora::fuzz::WriteFile;

const QByteArray kCrLf("\r\n");
const QDateTime kNow(QDate(2024, 3, 1), QTime(12, 0, 5));

// The bytes of one written line: every line break in the text made CR LF.
// (Plain replacing: a regular expression matches nothing in a text with an
// unpaired surrogate.)
QByteArray FileLine(const QString& text) {
    QString line = QStringLiteral("12:00:05:\t") + text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\r', u'\n')
        .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return kamora::ToCp1251(line) + kCrLf;
}

bool StartsWithMark(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
           bytes.startsWith("\xFE\xFF");
}

// Every CR is followed by LF and every LF preceded by CR.
bool OnlyCrLfBreaks(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
            return false;
        }
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            return false;
        }
    }
    return true;
}

// What an unconverted file must have gained before the new line.
QByteArray Completion(const QByteArray& old) {
    if (old.isEmpty() || old.endsWith(kCrLf)) {
        return {};
    }
    return old.endsWith('\r') ? QByteArray("\n") : kCrLf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const QString text = kamora::fuzz::Utf8(in.ConsumeRandomLengthString(64));
    const QByteArray old = kamora::fuzz::Bytes(in.ConsumeRemainingBytes<std::uint8_t>());

    const QString folder = kamora::fuzz::ScratchFolder() + QStringLiteral("/log");
    const QString path = folder + QStringLiteral("/log2024-03-01.txt");
    QDir().mkpath(folder);
    WriteFile(path, old);

    kamora::VirtualClock clock(kNow);
    kamora::ActivityLog log(clock, folder);
    log.WriteLog(text);

    const QByteArray line = FileLine(text);
    const QByteArray after = ReadFile(path);
    KAMORA_FUZZ_CHECK(after.endsWith(line));
    const QByteArray kept = after.chopped(line.size());
    const bool converted =
        StartsWithMark(old) || (old.endsWith('\n') && !old.endsWith(kCrLf)) || old.endsWith("\n\r");
    if (converted) {
        KAMORA_FUZZ_CHECK(OnlyCrLfBreaks(kept));
    } else {
        KAMORA_FUZZ_CHECK(kept == old + Completion(old));
    }

    // A file that does not begin like a byte-order mark now takes the next
    // line as it is.
    if (!StartsWithMark(after)) {
        log.WriteLog(text);
        KAMORA_FUZZ_CHECK(ReadFile(path) == after + line);
    }
    return 0;
}
