#pragma once
// Turning an answer's bytes into what the clients hand on: read, inflated and
// decoded, never beyond a fixed size and never ending the program when memory
// runs short.

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kamora {

// The largest body, raw or inflated, that an answer may have. Real answers
// are far smaller (a game answer a few tens of kilobytes, a social page a few
// hundred), so this leaves ample room while a broken or hostile server can
// make one attempt cost at most this much (and its text twice that), not all
// of memory.
constexpr qsizetype kMaxBodyBytes = qsizetype{8} * 1024 * 1024;

struct AnswerReading {
    QByteArray contentEncoding;  // the answer's Content-Encoding header
    QByteArray contentType;      // the answer's Content-Type header
    // One character per byte (windows-1251) whatever charset the answer
    // names, so that a reader can turn the text back into the bytes as sent.
    bool oneCharPerByte = false;
    QString fallbackCharset;  // when no charset is named (and not one per byte)
    qsizetype maxBytes = kMaxBodyBytes;
    // The length the answer's head announced for its body as sent (before
    // inflating), or -1 when it named none or sends no body. Fewer bytes
    // mean the connection closed early, and the HTTP layer does not always
    // report that as an error.
    qint64 announcedBytes = -1;
};

struct AnswerBody {
    bool ok = false;  // the body is complete, within the bound, and decoded
    QByteArray bytes;
    QString text;
    QString error;  // why not, for diagnostics only
};

// Reads all of `source`. A body past the bound, one shorter than announced,
// one that does not inflate, and one whose reading runs out of memory come
// back as not ok.
AnswerBody ReadAnswerBody(QIODevice& source, const AnswerReading& how);

}  // namespace kamora
