#pragma once
// Inflates response bodies ourselves: the clients send their own
// Accept-Encoding header, and Qt then leaves the body as it came.

#include <QByteArray>
#include <optional>

namespace kamora {

// Decodes a gzip, zlib-wrapped or raw deflate stream (servers that answer
// "Content-Encoding: deflate" send either of the last two). nullopt when the
// data is none of them or is cut short.
std::optional<QByteArray> Inflate(const QByteArray& compressed);

}  // namespace kamora
