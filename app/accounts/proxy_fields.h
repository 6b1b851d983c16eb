#pragma once
// The proxy of one account as the add and edit dialogs take it, and the
// options.ini keys that hold it: section "Proxy", keys Type ("HTTP",
// "SOCKS5" or empty for none), Host, Port, User and Password (protected by
// the same vault as the account's password). The bot reads that section; the
// accounts window writes it through WriteProxyFields alone.

#include <QString>

namespace kamora {

class PasswordVault;
class Settings;

struct ProxyFields {
    enum class Type { None, Http, Socks5 };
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
