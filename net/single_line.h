#pragma once
// Text that comes from outside (a server's words, an error a library
// reports) on its way into the log.

#include <QString>

namespace kamora {

// `text` with every line break (CR, LF, VT, FF, NEL, U+2028, U+2029) turned
// into a space, so that it stays on the log line it was written with and no
// one can forge a line of their own.
QString SingleLine(const QString& text);

}  // namespace kamora
