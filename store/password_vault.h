#pragma once
// The protected form of the saved password (key "pass" of section "user"):
// libsodium secret-box encryption under a random per-user key. The key lives in
// the desktop's Secret Service (QtKeychain) when one is reachable, otherwise in
// a file of mode 0600 in the user's data folder. The stored text carries a
// versioned prefix naming the key store, so it is told apart from an older
// clear-text value.

#include <QString>
#include <memory>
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

    // `keyFileFolder` empty means QStandardPaths::AppDataLocation.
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

    // Where the file key store keeps (or would keep) the key.
    QString KeyFilePath() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kamora
