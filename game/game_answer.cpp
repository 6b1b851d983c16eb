#include "game/game_answer.h"

#include <QSet>
#include <QStringView>

namespace kamora {

namespace {

bool IsNameStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

bool IsNameChar(QChar c) {
    const char16_t u = c.unicode();
    return IsNameStart(c) || (u >= u'0' && u <= u'9');
}

// The element name that begins at `from` (empty when none does).
QStringView NameAt(QStringView text, qsizetype from) {
    if (from >= text.size() || !IsNameStart(text[from])) {
        return {};
    }
    qsizetype end = from + 1;
    while (end < text.size() && IsNameChar(text[end])) {
        ++end;
    }
    return text.mid(from, end - from);
}

// "<html>", "<body class=...>", "<HEAD/>": a tag of a web page, whatever its
// attributes and letter case.
bool IsPageTag(QStringView name, QStringView text, qsizetype after) {
    static const QLatin1StringView kPageTags[] = {
        QLatin1StringView("html"), QLatin1StringView("head"), QLatin1StringView("body")};
    if (after < text.size() && text[after] != u'>' && text[after] != u'/' &&
        text[after].unicode() > 32) {
        return false;
    }
    for (const QLatin1StringView tag : kPageTags) {
        if (name.compare(tag, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// One pass over the text: every opening tag's name is remembered, and a
// closing tag of a name already opened makes a whole element. So a body of
// random bytes, however many "<" it holds, costs one look at each character.
bool IsGameAnswer(const QString& answer) {
    const QStringView text(answer);
    QSet<QStringView> opened;
    bool wholeElement = false;
    for (qsizetype lt = text.indexOf(u'<'); lt >= 0; lt = text.indexOf(u'<', lt + 1)) {
        if (text.mid(lt + 1).startsWith(QLatin1StringView("!doctype"), Qt::CaseInsensitive)) {
            return false;
        }
        const bool closing = lt + 1 < text.size() && text[lt + 1] == u'/';
        const qsizetype nameAt = lt + (closing ? 2 : 1);
        const QStringView name = NameAt(text, nameAt);
        if (name.isEmpty()) {
            continue;
        }
        const qsizetype after = nameAt + name.size();
        if (!closing && IsPageTag(name, text, after)) {
            return false;
        }
        if (after >= text.size() || text[after] != u'>') {
            continue;  // an attribute or a cut tag: not a tag ExtractTag reads
        }
        if (!closing) {
            opened.insert(name);
        } else if (opened.contains(name)) {
            wholeElement = true;
        }
    }
    return wholeElement;
}

}  // namespace kamora
