#include "app/state_file_hook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>

#include "bot/bot.h"
#include "store/bot_state.h"

namespace kamora {

void KeepStateFile(Bot& bot, std::function<QString()> login) {
    // Said once per run of failures: a full disk would repeat it every cycle.
    auto failing = std::make_shared<bool>(false);
    QObject::connect(&bot, &Bot::CycleFinished, &bot, [&bot, login = std::move(login), failing] {
        BotState state;
        state.login = login();
        state.portal = bot.State().Portal;
        state.lastCycle = bot.TheClock().Now();
        state.nextCycle = bot.Timer1().NextTickAt();
        state.pid = QCoreApplication::applicationPid();
        // Beside options.ini. A state that cannot be written costs only the
        // status report its times; the bot plays on.
        const QString folder = QFileInfo(bot.TheSettings().Path()).path();
        QString reason;
        if (WriteBotState(folder, state, &reason)) {
            *failing = false;
        } else if (!*failing) {
            *failing = true;
            bot.WriteLog(QStringLiteral("Не удалось записать файл состояния %1: %2. Бот играет "
                                        "дальше; --status покажет время циклов, когда запись "
                                        "снова станет возможной.")
                             .arg(QDir::toNativeSeparators(
                                      QFileInfo(BotStatePath(folder)).absoluteFilePath()),
                                  reason));
        }
    });
}

}  // namespace kamora
