/*
 * Turns the raw bytes of a log file into text and cuts text into lines. One table of byte-order
 * marks serves both the yes-or-no test and the decoding, so the two agree on which files are
 * Unicode. Rewriting the breaks as CR LF is the same split joined again.
 */
#include "store/log_text.h"

#include <QStringDecoder>
#include <optional>

#include "common/cp1251.h"

namespace kamora {

namespace {

struct ByteOrderMark {
    const char* bytes;
    QStringConverter::Encoding encoding;
};

// Marks are compared and measured as zero-terminated strings, so an entry holding a zero byte
// would be cut short.
const ByteOrderMark kMarks[] = {
    {"\xEF\xBB\xBF", QStringConverter::Utf8},
    {"\xFF\xFE", QStringConverter::Utf16LE},
    {"\xFE\xFF", QStringConverter::Utf16BE},
};

std::optional<ByteOrderMark> MarkAtStart(const QByteArray& bytes) {
    for (const ByteOrderMark& mark : kMarks) {
        if (bytes.startsWith(mark.bytes)) {
            return mark;
        }
    }
    return std::nullopt;
}

}  // namespace

bool StartsWithByteOrderMark(const QByteArray& bytes) {
    return MarkAtStart(bytes).has_value();
}

QString DecodeLogBytes(const QByteArray& bytes) {
    const std::optional<ByteOrderMark> mark = MarkAtStart(bytes);
    if (!mark) {
        return FromCp1251(bytes);
    }
    QStringDecoder decoder(mark->encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes.mid(qstrlen(mark->bytes)));
}

// A plain scan, not a regular expression: a UTF-16 file can hold an unpaired
// surrogate, and a regular expression matches nothing at all in such a text.
QStringList SplitAtLineBreaks(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') {
            continue;
        }
        lines.append(text.mid(start, i - start));
        // CR LF is one break: in "a\r\nb" the LF is stepped over, giving "a" and "b" with no empty
        // line between.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    // Added even when empty, so the join in WithCrLfBreaks keeps a final break.
    lines.append(text.mid(start));
    return lines;
}

QString WithCrLfBreaks(const QString& text) {
    return SplitAtLineBreaks(text).join(QStringLiteral("\r\n"));
}

}  // namespace kamora
