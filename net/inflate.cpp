#include "net/inflate.h"

#include <zlib.h>

#include <algorithm>

namespace kamora {

namespace {

// Window bits 15 + 32 let zlib detect a gzip or zlib header by itself; -15
// reads a bare deflate stream.
constexpr int kAutoDetectWindowBits = 15 + 32;
constexpr int kRawDeflateWindowBits = -15;
constexpr qsizetype kChunkBytes = 16384;

// Ends the stream however the inflating ends: growing the output may throw.
class InflateStream {
  public:
    explicit InflateStream(int windowBits) { ok_ = inflateInit2(&stream_, windowBits) == Z_OK; }
    ~InflateStream() {
        if (ok_) {
            inflateEnd(&stream_);
        }
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    bool Ok() const { return ok_; }
    z_stream& Get() { return stream_; }

  private:
    z_stream stream_{};
    bool ok_ = false;
};

Inflated InflateWith(const QByteArray& compressed, int windowBits, qsizetype maxBytes) {
    InflateStream guard(windowBits);
    if (!guard.Ok()) {
        return {};
    }
    z_stream& stream = guard.Get();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());

    Inflated result;
    QByteArray& out = result.bytes;
    int rc = Z_OK;
    while (rc == Z_OK) {
        // One byte beyond the limit is room enough to tell "too large" from
        // "exactly at the limit".
        const qsizetype room = std::min(kChunkBytes, maxBytes + 1 - out.size());
        const qsizetype before = out.size();
        out.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(room);
        rc = inflate(&stream, Z_NO_FLUSH);
        out.resize(before + room - static_cast<qsizetype>(stream.avail_out));
        if (out.size() > maxBytes) {
            rc = Z_MEM_ERROR;
            result.outcome = Inflated::Outcome::TooLarge;
            break;
        }
        if (rc == Z_BUF_ERROR && stream.avail_in == 0) {
            break;  // input ended before the stream did
        }
    }
    if (rc == Z_STREAM_END) {
        result.outcome = Inflated::Outcome::Done;
    } else {
        result.bytes.clear();
    }
    return result;
}

}  // namespace

Inflated Inflate(const QByteArray& compressed, qsizetype maxBytes) {
    Inflated wrapped = InflateWith(compressed, kAutoDetectWindowBits, maxBytes);
    if (wrapped.outcome != Inflated::Outcome::Corrupt) {
        return wrapped;
    }
    return InflateWith(compressed, kRawDeflateWindowBits, maxBytes);
}

}  // namespace kamora
