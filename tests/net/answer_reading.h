#pragma once
// Reading an answer's body from bytes in memory, as the network layer reads
// it from a reply.

#include <QBuffer>

#include "net/answer_body.h"

namespace kamora::test {

inline AnswerBody Read(const QByteArray& bytes, const AnswerReading& how) {
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    return ReadAnswerBody(source, how);
}

inline AnswerReading Gzip(qsizetype maxBytes = kMaxBodyBytes) {
    AnswerReading how;
    how.contentEncoding = "gzip";
    how.maxBytes = maxBytes;
    return how;
}

}  // namespace kamora::test
