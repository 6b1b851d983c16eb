#include "common/cp1251.h"

#include <array>

namespace kamora {

namespace {

// windows-1251 from 0x80 to 0xBF; below is ASCII, above the 64 letters from
// U+0410 in order. Byte 0x98 is undefined in the code page; it maps to U+0098
// (as ICU's table does) so that every byte round-trips.
constexpr std::array<char16_t, 64> kUpperHalfTo0xBF = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr std::array<char16_t, 256> CharTable() {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 0x80; ++b) {
        table[b] = static_cast<char16_t>(b);
    }
    for (int b = 0x80; b < 0xC0; ++b) {
        table[b] = kUpperHalfTo0xBF[b - 0x80];
    }
    for (int b = 0xC0; b < 0x100; ++b) {
        table[b] = static_cast<char16_t>(0x0410 + (b - 0xC0));
    }
    return table;
}

// Both directions are plain tables made by the compiler: every log line, form
// body and answer goes through them, so a lookup is one index, and as read-only
// data they cost a process nothing at start and are shared by every bot
// running beside it.
constexpr std::array<char16_t, 256> kToChar = CharTable();

constexpr std::array<char, 0x10000> ByteTable() {
    std::array<char, 0x10000> table{};
    for (char& byte : table) {
        byte = '?';
    }
    for (int b = 0; b < 256; ++b) {
        table[kToChar[b]] = static_cast<char>(b);
    }
    return table;
}

constexpr std::array<char, 0x10000> kToByte = ByteTable();

// '?' for a character the code page cannot hold.
char ByteOf(char16_t unit) {
    return kToByte[unit];
}

}  // namespace

QByteArray ToCp1251(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    const QChar* in = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = in[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size && in[i + 1].isLowSurrogate()) {
            ++i;  // a pair: beyond the code page
            *out++ = '?';
        } else if (QChar::isSurrogate(unit)) {
            *out++ = ByteOf(QChar::ReplacementCharacter);
        } else {
            *out++ = ByteOf(unit);
        }
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

QString FromCp1251(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(kToChar[static_cast<uchar>(byte)]);
    }
    return text;
}

}  // namespace kamora
