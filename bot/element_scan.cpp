#include "bot/element_scan.h"

#include <QStringView>
#include <algorithm>

#include "game/extract_tag.h"

namespace kamora {

namespace {

// The first occurrence of a tag at or after a position that only moves
// forward. A hit still ahead of the position stays the answer, and a tag that
// is not found is not looked for again, so the text is searched once in all
// however many elements it holds.
class ForwardSearch {
  public:
    ForwardSearch(QStringView text, QString tag) : text_(text), tag_(std::move(tag)) {}

    qsizetype From(qsizetype from) {
        if (!exhausted_ && hit_ < from) {
            hit_ = from <= text_.size() ? text_.indexOf(tag_, from) : -1;
            exhausted_ = hit_ < 0;
        }
        return exhausted_ ? -1 : hit_;
    }

  private:
    QStringView text_;
    QString tag_;
    qsizetype hit_ = -1;
    bool exhausted_ = false;
};

}  // namespace

// The rest of each step is never copied: the tags are found in the whole
// content from the rest's start, and ExtractTag's rule is applied to their
// positions relative to it.
int ScanElements(const QString& content, const QString& element, int skip,
                 const std::function<bool(const QString&)>& handle) {
    const QString opening = QLatin1Char('<') + element + QLatin1Char('>');
    ForwardSearch nextOpening(content, opening);
    ForwardSearch nextClosing(content, QStringLiteral("</") + element + QLatin1Char('>'));
    qsizetype scanStart = 0;
    int handled = 0;
    for (;;) {
        const qsizetype base = std::max<qsizetype>(scanStart, 1) - 1;
        const qsizetype closeAt = nextClosing.From(base);
        if (closeAt < 0) {
            return handled;
        }
        const qsizetype openAt = nextOpening.From(base);
        const QStringView rest = QStringView(content).sliced(base);
        const QStringView value =
            TagValue(rest, openAt < 0 ? -1 : openAt - base, closeAt - base, opening.size());
        ++handled;
        if (!handle(value.toString())) {
            return handled;
        }
        scanStart += (closeAt - base + 1) + skip;
    }
}

}  // namespace kamora
