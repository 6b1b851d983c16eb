#pragma once
// The console's requests to stop a program on Windows (Ctrl-C, Ctrl-Break,
// the console window closed, log-off, shutdown), turned into one event object
// the program's main thread waits on. For the Windows files of the programs.

#include <windows.h>

namespace kamora {

// From now on every such request sets `event`, also one for a program that
// was started with Ctrl-C ignored. On the console closing, log-off and
// shutdown Windows ends the process as soon as the handler returns, so the
// handler stays until the main thread has stopped in order and ended the
// process itself.
void SetEventOnConsoleStop(HANDLE event);

}  // namespace kamora
