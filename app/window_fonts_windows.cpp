#include "app/window_fonts.h"

namespace kamora {

// Tahoma is one of Windows' own fonts (and Wine's).
QStringList TahomaFiles() {
    return {};
}

QString FallbackFamily() {
    return QStringLiteral("Segoe UI");
}

}  // namespace kamora
