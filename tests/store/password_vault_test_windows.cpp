// The saved password on Windows: protected by DPAPI for the current user, with
// no key of our own anywhere on disk.
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "store/password_vault.h"

namespace kamora {
namespace {

const QString kPassword = QStringLiteral("Пароль secret-42");

TEST(PasswordVaultDpapi, ProtectsForTheCurrentUserWithoutAKeyFile) {
    QTemporaryDir keys;
    PasswordVault vault(PasswordVault::KeyStore::File, keys.path());
    const QString stored = vault.Protect(kPassword);
    EXPECT_TRUE(stored.startsWith("enc1d:")) << stored.toStdString();
    EXPECT_NE(vault.Protect(kPassword), stored) << "DPAPI salts every value";
    EXPECT_EQ(vault.KeyFilePath(), "");
    EXPECT_TRUE(QDir(keys.path()).isEmpty()) << "no key is kept beside the settings";

    // Any later vault (a later run) opens it, whatever key store it names.
    for (const auto store : {PasswordVault::KeyStore::Automatic, PasswordVault::KeyStore::Keyring,
                             PasswordVault::KeyStore::File}) {
        PasswordVault later(store);
        EXPECT_EQ(later.Unprotect(stored), kPassword);
    }
}

}  // namespace
}  // namespace kamora
