#include "net/single_line.h"

namespace kamora {

namespace {

bool BreaksOrHides(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString SingleLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    // By code point: format characters also lie beyond the first plane.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(unit, text[i + 1]);
            if (BreaksOrHides(c)) {
                line += u' ';
            } else {
                line += unit;
                line += text[i + 1];
            }
            ++i;
        } else {
            line += BreaksOrHides(unit.unicode()) ? QChar(u' ') : unit;
        }
    }
    return line;
}

}  // namespace kamora
