/*
 * Sorts a bot's end into the kind its supervisor acts on, with a reason text only where the player
 * has to do something.
 */
#include "fleet/exit_meaning.h"

#include "common/exit_codes.h"

namespace kamora {

ExitMeaning MeaningOfExit(int exitCode, bool crashed) {
    // Tested before the code, because a crashed process did not choose its exit code: even one
    // equal to kExitOk counts as a fault here.
    if (crashed) {
        return {ExitKind::Fault, {}};
    }
    // The codes that the template unit does not restart either.
    switch (exitCode) {
        case kExitOk:
            return {ExitKind::Stopped, {}};
        case kExitUnusable:
            return {ExitKind::NeedsPlayer,
                    QStringLiteral("не удалось открыть настройки (kamora.ini, options.ini или "
                                   "хранилище пароля)")};
        case kExitUsage:
            return {ExitKind::NeedsPlayer, QStringLiteral("бот не принял параметры запуска")};
        case kExitNoCredentials:
            return {ExitKind::NeedsPlayer, QStringLiteral("не заданы логин или пароль")};
        case kExitLaunchParams:
            return {ExitKind::NeedsPlayer,
                    QStringLiteral("вход не удался: проверьте логин и пароль")};
        case kExitVersionRefused:
            return {ExitKind::NeedsPlayer,
                    QStringLiteral("вышла новая версия бота: установите её")};
        case kExitFolderTaken:
            return {ExitKind::RunsElsewhere, {}};
        // An exit code added elsewhere without a case here is taken as a fault, and so leads to a
        // new start.
        default:
            break;
    }
    return {ExitKind::Fault, {}};
}

}  // namespace kamora
