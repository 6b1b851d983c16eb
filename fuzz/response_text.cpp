// Turning a response body into text by the Content-Type's charset or the
// client's fallback.

#include <iterator>

#include "common/cp1251.h"
#include "fuzz/fuzz_support.h"
#include "net/response_text.h"

namespace {

using kamora::CharsetOf;
using kamora::DecodeResponseText;

const char* const kFallbacks[] = {"",       "windows-1251",    "utf-8",
                                  "koi8-r", "no-such-charset", "UTF-16LE"};

// A charset token: letters, digits, '-' and '_'.
QByteArray TokenOf(const std::string& raw) {
    QByteArray token;
    for (const char c : raw) {
        if (QChar::isLetterOrNumber(static_cast<uchar>(c)) && static_cast<uchar>(c) < 128) {
            token.append(c);
        } else if (c == '-' || c == '_') {
            token.append(c);
        }
    }
    return token;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const QString fallback =
        QString::fromLatin1(kFallbacks[in.ConsumeIntegralInRange<std::size_t>(0, 5)]);
    const std::string rawType = in.ConsumeRandomLengthString(64);
    const QByteArray contentType(rawType.data(), static_cast<qsizetype>(rawType.size()));
    const QByteArray body = kamora::fuzz::Bytes(in.ConsumeRemainingBytes<std::uint8_t>());

    (void)CharsetOf(contentType);
    (void)DecodeResponseText(body, contentType, fallback);

    // windows-1251 named or as the fallback: one character per byte.
    const QString cp1251 = kamora::FromCp1251(body);
    KAMORA_FUZZ_CHECK(DecodeResponseText(body, "text/html; charset=windows-1251", fallback) ==
                      cp1251);
    KAMORA_FUZZ_CHECK(DecodeResponseText(body, "text/html; charset=\"CP1251\"", {}) == cp1251);
    KAMORA_FUZZ_CHECK(DecodeResponseText(body, "text/html", QStringLiteral("windows-1251")) ==
                      cp1251);
    // No charset anywhere, or one nobody knows: UTF-8.
    const QString utf8 = QString::fromUtf8(body);
    KAMORA_FUZZ_CHECK(DecodeResponseText(body, "text/html", {}) == utf8);
    KAMORA_FUZZ_CHECK(DecodeResponseText(body, "text/html; charset=no-such-charset", {}) == utf8);

    // The charset parameter is found among others, quoted or not.
    const QByteArray token = TokenOf(rawType);
    const QString expected = QString::fromLatin1(token);
    KAMORA_FUZZ_CHECK(CharsetOf("text/html; q=1; charset=" + token) == expected);
    KAMORA_FUZZ_CHECK(CharsetOf("text/html;Charset = \"" + token + "\" ;x=y") == expected);
    return 0;
}
