#pragma once
// The tag rule written out as plainly as possible, with two whole-text
// searches: quadratic when applied element after element, but the reference
// that the linear readers must agree with.

#include <QLatin1Char>
#include <QString>
#include <algorithm>

namespace kamora::test {

inline QString PlainExtractTag(const QString& text, const QString& name) {
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    const qsizetype p = text.indexOf(open) + 1;
    const qsizetype q = text.indexOf(close) + 1;
    qsizetype start = p + open.size();
    const qsizetype count = q - start;
    if (text.size() < start || count < 1) {
        return {};
    }
    start = std::max<qsizetype>(start, 1);
    return text.mid(start - 1, count);
}

}  // namespace kamora::test
