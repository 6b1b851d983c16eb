#include "bot/element_scan.h"

#include "game/extract_tag.h"

namespace kamora {

int ScanElements(const QString& content, const QString& element, int skip,
                 const std::function<bool(const QString&)>& handle) {
    const QString closing = QStringLiteral("</") + element + u'>';
    qsizetype scanStart = 0;
    int handled = 0;
    for (;;) {
        const QString rest = content.mid(std::max<qsizetype>(scanStart, 1) - 1);
        const qsizetype closingAt = rest.indexOf(closing);  // 0-based; -1 when none
        if (closingAt < 0) {
            return handled;
        }
        ++handled;
        if (!handle(ExtractTag(rest, element))) {
            return handled;
        }
        scanStart += (closingAt + 1) + skip;
    }
}

}  // namespace kamora
