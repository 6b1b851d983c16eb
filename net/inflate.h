#pragma once
// Inflates response bodies ourselves: the clients send their own
// Accept-Encoding header, and Qt then leaves the body as it came.

#include <QByteArray>

namespace kamora {

struct Inflated {
    enum class Outcome { Done, Corrupt, TooLarge };
    Outcome outcome = Outcome::Corrupt;
    QByteArray bytes;  // the whole body when Done, empty otherwise
};

// Decodes a gzip, zlib-wrapped or raw deflate stream (servers that answer
// "Content-Encoding: deflate" send either of the last two). Corrupt when the
// data is none of them or is cut short; TooLarge as soon as the output would
// pass `maxBytes`, so a small bomb never grows past that.
Inflated Inflate(const QByteArray& compressed, qsizetype maxBytes);

}  // namespace kamora
