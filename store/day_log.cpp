#include "store/day_log.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include "common/cp1251.h"

namespace kamora {

namespace {

QString DecodeLogBytes(const QByteArray& bytes) {
    struct Mark {
        const char* bytes;
        QStringConverter::Encoding encoding;
    };
    static const Mark kMarks[] = {
        {"\xEF\xBB\xBF", QStringConverter::Utf8},
        {"\xFF\xFE", QStringConverter::Utf16LE},
        {"\xFE\xFF", QStringConverter::Utf16BE},
    };
    for (const Mark& mark : kMarks) {
        const QByteArray markBytes(mark.bytes);
        if (bytes.startsWith(markBytes)) {
            QStringDecoder decoder(mark.encoding, QStringDecoder::Flag::Stateless);
            return decoder.decode(bytes.mid(markBytes.size()));
        }
    }
    return FromCp1251(bytes);
}

// "9:05:07" and "21:05:07"; the separator after the time is ":\t".
const QRegularExpression& TimedLine() {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}:\\d{2}:\\d{2}):\\t(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

}  // namespace

QString DayLogPath(const QString& folder, const QDate& day) {
    return folder + QStringLiteral("/log") + day.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".txt");
}

QList<DayLogLine> ReadDayLog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList texts = DecodeLogBytes(file.readAll()).split(breaks);
    if (!texts.isEmpty() && texts.last().isEmpty()) {
        texts.removeLast();  // the break that ends the last line
    }
    QList<DayLogLine> lines;
    lines.reserve(texts.size());
    for (const QString& text : texts) {
        const QRegularExpressionMatch match = TimedLine().match(text);
        if (match.hasMatch()) {
            lines.append({match.captured(1), match.captured(2)});
        } else {
            lines.append({QString(), text});
        }
    }
    return lines;
}

QString ListLine(const DayLogLine& line) {
    return line.time.isEmpty() ? line.text : line.time + QStringLiteral(": ") + line.text;
}

}  // namespace kamora
