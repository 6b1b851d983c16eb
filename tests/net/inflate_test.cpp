#include <gtest/gtest.h>
#include <zlib.h>

#include "gzip_zeros.h"
#include "net/answer_body.h"
#include "net/inflate.h"

namespace kamora {
namespace {

using test::GzipOfZeros;
using Outcome = Inflated::Outcome;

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
        const Inflated inflated = Inflate(Compress(body, windowBits), kMaxBodyBytes);
        ASSERT_EQ(inflated.outcome, Outcome::Done) << windowBits;
        EXPECT_EQ(inflated.bytes, body) << windowBits;
    }
}

TEST(InflateTest, RejectsTruncatedAndForeignData) {
    const QByteArray gzip = Compress(SampleBody(), 31);
    EXPECT_EQ(Inflate(gzip.left(gzip.size() / 2), kMaxBodyBytes).outcome, Outcome::Corrupt);
    EXPECT_EQ(Inflate("plain text, not compressed at all", kMaxBodyBytes).outcome,
              Outcome::Corrupt);
}

TEST(InflateTest, StopsAtTheLimitInEveryEncoding) {
    const QByteArray body = SampleBody();
    for (int windowBits : {31, 15, -15}) {
        const QByteArray compressed = Compress(body, windowBits);
        EXPECT_EQ(Inflate(compressed, body.size()).outcome, Outcome::Done) << windowBits;
        const Inflated over = Inflate(compressed, body.size() - 1);
        EXPECT_EQ(over.outcome, Outcome::TooLarge) << windowBits;
        EXPECT_TRUE(over.bytes.isEmpty()) << windowBits;
    }
}

// About a megabyte on the wire, a gigabyte inflated: stopped at the limit,
// never grown to the whole.
TEST(InflateTest, AGzipBombStopsAtTheLimit) {
    const QByteArray bomb = GzipOfZeros(1024);
    ASSERT_LT(bomb.size(), 2 * 1024 * 1024);
    EXPECT_EQ(Inflate(bomb, kMaxBodyBytes).outcome, Outcome::TooLarge);
    // The same construction within the limit is a sound body.
    const Inflated small = Inflate(GzipOfZeros(3), kMaxBodyBytes);
    ASSERT_EQ(small.outcome, Outcome::Done);
    EXPECT_EQ(small.bytes, QByteArray(3 * 1024 * 1024, '\0'));
}

}  // namespace
}  // namespace kamora
