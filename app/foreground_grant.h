#pragma once
// Letting another process take the foreground (foreground_grant_unix.cpp,
// foreground_grant_windows.cpp): Windows lets only the process the player is
// using bring a window to the front, so the second start, which the player
// has just started, hands that right to the running copy first.

#include <QtGlobal>

namespace kamora {

void LetProcessTakeForeground(qint64 pid);

}  // namespace kamora
