#pragma once

#include <QString>
#include <QStringView>

namespace kamora {

// Text between the first "<name>" and the first "</name>" of the whole text,
// positions counted from 1; see the rules in extract_tag.cpp. Never fails.
QString ExtractTag(const QString& text, const QString& name);

// The same rule once the tags have been found: `openAt` and `closeAt` are the
// 0-based positions of the first opening and first closing tag in `text`
// (-1 when absent), `openLength` the opening tag's length. For callers that
// find the tags themselves, as the walk over repeated elements does.
QStringView TagValue(QStringView text, qsizetype openAt, qsizetype closeAt, qsizetype openLength);

}  // namespace kamora
