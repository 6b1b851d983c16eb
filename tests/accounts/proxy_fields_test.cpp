// The account dialog's proxy fields: what it refuses to save, in its own
// words, and the saved password that an edit which leaves the field empty
// keeps (and one without a user drops).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/accounts/proxy_fields.h"
#include "store/password_vault.h"
#include "store/proxy_settings.h"
#include "store/settings.h"

namespace kamora {
namespace {

// Runs a table of field sets through ProxyFieldsProblem without touching storage, then takes one
// settings file and one vault through four successive writes. In that second test a block relies
// on what the block before it stored, so the writes cannot be reordered or split apart.
TEST(ProxyFieldsCheck, RefusesWhatTheBotCouldNotUse) {
    struct Case {
        ProxyFields::Type type;
        QString host;
        int port;
        QString user;
        QString password;
        QString says;  // empty: can be saved
    };
    using Type = ProxyFields::Type;
    // With Type::None a password without a user passes, while the last row refuses the same pair
    // for Socks5. A host of blanks counts as missing, blanks around a name do not matter, and the
    // colons of "::1" are not mistaken for a scheme.
    const Case cases[] = {
        {Type::None, "", 0, "", "typed", ""},
        {Type::Http, " proxy.example ", 3128, "", "", ""},
        {Type::Socks5, "::1", 1080, "ivan", "secret", ""},
        {Type::Http, "  ", 3128, "", "", "Укажите адрес прокси."},
        {Type::Http, "http://proxy.example/", 3128, "", "", "без схемы и пути"},
        {Type::Http, "user@proxy.example", 3128, "", "", "без схемы и пути"},
        {Type::Socks5, "proxy.example", 0, "", "", "Порт прокси — число от 1 до 65535."},
        {Type::Socks5, "proxy.example", 1080, "", "secret",
         "Пароль прокси задан без имени пользователя."},
    };
    for (const Case& c : cases) {
        ProxyFields fields;
        fields.type = c.type;
        fields.host = c.host;
        fields.port = c.port;
        fields.user = c.user;
        fields.password = c.password;
        const QString problem = ProxyFieldsProblem(fields);
        SCOPED_TRACE(c.host.toStdString());
        if (c.says.isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            // Matched by contains, so a row may give just a fragment of the message, as "без схемы
            // и пути" does.
            EXPECT_TRUE(problem.contains(c.says)) << problem.toStdString();
        }
    }
}

TEST(ProxyFieldsWrite, AnEmptyPasswordKeepsTheSavedOneWhileThereIsAUser) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings settings(dir.filePath(QStringLiteral("options.ini")));
    PasswordVault vault(PasswordVault::KeyStore::File, dir.filePath(QStringLiteral("keys")));
    ProxyFields fields;
    fields.type = ProxyFields::Type::Http;
    fields.host = QStringLiteral(" proxy.example ");
    fields.port = 3128;
    fields.user = QStringLiteral("ivan");
    fields.password = QStringLiteral("secret");
    WriteProxyFields(settings, vault, fields);
    const QString saved = settings.ReadString(kProxySection, kProxyPasswordKey, {});
    ASSERT_TRUE(PasswordVault::LooksProtected(saved));

    fields.password.clear();
    fields.port = 8080;
    WriteProxyFields(settings, vault, fields);
    // Compares the protected text itself: the second write left the stored value alone and did not
    // protect the password anew.
    EXPECT_EQ(settings.ReadString(kProxySection, kProxyPasswordKey, {}), saved);
    const ProxyReading reading = ReadAccountProxy(settings, vault);
    ASSERT_TRUE(reading.Usable()) << reading.problem.toStdString();
    EXPECT_EQ(reading.proxy.host, QStringLiteral("proxy.example"));
    EXPECT_EQ(reading.proxy.port, 8080);
    EXPECT_EQ(reading.proxy.password, QStringLiteral("secret"));
    // This reading gets no vault, so the dialog can learn that a password is saved but not what it
    // is.
    const ProxyFields shown = ReadProxyFields(settings);
    EXPECT_EQ(shown.type, ProxyFields::Type::Http);
    EXPECT_TRUE(shown.hasSavedPassword);
    EXPECT_TRUE(shown.password.isEmpty());

    // The password field is still empty here; what differs from the write above is the missing
    // user, and that alone removes the saved password.
    fields.user.clear();
    WriteProxyFields(settings, vault, fields);
    EXPECT_TRUE(settings.ReadString(kProxySection, kProxyPasswordKey, {}).isEmpty());
    EXPECT_TRUE(ReadAccountProxy(settings, vault).Usable());

    // Choosing no proxy also clears the stored host, though fields.host is still filled in.
    fields.type = ProxyFields::Type::None;
    WriteProxyFields(settings, vault, fields);
    EXPECT_TRUE(settings.ReadString(kProxySection, kProxyHostKey, {}).isEmpty());
    EXPECT_FALSE(ReadAccountProxy(settings, vault).proxy.Active());
}

}  // namespace
}  // namespace kamora
