#include "app/state_file_hook.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "bot/bot.h"
#include "store/bot_state.h"

namespace kamora {

void KeepStateFile(Bot& bot, std::function<QString()> login) {
    QObject::connect(&bot, &Bot::CycleFinished, &bot, [&bot, login = std::move(login)] {
        BotState state;
        state.login = login();
        state.portal = bot.State().Portal;
        state.lastCycle = bot.TheClock().Now();
        state.nextCycle = bot.Timer1().NextTickAt();
        state.pid = QCoreApplication::applicationPid();
        // Beside options.ini. A state that cannot be written costs only the
        // status report its times; the bot plays on.
        WriteBotState(QFileInfo(bot.TheSettings().Path()).path(), state);
    });
}

}  // namespace kamora
