#pragma once

#include <QString>

namespace kamora {

// Text between the first "<name>" and the first "</name>" of the whole text,
// positions counted from 1; see the rules in extract_tag.cpp. Never fails.
QString ExtractTag(const QString& text, const QString& name);

}  // namespace kamora
