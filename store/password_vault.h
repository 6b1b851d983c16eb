#pragma once
// The protected form of the saved password (key "pass" of section "user").
// On Linux (password_vault_unix.cpp): libsodium secret-box encryption under a
// random per-user key, which lives in the desktop's Secret Service
// (QtKeychain) when one is reachable, otherwise in a file of mode 0600 in the
// user's data folder. On Windows (password_vault_windows.cpp): the system's
// own per-user data protection (DPAPI, current-user scope); Windows keeps the
// key, so the key store choice and the key file mean nothing there. The
// stored text carries a versioned prefix naming the protection
// (store/vault_forms.h), so it is told apart from an older clear-text value;
// a value protected on the other system cannot be opened.

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kamora {

// No key store could give or keep a key, so nothing can be protected.
class VaultError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PasswordVault {
  public:
    enum class KeyStore { Automatic, Keyring, File };

    // `keyFileFolder` empty means QStandardPaths::AppDataLocation. Both are
    // ignored on Windows.
    explicit PasswordVault(KeyStore store = KeyStore::Automatic, QString keyFileFolder = {});
    ~PasswordVault();

    // Stored text for a password; the empty password gives the empty text.
    // Throws VaultError when no key store can be used.
    QString Protect(const QString& password);
    // The password for a stored text: empty stays empty, a clear value from an
    // older file is the password itself, a protected value that cannot be
    // opened gives the empty text.
    QString Unprotect(const QString& stored);
    static bool LooksProtected(const QString& stored);

    // Where the file key store keeps (or would keep) the key; empty on
    // Windows, which keeps no key file.
    QString KeyFilePath() const;

    // The store whose key protected the last password; none before the
    // first. Keyring or File on Linux; on Windows always none.
    std::optional<KeyStore> KeyHolder() const;
    // The Secret Service was passed over because it has no default collection
    // (a new key there would make the desktop create a keyring).
    bool KeyringHasNoDefault() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kamora
