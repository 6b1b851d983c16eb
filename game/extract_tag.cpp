#include "game/extract_tag.h"

#include <algorithm>

namespace kamora {

// A plain text search, positions counted from 1 as the callers reckon them:
// Start = P + L where P is the first "<name>" (0 when absent) and L its
// length; Count = Q - Start where Q is the first "</name>" anywhere in the
// text (0 when absent). So a missing opening tag still yields the stretch
// from character L up to the closing tag.
QString ExtractTag(const QString& text, const QString& name) {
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

}  // namespace kamora
