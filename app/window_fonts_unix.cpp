/*
 * Names Wine's copies of Tahoma, regular and bold, with DejaVu Sans as the fallback family.
 */
#include "app/window_fonts.h"

namespace kamora {

QStringList TahomaFiles() {
    return {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
            QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf")};
}

QString FallbackFamily() {
    return QStringLiteral("DejaVu Sans");
}

}  // namespace kamora
