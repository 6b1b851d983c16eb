#pragma once
// Text that comes from outside (a server's words, an error a library
// reports) on its way into the log: the one place that cleans it.

#include <QString>

namespace kamora {

// `text` with every character that would break the log line or hide in it
// turned into a space: line breaks (CR, LF, VT, FF, NEL, U+2028, U+2029), all
// other control characters (C0, DEL, C1: a tab, a NUL, an escape sequence
// from a garbled answer) and the invisible format characters (bidi
// overrides, zero-width ones). So the text stays on the log line it was
// written with, shows as it is, and no one can forge a line of their own.
QString SingleLine(const QString& text);

}  // namespace kamora
