// Inflating response bodies: any bytes as a body, and the three encodings of
// any bytes read back.

#include <zlib.h>

#include "fuzz/fuzz_support.h"
#include "net/inflate.h"

namespace {

// Window bits of gzip, zlib-wrapped and raw deflate.
constexpr int kWindowBits[] = {15 + 16, 15, -15};

QByteArray Deflate(const QByteArray& plain, int windowBits, int level) {
    z_stream stream{};
    KAMORA_FUZZ_CHECK(deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) ==
                      Z_OK);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(plain.size()))),
                   '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    KAMORA_FUZZ_CHECK(deflate(&stream, Z_FINISH) == Z_STREAM_END);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = kamora::fuzz::Bytes(data, size);
    (void)kamora::Inflate(body);

    FuzzedDataProvider in(data, size);
    const int windowBits = kWindowBits[in.ConsumeIntegralInRange(0, 2)];
    const int level = in.ConsumeIntegralInRange(0, 9);
    const QByteArray plain = kamora::fuzz::Bytes(in.ConsumeRemainingBytes<std::uint8_t>());
    const QByteArray compressed = Deflate(plain, windowBits, level);
    KAMORA_FUZZ_CHECK(kamora::Inflate(compressed) == plain);

    // A stream cut short is refused, never read as a shorter body.
    if (!compressed.isEmpty()) {
        const std::optional<QByteArray> cut = kamora::Inflate(compressed.chopped(1));
        KAMORA_FUZZ_CHECK(!cut || *cut == plain);
    }
    return 0;
}
