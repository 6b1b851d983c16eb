#pragma once
// A gzip body that inflates to any number of MiB of zeros while staying
// about a thousand times smaller, built without ever holding the inflated
// size: one MiB is deflated once, up to a full flush (which leaves the stream
// byte-aligned and needing no earlier bytes), and that piece is repeated.

#include <zlib.h>

#include <QByteArray>
#include <QtEndian>

namespace kamora::test {

inline QByteArray DeflateRaw(const QByteArray& data, int flush) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

inline QByteArray GzipOfZeros(int mebibytes) {
    const QByteArray oneMiB(1024 * 1024, '\0');
    const QByteArray piece = DeflateRaw(oneMiB, Z_FULL_FLUSH);
    const QByteArray finalBlock = DeflateRaw({}, Z_FINISH);

    uLong crc = crc32(0L, Z_NULL, 0);
    const uLong pieceCrc = crc32(crc, reinterpret_cast<const Bytef*>(oneMiB.constData()),
                                 static_cast<uInt>(oneMiB.size()));
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    gzip.reserve(10 + piece.size() * mebibytes + finalBlock.size() + 8);
    for (int i = 0; i < mebibytes; ++i) {
        gzip += piece;
        crc = crc32_combine(crc, pieceCrc, oneMiB.size());
    }
    gzip += finalBlock;
    char trailer[8];
    qToLittleEndian(static_cast<quint32>(crc), trailer);
    // ISIZE: the inflated length modulo 2^32.
    qToLittleEndian(static_cast<quint32>(static_cast<quint64>(mebibytes) << 20), trailer + 4);
    gzip.append(trailer, 8);
    return gzip;
}

}  // namespace kamora::test
