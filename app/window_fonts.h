#pragma once
// Where the window's font comes from on each system (window_fonts_unix.cpp,
// window_fonts_windows.cpp).

#include <QString>
#include <QStringList>

namespace kamora {

// Tahoma's files to register with the application when the system's font
// list lacks them.
QStringList TahomaFiles();
// A family the system has that renders Cyrillic, for when Tahoma is missing.
QString FallbackFamily();

}  // namespace kamora
