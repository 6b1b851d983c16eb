// The saved password on either operating system: what one build protects it
// opens again, and every protected form it cannot open (damaged, or made on
// the other system) gives the empty password, never the stored text itself.
#include "store/password_vault.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace kamora {
namespace {

const QString kPassword = QStringLiteral("Пароль secret-42");

// Bodies long enough to pass any length check, so that only the opening
// itself can refuse them.
const QString kBody = QStringLiteral(
    "AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAAqf0ZCxHaN0WpHxT3ZtjlpgAAAAACAAAAAAAQZgAAAAEAACAAAAC1");

struct ForeignCase {
    const char* name;
    QString stored;
};

class PasswordVaultForms : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(PasswordVaultForms, AProtectedValueThatCannotBeOpenedGivesTheEmptyPassword) {
    QTemporaryDir keys;
    PasswordVault vault(PasswordVault::KeyStore::File, keys.path());
    vault.Protect(kPassword);  // this build's key (where it has one) exists
    EXPECT_TRUE(PasswordVault::LooksProtected(GetParam().stored));
    EXPECT_EQ(vault.Unprotect(GetParam().stored), "");
}

INSTANTIATE_TEST_SUITE_P(Values, PasswordVaultForms,
                         ::testing::Values(ForeignCase{"LinuxKeyring", "enc1k:" + kBody},
                                           ForeignCase{"LinuxKeyFile", "enc1f:" + kBody},
                                           ForeignCase{"WindowsDpapi", "enc1d:" + kBody},
                                           ForeignCase{"NotBase64",
                                                       QStringLiteral("enc1d:not base64!")},
                                           ForeignCase{"EmptyBody", QStringLiteral("enc1d:")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordVault, RoundTripClearAndEmptyValues) {
    QTemporaryDir keys;
    PasswordVault vault(PasswordVault::KeyStore::File, keys.path());
    const QString stored = vault.Protect(kPassword);
    EXPECT_TRUE(PasswordVault::LooksProtected(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains("secret"));
    EXPECT_EQ(vault.Unprotect(stored), kPassword);
    PasswordVault later(PasswordVault::KeyStore::File, keys.path());
    EXPECT_EQ(later.Unprotect(stored), kPassword);

    QString damaged = stored;
    damaged[20] = damaged[20] == u'A' ? u'B' : u'A';
    EXPECT_EQ(vault.Unprotect(damaged), "");
    EXPECT_EQ(vault.Unprotect(stored.left(stored.size() - 8)), "");

    EXPECT_EQ(vault.Protect(""), "");
    EXPECT_EQ(vault.Unprotect(""), "");
    // A clear value from an older options.ini is the password itself.
    EXPECT_FALSE(PasswordVault::LooksProtected("clear-from-an-old-file"));
    EXPECT_EQ(vault.Unprotect("clear-from-an-old-file"), "clear-from-an-old-file");
}

}  // namespace
}  // namespace kamora
