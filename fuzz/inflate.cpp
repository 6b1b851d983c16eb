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
    using kamora::Inflate;
    using Outcome = kamora::Inflated::Outcome;
    // Any body within the limit a real client uses, and within a tiny one:
    // whatever comes out never passes the limit.
    const QByteArray body = kamora::fuzz::Bytes(data, size);
    KAMORA_FUZZ_CHECK(Inflate(body, 1 << 20).bytes.size() <= (1 << 20));
    KAMORA_FUZZ_CHECK(Inflate(body, 16).bytes.size() <= 16);

    FuzzedDataProvider in(data, size);
    const int windowBits = kWindowBits[in.ConsumeIntegralInRange(0, 2)];
    const int level = in.ConsumeIntegralInRange(0, 9);
    const qsizetype limit = in.ConsumeIntegralInRange<qsizetype>(0, 4096);
    const QByteArray plain = kamora::fuzz::Bytes(in.ConsumeRemainingBytes<std::uint8_t>());
    const QByteArray compressed = Deflate(plain, windowBits, level);
    const kamora::Inflated whole = Inflate(compressed, plain.size());
    KAMORA_FUZZ_CHECK(whole.outcome == Outcome::Done && whole.bytes == plain);

    // Past the limit the body is refused as a whole, never cut to it.
    const kamora::Inflated bounded = Inflate(compressed, limit);
    if (plain.size() > limit) {
        KAMORA_FUZZ_CHECK(bounded.outcome == Outcome::TooLarge && bounded.bytes.isEmpty());
    } else {
        KAMORA_FUZZ_CHECK(bounded.outcome == Outcome::Done && bounded.bytes == plain);
    }

    // A stream cut short is refused, never read as a shorter body.
    if (!compressed.isEmpty()) {
        const kamora::Inflated cut = Inflate(compressed.chopped(1), plain.size());
        KAMORA_FUZZ_CHECK(cut.outcome != Outcome::Done || cut.bytes == plain);
    }
    return 0;
}
