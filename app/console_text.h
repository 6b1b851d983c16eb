#pragma once
// The program without a window writes its log lines and messages as UTF-8
// (QTextStream's default). A Linux terminal reads them as they are; a Windows
// console shows its own code page unless told otherwise
// (console_text_unix.cpp, console_text_windows.cpp).

namespace kamora {

// Makes the console, if there is one, show UTF-8 text as written.
void UseUtf8Console();

}  // namespace kamora
