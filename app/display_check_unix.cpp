#include "app/command_line.h"

namespace kamora {

bool DisplayLooksAvailable(const QProcessEnvironment& environment) {
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const QString platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (platforms.isEmpty()) {
        return x11 || wayland;
    }
    // A list such as "wayland;xcb" is tried in turn; platforms other than
    // these two (offscreen, vnc, eglfs, ...) need no display server.
    for (const QString& entry : platforms.split(u';', Qt::SkipEmptyParts)) {
        const QString platform = entry.section(u':', 0, 0);
        if (platform == QLatin1String("xcb")                ? x11
            : platform.startsWith(QLatin1String("wayland")) ? wayland
                                                            : true) {
            return true;
        }
    }
    return false;
}

}  // namespace kamora
