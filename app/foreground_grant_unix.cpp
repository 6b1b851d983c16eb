#include "app/foreground_grant.h"

namespace kamora {

// The window manager decides; activating the window is all a program can do.
void LetProcessTakeForeground(qint64 /*pid*/) {}

}  // namespace kamora
