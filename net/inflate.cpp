#include "net/inflate.h"

#include <zlib.h>

namespace kamora {

namespace {

// Window bits 15 + 32 let zlib detect a gzip or zlib header by itself; -15
// reads a bare deflate stream.
constexpr int kAutoDetectWindowBits = 15 + 32;
constexpr int kRawDeflateWindowBits = -15;

std::optional<QByteArray> InflateWith(const QByteArray& compressed, int windowBits) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());

    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
        if (rc == Z_BUF_ERROR && stream.avail_in == 0) {
            break;  // input ended before the stream did
        }
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<QByteArray> Inflate(const QByteArray& compressed) {
    if (auto wrapped = InflateWith(compressed, kAutoDetectWindowBits)) {
        return wrapped;
    }
    return InflateWith(compressed, kRawDeflateWindowBits);
}

}  // namespace kamora
