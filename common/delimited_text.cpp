#include "common/delimited_text.h"

namespace kamora {

namespace {

constexpr QChar kQuote = u'"';

bool IsBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// The text ends at its first NUL, as in the classic null-terminated parser;
// without this a NUL would be neither skipped nor consumed and cutting would
// never advance past it.
QStringView UpToNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? QStringView(text) : QStringView(text).left(nul);
}

qsizetype SkipBlanks(QStringView text, qsizetype pos) {
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    return pos;
}

// Reads the quoted item that starts at `pos` (on the opening quote) and
// returns the position just after its closing quote. An item whose closing
// quote is missing runs to the end of the text.
qsizetype ReadQuoted(QStringView text, qsizetype pos, QString& item) {
    ++pos;
    while (pos < text.size()) {
        if (text[pos] != kQuote) {
            item.append(text[pos++]);
            continue;
        }
        if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
            item.append(kQuote);
            pos += 2;
            continue;
        }
        return pos + 1;
    }
    return pos;
}

qsizetype ReadPlain(QStringView text, qsizetype pos, QChar separator, QString& item) {
    const qsizetype start = pos;
    while (pos < text.size() && text[pos].unicode() > 32 && text[pos] != separator) {
        ++pos;
    }
    item = text.mid(start, pos - start).toString();
    return pos;
}

bool NeedsQuotes(const QString& item, QChar separator) {
    for (const QChar c : item) {
        if (c.unicode() <= 32 || c == kQuote || c == separator) {
            return true;
        }
    }
    return false;
}

}  // namespace

QStringList CutDelimited(const QString& whole, QChar separator) {
    const QStringView text = UpToNul(whole);
    QStringList items;
    qsizetype pos = SkipBlanks(text, 0);
    while (pos < text.size()) {
        QString item;
        pos = text[pos] == kQuote ? ReadQuoted(text, pos, item)
                                  : ReadPlain(text, pos, separator, item);
        items.append(item);
        pos = SkipBlanks(text, pos);
        if (pos < text.size() && text[pos] == separator) {
            if (pos + 1 == text.size()) {
                items.append(QString());
            }
            pos = SkipBlanks(text, pos + 1);
        }
    }
    return items;
}

QString QuoteDelimitedItem(const QString& item, QChar separator) {
    if (!NeedsQuotes(item, separator)) {
        return item;
    }
    QString quoted = item;
    quoted.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + quoted + kQuote;
}

QString JoinDelimited(const QStringList& items, QChar separator) {
    // A lone empty item is written as a pair of quotes so that it cuts back
    // into one empty item instead of none.
    if (items.size() == 1 && items.front().isEmpty()) {
        return QStringLiteral("\"\"");
    }
    QString joined;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) {
            joined.append(separator);
        }
        joined.append(QuoteDelimitedItem(items[i], separator));
    }
    return joined;
}

}  // namespace kamora
