// windows-1251 both ways: every byte reads and writes back, every character
// is written as its byte or as '?'.

#include <cstring>
#include <vector>

#include "common/cp1251.h"
#include "fuzz/fuzz_support.h"

namespace {

using kamora::FromCp1251;
using kamora::ToCp1251;

void CheckBytes(const QByteArray& bytes) {
    const QString text = FromCp1251(bytes);
    KAMORA_FUZZ_CHECK(text.size() == bytes.size());
    KAMORA_FUZZ_CHECK(ToCp1251(text) == bytes);
}

void CheckText(const QString& text) {
    const QByteArray bytes = ToCp1251(text);
    const QList<uint> codePoints = text.toUcs4();
    KAMORA_FUZZ_CHECK(bytes.size() == codePoints.size());
    const QString back = FromCp1251(bytes);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        KAMORA_FUZZ_CHECK(bytes[i] == '?' || back[i].unicode() == codePoints[i]);
        KAMORA_FUZZ_CHECK(codePoints[i] != u'?' || bytes[i] == '?');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = kamora::fuzz::Bytes(data, size);
    CheckBytes(bytes);
    CheckText(QString::fromUtf8(bytes));
    // UTF-16 as it comes, lone surrogates included.
    std::vector<char16_t> units(size / 2);
    if (!units.empty()) {
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    }
    CheckText(QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())));
    return 0;
}
