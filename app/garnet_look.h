#pragma once
// The window's look: Tahoma 8 pt and a dark garnet colour scheme in place of
// the skinned-control toolkit's "Garnet" skin, which does not exist here.

#include <QFont>
#include <QPalette>
#include <QString>

namespace kamora {

// Tahoma 8 pt. Windows has it; Debian's fonts-wine ships it outside
// fontconfig's path, so there it is registered with the application on first
// use; without it a family that renders Cyrillic stands in (window_fonts.h).
// Needs a QGuiApplication.
QFont WindowFont();

// Style sheet for the main window and everything on it, in `font`. Menus,
// message boxes and tooltips get their own background as well as their text
// colour, so that the desktop's light or dark theme shows through nowhere.
QString GarnetStyleSheet(const QFont& font);

// The same colours as a palette, for the widgets that the style sheet does not
// reach or reaches late (the tray menu, pop-ups, message boxes).
QPalette GarnetPalette();

}  // namespace kamora
