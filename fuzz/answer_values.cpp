// The readers of numbers in game answers: whole numbers and seconds, the
// version page's version, and the control-character trim, on texts read one
// character per byte.

#include <cmath>
#include <limits>

#include "bot/answer_values.h"
#include "common/cp1251.h"
#include "fuzz/fuzz_support.h"

namespace {

using kamora::ParseSeconds;
using kamora::ParseWholeNumber;

// The text a whole number was read from, in the form QString::number writes:
// no plus sign, no leading zeros, no minus before zero.
QString CanonicalWhole(QString text) {
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.front() == u'-';
        text.remove(0, 1);
    }
    // The last digit is kept, so "000" ends as "0" and "-007" as "-7"; "-0" loses its sign below.
    while (text.size() > 1 && text.front() == u'0') {
        text.remove(0, 1);
    }
    return negative && text != u"0" ? u'-' + text : text;
}

void CheckWholeNumbers(const QString& text, qint32 number, quint32 beyond) {
    // Any text may be refused here; only an accepted one must give back the number it spells.
    if (const std::optional<qint32> value = ParseWholeNumber(text)) {
        KAMORA_FUZZ_CHECK(QString::number(*value) == CanonicalWhole(text));
    }
    // An empty optional never equals a number, so a refusal breaks this check too.
    KAMORA_FUZZ_CHECK(ParseWholeNumber(QString::number(number)) == number);
    // Kept in 64 bits so that the sums below can leave the 32-bit range without overflow: with
    // beyond 0 they give 2147483648 and -2147483649, the nearest numbers that must be refused.
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    constexpr qint64 kMin = std::numeric_limits<qint32>::min();
    KAMORA_FUZZ_CHECK(!ParseWholeNumber(QString::number(kMax + 1 + beyond)));
    KAMORA_FUZZ_CHECK(!ParseWholeNumber(QString::number(kMin - 1 - qint64{beyond})));
}

void CheckSeconds(const QString& text, qint32 number) {
    if (const std::optional<double> value = ParseSeconds(text)) {
        KAMORA_FUZZ_CHECK(std::isfinite(*value));
    }
    const QString whole = QString::number(number);
    KAMORA_FUZZ_CHECK(ParseSeconds(whole) == static_cast<double>(number));
    // The half goes away from zero, as the text reads: -3 with ",5" is -3.5, not -2.5. A double
    // holds every such half exactly, so == is enough.
    const double half = number < 0 ? number - 0.5 : number + 0.5;
    KAMORA_FUZZ_CHECK(ParseSeconds(whole + QStringLiteral(",5")) == half);
    KAMORA_FUZZ_CHECK(ParseSeconds(QStringLiteral(" \t") + whole + QStringLiteral(".5\r\n")) ==
                      half);
}

void CheckVersion(const QString& text, qint32 number) {
    if (kamora::IsVersionText(text)) {
        const QString version = text.trimmed();
        // Emptiness is tested first because front() and back() need a character.
        KAMORA_FUZZ_CHECK(!version.isEmpty() && version.front() != u'.' && version.back() != u'.');
        for (const QChar c : version) {
            KAMORA_FUZZ_CHECK((c >= u'0' && c <= u'9') || c == u'.');
        }
        KAMORA_FUZZ_CHECK(!version.contains(QStringLiteral("..")));
    }
    // Widened before the minus: the lowest qint32 has no positive counterpart in 32 bits. -12
    // gives "12.12" and a line break, which must pass.
    const QString digits = QString::number(number < 0 ? -qint64{number} : qint64{number});
    KAMORA_FUZZ_CHECK(kamora::IsVersionText(digits + u'.' + digits + QStringLiteral("\r\n")));
}

void CheckTrim(const QString& text) {
    const QString trimmed = kamora::TrimControl(text);
    KAMORA_FUZZ_CHECK(trimmed.isEmpty() || text.contains(trimmed));
    // Only the two ends are checked; control characters inside the text may stay.
    KAMORA_FUZZ_CHECK(trimmed.isEmpty() ||
                      (trimmed.front().unicode() > 32 && trimmed.back().unicode() > 32));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // FuzzedDataProvider takes integers from the end of the input, so the text is what stands
    // before them. Another order of these reads would change what saved inputs mean.
    const auto number = in.ConsumeIntegral<qint32>();
    const auto beyond = in.ConsumeIntegral<quint32>();
    const QString text =
        kamora::FromCp1251(kamora::fuzz::Bytes(in.ConsumeRemainingBytes<std::uint8_t>()));
    CheckWholeNumbers(text, number, beyond);
    CheckSeconds(text, number);
    CheckVersion(text, number);
    CheckTrim(text);
    (void)kamora::ReReadAsUtf8(text);
    return 0;
}
