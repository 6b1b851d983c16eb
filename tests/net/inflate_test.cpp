#include <gtest/gtest.h>
#include <zlib.h>

#include "net/inflate.h"

namespace kamora {
namespace {

// windowBits as deflateInit2 takes them: 15 zlib, 31 gzip, -15 raw.
QByteArray Compress(const QByteArray& data, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY),
        Z_OK);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray SampleBody() {
    QByteArray body = "<response><energy>17</energy></response>";
    for (int i = 0; i < 5000; ++i) {
        body += static_cast<char>(i * 7 % 256);  // larger than one inflate chunk
    }
    return body;
}

TEST(InflateTest, DecodesGzipZlibAndRawDeflate) {
    const QByteArray body = SampleBody();
    for (int windowBits : {31, 15, -15}) {
        const auto inflated = Inflate(Compress(body, windowBits));
        ASSERT_TRUE(inflated.has_value()) << windowBits;
        EXPECT_EQ(*inflated, body) << windowBits;
    }
}

TEST(InflateTest, RejectsTruncatedAndForeignData) {
    const QByteArray gzip = Compress(SampleBody(), 31);
    EXPECT_FALSE(Inflate(gzip.left(gzip.size() / 2)).has_value());
    EXPECT_FALSE(Inflate("plain text, not compressed at all").has_value());
}

}  // namespace
}  // namespace kamora
