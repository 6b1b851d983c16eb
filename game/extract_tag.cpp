#include "game/extract_tag.h"

#include <QVarLengthArray>
#include <algorithm>

namespace kamora {

// A plain text search, positions counted from 1 as the callers reckon them:
// Start = P + L where P is the first "<name>" (0 when absent) and L its
// length; Count = Q - Start where Q is the first "</name>" anywhere in the
// text (0 when absent). So a missing opening tag still yields the stretch
// from character L up to the closing tag.
QStringView TagValue(QStringView text, qsizetype openAt, qsizetype closeAt, qsizetype openLength) {
    const qsizetype p = openAt + 1;
    const qsizetype q = closeAt + 1;
    qsizetype start = p + openLength;
    const qsizetype count = q - start;
    if (text.size() < start || count < 1) {
        return {};
    }
    start = std::max<qsizetype>(start, 1);
    return text.sliced(start - 1, count);
}

namespace {

// "<name>" or "</name>" without a heap allocation for the usual short names:
// the answer readers call this once per field of every element.
class Tag {
  public:
    Tag(QStringView name, bool closing) {
        text_.append(u'<');
        if (closing) {
            text_.append(u'/');
        }
        text_.append(name.utf16(), name.size());
        text_.append(u'>');
    }
    QStringView View() const { return QStringView(text_.constData(), text_.size()); }

  private:
    QVarLengthArray<char16_t, 48> text_;
};

}  // namespace

QString ExtractTag(const QString& text, const QString& name) {
    const Tag close(name, true);
    const qsizetype closeAt = QStringView(text).indexOf(close.View());
    // Without a closing tag the value is empty wherever the opening tag is.
    if (closeAt < 0) {
        return {};
    }
    const Tag open(name, false);
    return TagValue(text, QStringView(text).indexOf(open.View()), closeAt, open.View().size())
        .toString();
}

}  // namespace kamora
