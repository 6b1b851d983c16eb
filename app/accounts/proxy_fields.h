#pragma once
// The proxy of one account as the add and edit dialogs take it. Its section
// of options.ini, its checks and its writing are store/proxy_settings.h's,
// which the bot reads; the accounts window writes it through
// WriteProxyFields alone.

#include <QString>

#include "common/account_proxy.h"

namespace kamora {

class PasswordVault;
class Settings;

struct ProxyFields {
    using Type = AccountProxy::Type;  // in the order of the dialog's list
    Type type = Type::None;
    QString host;
    int port = 0;
    QString user;
    // Typed by the player; never read back into a dialog. Empty on a write
    // keeps the saved one unless the proxy is gone or has no user.
    QString password;
    bool hasSavedPassword = false;  // read back: a password is kept

    bool Active() const { return type != Type::None; }
};

// Why the fields cannot be saved, in Russian; empty when they can.
QString ProxyFieldsProblem(const ProxyFields& fields);

// The fields as options.ini holds them, the password left out.
ProxyFields ReadProxyFields(const Settings& settings);
// Throws VaultError (nothing written) or SettingsWriteError.
void WriteProxyFields(Settings& settings, PasswordVault& vault, const ProxyFields& fields);

}  // namespace kamora
