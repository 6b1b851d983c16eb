/*
 * Turns one answer into bytes and text: the size bound comes first, then the announced length,
 * then any compression is undone, and the bytes that result are decoded. A step that fails returns
 * an AnswerBody with ok still false and nothing but an error text. Running out of memory is caught
 * in the outer function, so callers see it as one more failed answer.
 */
#include "net/answer_body.h"

#include <new>

#include "common/cp1251.h"
#include "net/inflate.h"
#include "net/response_text.h"

namespace kamora {

namespace {

bool IsCompressed(const QByteArray& contentEncoding) {
    const QByteArray coding = contentEncoding.trimmed().toLower();
    return coding == "gzip" || coding == "x-gzip" || coding == "deflate";
}

AnswerBody Failed(const QString& error) {
    AnswerBody body;
    body.error = error;
    return body;
}

AnswerBody ReadBounded(QIODevice& source, const AnswerReading& how) {
    const QString tooLarge = QStringLiteral("the answer is larger than %1 bytes").arg(how.maxBytes);
    // Refuses before readAll() has to allocate room for the oversized body.
    if (source.bytesAvailable() > how.maxBytes) {
        return Failed(tooLarge);
    }
    AnswerBody body;
    body.bytes = source.readAll();
    if (body.bytes.size() > how.maxBytes) {
        return Failed(tooLarge);
    }
    // The announced length counts bytes as sent, so this comparison has to come before inflating.
    // With 500 announced and 320 read the answer fails; -1 skips the check.
    if (how.announcedBytes >= 0 && body.bytes.size() < how.announcedBytes) {
        return Failed(QStringLiteral("the answer ended after %1 of the %2 bytes it announced")
                          .arg(body.bytes.size())
                          .arg(how.announcedBytes));
    }
    // An empty body is left alone, because Inflate would report it as Corrupt.
    if (!body.bytes.isEmpty() && IsCompressed(how.contentEncoding)) {
        Inflated inflated = Inflate(body.bytes, how.maxBytes);
        switch (inflated.outcome) {
            case Inflated::Outcome::Done:
                body.bytes = std::move(inflated.bytes);
                break;
            case Inflated::Outcome::Corrupt:
                return Failed(QStringLiteral("the compressed answer does not inflate"));
            case Inflated::Outcome::TooLarge:
                return Failed(tooLarge + QStringLiteral(" once inflated"));
        }
    }
    body.text = how.oneCharPerByte
                    ? FromCp1251(body.bytes)
                    : DecodeResponseText(body.bytes, how.contentType, how.fallbackCharset);
    body.ok = true;
    return body;
}

}  // namespace

AnswerBody ReadAnswerBody(QIODevice& source, const AnswerReading& how) {
    try {
        return ReadBounded(source, how);
    } catch (const std::bad_alloc&) {
        // What was read so far is gone with the stack; the attempt fails and
        // the caller's retry rules decide what comes next.
        return Failed(QStringLiteral("out of memory while reading the answer"));
    }
}

}  // namespace kamora
