#pragma once

#include <QString>

namespace kamora {

// MD5 of the text (each character one byte) as 32 lowercase hex digits.
QString Md5Hex(const QString& text);

}  // namespace kamora
