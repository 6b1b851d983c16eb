#pragma once
// The desktop's Secret Service as the password vault's key store (Linux).
// QtKeychain and the D-Bus libraries under it (nine of them, over a megabyte
// resident) live in a module of their own, libkamora-keyring.so, loaded the
// first time a key is read or written there: a bot on a server without a
// session bus never asks, so it never loads them.

#include <QByteArray>
#include <QString>

namespace kamora::secret_service {

enum class Lookup { Found, Missing, Unreachable };

// Whether the Secret Service has a default collection, the one a new key is
// written to. Where it has none, writing makes the desktop create a keyring
// and ask the player for that keyring's password.
enum class DefaultCollection { Present, Absent, Unknown };

// Each waits at most `timeoutMs` for the service. A module that cannot be
// loaded counts as a service that cannot be reached.
Lookup Read(const QString& service, const QString& key, int timeoutMs, QByteArray& data);
bool Write(const QString& service, const QString& key, int timeoutMs, const QByteArray& data);
DefaultCollection FindDefaultCollection(int timeoutMs);

// The entry points the module exports. The version in the names keeps a
// module of another build from being called with the wrong arguments.
inline constexpr char kReadSymbol[] = "kamora_keyring_read_v1";
inline constexpr char kWriteSymbol[] = "kamora_keyring_write_v1";
inline constexpr char kDefaultSymbol[] = "kamora_keyring_default_collection_v1";
using ReadFunction = Lookup (*)(const QString& service, const QString& key, int timeoutMs,
                                QByteArray* data);
using WriteFunction = bool (*)(const QString& service, const QString& key, int timeoutMs,
                               const QByteArray* data);
using DefaultFunction = DefaultCollection (*)(int timeoutMs);

}  // namespace kamora::secret_service
