#pragma once
// `kamora-bot --headless`: the bot without a window runs as kamora-bot-nox,
// beside this program, so it does not carry the window's libraries; without
// it, in this process. Linux replaces this process by it (exec); Windows
// starts it as a child on the same console and hands back its exit code
// (headless_beside_unix.cpp, headless_beside_windows.cpp).

namespace kamora {

int RunHeadlessBeside(int argc, char** argv);

}  // namespace kamora
