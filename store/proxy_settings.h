#pragma once
// The account's own proxy in options.ini, section "Proxy":
//   Type      "HTTP" or "SOCKS5" (any letter case); missing or empty: none
//   Host      the proxy's host name or address
//   Port      1 to 65535
//   User      optional
//   Password  optional; the protected form of the saved password (key "pass"),
//             made by the same PasswordVault. A clear value written by hand
//             is taken as the password until it is written protected.
// A section that names a proxy the bot cannot use is a problem to report, never
// a reason to go direct: the account's address would leak.

#include <QString>
#include <optional>

#include "common/account_proxy.h"
#include "store/password_vault.h"
#include "store/settings.h"

namespace kamora {

// The section's keys and type words: every reader and writer of it uses these.
inline const QString kProxySection = QStringLiteral("Proxy");
inline const QString kProxyTypeKey = QStringLiteral("Type");
inline const QString kProxyHostKey = QStringLiteral("Host");
inline const QString kProxyPortKey = QStringLiteral("Port");
inline const QString kProxyUserKey = QStringLiteral("User");
inline const QString kProxyPasswordKey = QStringLiteral("Password");
inline const QString kProxyHttpWord = QStringLiteral("HTTP");
inline const QString kProxySocks5Word = QStringLiteral("SOCKS5");

// "HTTP" or "SOCKS5"; empty for none.
QString ProxyTypeWord(AccountProxy::Type type);
// The type a Type value names, in any letter case; empty or "none": none.
// nullopt for a word that names no type.
std::optional<AccountProxy::Type> ProxyTypeOfWord(const QString& word);

// What keeps the fields of a proxy (of a type other than none) from being
// used, in the order they are checked.
enum class ProxySettingFault {
    NoHost,
    UnsoundHost,          // a URL's marks or white space in it: no host name or address
    PortOutOfRange,       // not 1 to 65535
    PasswordWithoutUser,  // a password is given, a user name is not
};
// `port` 0 for one that is no number; nullopt when the fields can be used.
// Each reader of the fields says what is wrong in its own words.
std::optional<ProxySettingFault> CheckProxyFields(const QString& host, qint64 port,
                                                  const QString& user, bool hasPassword);

struct ProxyReading {
    AccountProxy proxy;  // Type::None when no proxy is set, or on a problem
    // Why the settings cannot be used: one Russian line for the log and a
    // message box. Never holds the password.
    QString problem;
    // The password is stored in the clear: write it protected.
    bool passwordInClear = false;

    bool Usable() const { return problem.isEmpty(); }
};

ProxyReading ReadAccountProxy(const Settings& settings, PasswordVault& vault);

// What an empty password of a proxy with a user means to the writer.
enum class EmptyProxyPassword {
    None,       // the proxy has no password
    KeepSaved,  // not typed again: the saved one stays (a dialog never shows it)
};

// Writes every key of the section, the password protected; a password
// without a user is never written, as the reader refuses it. The password is
// protected before anything is written: on VaultError no key changes.
void WriteAccountProxy(Settings& settings, PasswordVault& vault, const AccountProxy& proxy,
                       EmptyProxyPassword empty = EmptyProxyPassword::None);

}  // namespace kamora
