#include "bot/answer_values.h"

#include <cmath>
#include <limits>

#include "common/cp1251.h"

namespace kamora {

std::optional<qint32> ParseWholeNumber(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // The extra 1 lets 2147483648 through for the minus sign; without one, the range check
        // below refuses it.
        if (value > qint64{std::numeric_limits<qint32>::max()} + 1) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min()) {
        return std::nullopt;
    }
    return static_cast<qint32>(value);
}

std::optional<double> ParseSeconds(const QString& text) {
    QString t = TrimControl(text);
    // Only plain decimal forms: no exponent, no "inf"/"nan" that toDouble
    // would otherwise take.
    int separators = 0;
    int digits = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // isDigit also accepts digits of other scripts, hence the ASCII limit.
        if (c.isDigit() && c.unicode() < 128) {
            ++digits;
        } else if (c == u'.' || c == u',') {
            ++separators;
        } else if ((c == u'-' || c == u'+') && i == 0) {
        } else {
            return std::nullopt;
        }
    }
    // "1,5" gives 1.5, but "1,234.5" has two separators and is refused.
    if (digits == 0 || separators > 1) {
        return std::nullopt;
    }
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString ReReadAsUtf8(const QString& cp1251Text) {
    return QString::fromUtf8(ToCp1251(cp1251Text));
}

bool IsVersionText(const QString& text) {
    const QString version = text.trimmed();
    bool digitBefore = false;
    for (const QChar c : version) {
        if (c >= u'0' && c <= u'9') {
            digitBefore = true;
        } else if (c == u'.' && digitBefore) {
            digitBefore = false;
        } else {
            return false;
        }
    }
    return digitBefore;
}

QString TrimControl(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Text made only of such characters ends with begin equal to end and comes back empty.
    while (begin < end && text[begin].unicode() <= 32) {
        ++begin;
    }
    while (end > begin && text[end - 1].unicode() <= 32) {
        --end;
    }
    return text.mid(begin, end - begin);
}

}  // namespace kamora
