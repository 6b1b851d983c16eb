/*
 * Turns request text into fields and values, and values into the encodings, digests and compressed
 * bodies that replies need. The functions work on their arguments alone; the one state kept
 * between calls is the random generator, which each thread has for itself. Strings are treated as
 * raw bytes throughout. The parsers report no errors: a broken escape stays as text and an absent
 * field or cookie reads as empty, so callers cannot tell absent from empty. For a signature,
 * SortedLines puts the fields in order and Md5Hex digests the text the caller joins from them.
 */
#include "sim/wire.h"

#include <zlib.h>
#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>

namespace kamora::sim {

namespace {

// The value 0 to 15, with -1 as the mark for no digit, which lets FormDecode test both characters
// before it combines them.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Unicode code points of windows-1251 bytes 0x80..0xBF (0 where unassigned);
// 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// ASCII passes unchanged and the main Cyrillic block is shifted as a whole: U+0416 lies 6 after
// U+0410 and becomes 0xC0 + 6 = 0xC6. Everything else is searched in the table, where the index
// plus 0x80 is the byte.
char Cp1251Byte(char32_t cp) {
    if (cp < 0x80) {
        return static_cast<char>(cp);
    }
    if (cp >= 0x0410 && cp <= 0x044F) {
        return static_cast<char>(0xC0 + (cp - 0x0410));
    }
    for (int i = 0; i < 64; ++i) {
        if (kCp1251High[i] != 0 && kCp1251High[i] == cp) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

// These are zlib's windowBits: 15 is the largest window with a zlib header, adding 16 asks for a
// gzip header and trailer, and a negative value means bare deflate data without either. Compress
// and Decompress share the function so that both sides agree.
int WindowBits(Compression kind) {
    switch (kind) {
        case Compression::Gzip:
            return 15 + 16;
        case Compression::Zlib:
            return 15;
        case Compression::RawDeflate:
            return -15;
    }
    // Reached only by a value outside the enum, which is then treated as Zlib.
    return 15;
}

}  // namespace

std::string FormDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // The length test makes sure both digits exist. A broken escape such as "%4" or "%zz"
            // falls through and is copied as it stands.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The loop's own step passes the percent
            // sign and the extra 2 passes the digits.
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormEncode(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up are valid for isalnum and index the digit table
    // correctly: 0xCF becomes %CF. A space becomes %20, not "+"; FormDecode reads both.
    for (unsigned char c : bytes) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

Fields ParseForm(const std::string& body) {
    Fields fields;
    // Without this an empty body would yield one field with an empty name, because the loop below
    // runs at least once.
    if (body.empty()) {
        return fields;
    }
    std::size_t start = 0;
    // The "<=" keeps a last empty piece: "a=1&" gives the field a and then one with empty name and
    // value. After the final piece start is one past the size, which ends the loop.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string pair = body.substr(start, end - start);
        // Split before decoding, so an encoded "&" or "=" inside a value cannot be taken for a
        // separator. Only the first "=" splits: "a=b=c" is a with the value "b=c".
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos) {
            fields.emplace_back(FormDecode(pair), std::string());
        } else {
            fields.emplace_back(FormDecode(pair.substr(0, eq)), FormDecode(pair.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

std::string FieldValue(const Fields& fields, const std::string& name) {
    for (const auto& [n, v] : fields) {
        if (n == name) {
            return v;
        }
    }
    return {};
}

std::string CookieValue(const std::string& cookieHeader, const std::string& name) {
    std::size_t pos = 0;
    while (pos < cookieHeader.size()) {
        std::size_t end = cookieHeader.find(';', pos);
        if (end == std::string::npos) {
            end = cookieHeader.size();
        }
        std::string item = cookieHeader.substr(pos, end - pos);
        const std::size_t first = item.find_first_not_of(' ');
        // An item of spaces alone needs its own case, since substr throws when given npos as its
        // start.
        item = first == std::string::npos ? std::string() : item.substr(first);
        const std::size_t eq = item.find('=');
        // The whole name must match, so asking for "sid" does not find "remixsid=1". The first
        // match wins, items without "=" are passed over, and the value is returned undecoded.
        if (eq != std::string::npos && item.substr(0, eq) == name) {
            return item.substr(eq + 1);
        }
        pos = end + 1;
    }
    return {};
}

// The digest comes as 32 lowercase hex digits; signature checks compare it as text, so the case
// matters.
std::string Md5Hex(const std::string& bytes) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Md5);
    return digest.toHex().toStdString();
}

std::string RandomHex(std::size_t digits) {
    // One generator per thread, seeded at its first use there, so concurrent callers need no lock.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < digits; ++i) {
        out += hex[rng() % 16];
    }
    return out;
}

std::string Utf8ToCp1251(const std::string& utf8) {
    // Going through UTF-32 gives one element per character, so even a character outside the basic
    // plane becomes a single "?" rather than two.
    const std::u32string text =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU32String();
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        out += Cp1251Byte(cp);
    }
    return out;
}

// An empty result means failure, because even empty input compresses to a few bytes of stream.
std::string Compress(const std::string& bytes, Compression kind) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, WindowBits(kind), 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    // deflate is called just once, so the buffer must hold the complete stream from the start;
    // deflateBound gives the upper limit for this input and these settings.
    std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    // Z_STREAM_END is the only sign that everything was written; a partial stream is dropped.
    return rc == Z_STREAM_END ? out : std::string();
}

// The kind must be the one the data was packed with. An empty result can mean malformed input or a
// stream that really held nothing.
std::string Decompress(const std::string& bytes, Compression kind) {
    z_stream zs{};
    if (inflateInit2(&zs, WindowBits(kind)) != Z_OK) {
        return {};
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    // Each pass yields at most 16384 bytes, so 40000 bytes take three: 16384, 16384 and 7232.
    // Truncated input also ends the loop, as inflate reports Z_BUF_ERROR once it can make no
    // progress.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - zs.avail_out);
    }
    inflateEnd(&zs);
    // Output gathered before an error is thrown away, so callers never see half a body.
    return rc == Z_STREAM_END ? out : std::string();
}

std::string QuoteLine(const std::string& line) {
    // Compared as unsigned: with a signed char, bytes from 0x80 up would be negative and Cyrillic
    // text would be quoted needlessly. An empty line stays without quotes.
    const bool needsQuotes = std::any_of(line.begin(), line.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 32 || c == '"';
    });
    if (!needsQuotes) {
        return line;
    }
    std::string out = "\"";
    for (char c : line) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + '"';
}

// Whole lines are compared, so the "=" takes part: "a1=0" comes before "a=1" because "1" sorts
// before "=". Every field named exactly skipName is left out.
std::vector<std::string> SortedLines(const Fields& fields, const std::string& skipName) {
    std::vector<std::string> lines;
    for (const auto& [name, value] : fields) {
        if (name != skipName) {
            lines.push_back(name + "=" + value);
        }
    }
    // Lines that differ only in letter case count as equal and keep their body order, so the same
    // body gives the same result each time.
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) {
                                                // Folding to lowercase, not uppercase, decides where
                                                // "_" goes: before the letters. A client that signs
                                                // must fold the same way.
                                                return std::tolower(static_cast<unsigned char>(x)) <
                                                       std::tolower(static_cast<unsigned char>(y));
                                            });
    });
    return lines;
}

std::string JsonEscape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Works per byte, not per character: a two-byte UTF-8 letter becomes two escapes,
                // and the reader has to turn them back into bytes. An escape is six characters
                // plus the closing zero, so it fits the buffer.
                if (c < 0x20 || c >= 0x80) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

}  // namespace kamora::sim
