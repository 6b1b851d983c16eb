#pragma once
// The process that runs the bot of a started `kamora-bot --headless`: on
// Linux the started process itself (it becomes kamora-bot-nox), on Windows
// the kamora-bot-nox child it starts and waits for (bot_process_unix.cpp,
// bot_process_windows.cpp). That one holds the folder's lock and writes its
// id to the state file.

#include <QtGlobal>

namespace kamora::test {

// The bot's process id for the started program `pid`; `pid` itself while no
// child runs yet.
qint64 BotProcessId(qint64 pid);

}  // namespace kamora::test
