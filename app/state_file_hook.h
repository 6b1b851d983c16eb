#pragma once
// After every cycle the bot's folder gets a fresh kamora-bot.state (when the
// cycle ended, when the next is due), for "--status".

#include <QString>
#include <functional>

namespace kamora {

class Bot;

// `login` tells, at the end of each cycle, the login the bot signed in with.
void KeepStateFile(Bot& bot, std::function<QString()> login);

}  // namespace kamora
