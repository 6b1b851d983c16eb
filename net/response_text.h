#pragma once
// Turning a response body into text by the character set its Content-Type
// names.

#include <QByteArray>
#include <QString>

namespace kamora {

// The "charset" parameter of a Content-Type value, unquoted; empty when none.
QString CharsetOf(const QByteArray& contentType);

// Decodes `body` by the charset the Content-Type names, else by `fallback`,
// else as UTF-8. A charset nobody knows decodes as if none were named.
// windows-1251 goes through the program's own table, one character per byte.
QString DecodeResponseText(const QByteArray& body, const QByteArray& contentType,
                           const QString& fallback);

}  // namespace kamora
