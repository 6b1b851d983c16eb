#pragma once
// `kamora-bot --headless` and kamora-bot-nox: the same bot without a window,
// for servers. Qt Core and Network only.

// Runs the bot in this process (creates the QCoreApplication).
int RunHeadless(int argc, char** argv);
