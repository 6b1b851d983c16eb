#pragma once
// Properties of one INI write, shared by the text model's target and the
// settings file's: the value written reads back, and no other line changes.

#include <QByteArray>
#include <QList>
#include <QString>

#include "common/cp1251.h"
#include "fuzz/fuzz_support.h"

namespace kamora::fuzz {

// Names and values the program writes: one line, no white space around them
// (the reader trims it), and characters the file's encoding holds. A key holds
// no '=' and does not begin with '[' (it would read as a section header), a
// section no ']', and a value is not enclosed in a pair of quotes (the reader
// drops them).
struct IniWrite {
    QString section;
    QString key;
    QString value;
};

inline bool UnicodeIni(const QByteArray& fileBytes) {
    return fileBytes.startsWith("\xEF\xBB\xBF");
}

inline bool Survives(const QString& text, bool unicode) {
    const QString back = unicode ? QString::fromUtf8(text.toUtf8()) : FromCp1251(ToCp1251(text));
    return back == text;
}

inline bool IsOneTrimmedLine(const QString& text, bool unicode) {
    return !text.contains(u'\n') && text == text.trimmed() && Survives(text, unicode);
}

inline bool IsCleanName(const IniWrite& w, bool unicode) {
    return !w.section.contains(QChar(0)) && !w.key.contains(QChar(0)) &&
           IsOneTrimmedLine(w.section, unicode) && !w.section.contains(u']') &&
           IsOneTrimmedLine(w.key, unicode) && !w.key.contains(u'=') && !w.key.startsWith(u'[');
}

inline bool IsCleanValue(const QString& value, bool unicode) {
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                        value.back() == value.front();
    return IsOneTrimmedLine(value, unicode) && !quoted && !value.contains(QChar(0));
}

// A write whose texts hold a line break writes more lines than one.
inline bool IsOneLine(const IniWrite& w) {
    return !w.section.contains(u'\n') && !w.key.contains(u'\n') && !w.value.contains(u'\n');
}

// The lines of a file, each with its line end.
inline QList<QByteArray> LinesOf(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        lines.append(bytes.mid(pos, end - pos));
        pos = end;
    }
    return lines;
}

// `after` is `before` with one line replaced, or with one or two lines
// inserted at one place (a last line without a line end may then have
// gained one); every other line is kept byte for byte.
inline bool KeepsOtherLines(const QByteArray& before, const QByteArray& after) {
    // The byte-order mark stays in front of everything and is no line.
    if (UnicodeIni(before) != UnicodeIni(after)) {
        return false;
    }
    const qsizetype mark = UnicodeIni(before) ? 3 : 0;
    const QList<QByteArray> old = LinesOf(before.mid(mark));
    const QList<QByteArray> now = LinesOf(after.mid(mark));
    const auto same = [](const QByteArray& was, const QByteArray& is) {
        return was == is || (!was.endsWith('\n') && is == was + "\r\n");
    };
    qsizetype prefix = 0;
    while (prefix < old.size() && prefix < now.size() && same(old[prefix], now[prefix])) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    const qsizetype oldChanged = old.size() - prefix - suffix;
    const qsizetype newChanged = now.size() - prefix - suffix;
    return (oldChanged == 1 && newChanged == 1) || (oldChanged == 0 && newChanged <= 2);
}

}  // namespace kamora::fuzz
