/*
 * Swaps each line-breaking character for one space in a copy, so the length never changes: CR LF
 * becomes two spaces, and an empty text stays empty.
 */
#include "net/single_line.h"

namespace kamora {

namespace {

bool BreaksLine(QChar c) {
    switch (c.unicode()) {
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case u'\u0085':
        case u'\u2028':
        case u'\u2029':
            return true;
        default:
            return false;
    }
}

}  // namespace

QString SingleLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        if (BreaksLine(c)) {
            c = u' ';
        }
    }
    return line;
}

}  // namespace kamora
