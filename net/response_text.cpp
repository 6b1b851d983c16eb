/*
 * Chooses a charset for an answer's bytes and turns them into text. The one named in the
 * Content-Type header is tried first, then the caller's fallback, and UTF-8 serves when neither is
 * given or known. Four spellings of windows-1251 go through FromCp1251, other names through
 * QStringDecoder.
 */
#include "net/response_text.h"

#include <QByteArrayList>
#include <QStringDecoder>

#include "common/cp1251.h"

namespace kamora {

namespace {

bool IsCp1251(const QString& charset) {
    const QString name = charset.toLower();
    return name == u"windows-1251" || name == u"cp1251" || name == u"x-cp1251" ||
           name == u"win-1251";
}

// False when no charset is given or nobody knows it.
bool TryDecode(const QByteArray& body, const QString& charset, QString* text) {
    if (charset.isEmpty()) {
        return false;
    }
    if (IsCp1251(charset)) {
        *text = FromCp1251(body);
        return true;
    }
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid()) {
        return false;
    }
    *text = decoder.decode(body);
    return true;
}

}  // namespace

QString CharsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    // Starts at 1 because part 0 is the media type. For text/html; Charset="utf-8" the part at
    // index 1 matches whatever its letter case, and utf-8 is returned without the quotes.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        }
        return QString::fromLatin1(value);
    }
    return {};
}

QString DecodeResponseText(const QByteArray& body, const QByteArray& contentType,
                           const QString& fallback) {
    QString text;
    if (TryDecode(body, CharsetOf(contentType), &text) || TryDecode(body, fallback, &text)) {
        return text;
    }
    return QString::fromUtf8(body);
}

}  // namespace kamora
