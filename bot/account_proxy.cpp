// The account's own proxy: read from options.ini, handed to the network.
#include "bot/bot.h"

namespace kamora {

void Bot::ApplyProxySetting() {
    proxy_ = ReadAccountProxy(*settings_, vault_);
    // On a problem the reading holds no proxy; the sign-in refuses to start,
    // so nothing is sent until it is mended.
    network_->SetAccountProxy(proxy_.proxy);
}

void Bot::ProtectClearProxyPassword() {
    if (!proxy_.passwordInClear) {
        return;
    }
    try {
        WriteAccountProxy(*settings_, vault_, proxy_.proxy);
        proxy_.passwordInClear = false;
    } catch (const std::exception& error) {
        // The bot still runs with it; the player learns why it stays readable.
        WriteLog(QStringLiteral("Пароль прокси в options.ini не удалось сохранить в защищённом "
                                "виде: ") +
                 QString::fromUtf8(error.what()));
    }
}

}  // namespace kamora
