// The account's proxy in options.ini: what a hand-written or saved section
// reads as, which sections are refused instead of silently going direct, and
// the password that never stays in the clear.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/password_vault.h"
#include "store/proxy_settings.h"
#include "store/settings.h"

namespace kamora {
namespace {

// Keeps options.ini and the vault's key folder in one temporary folder per test. The order of the
// members matters: settings_ calls Path() and vault_ calls dir_.filePath() while they are being
// initialised, so dir_ has to be declared above both.
class ProxySettingsTest : public ::testing::Test {
  protected:
    QString Path() const { return dir_.filePath(QStringLiteral("options.ini")); }
    // Opening with WriteOnly truncates, so each table case replaces the one before it. Text mode
    // is left out to keep CR LF as given, and the file closes on return, before Read() looks at
    // it. A failed ASSERT leaves only this helper; the calling test goes on.
    void WriteFile(const QByteArray& text) {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Gives empty bytes when the file cannot be opened. Checks for absent text would pass on
    // those, so the test that uses this also expects login=someone to be there.
    QByteArray FileBytes() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The same settings_ serves every case of a loop, so the tables hold only if Settings notices
    // a file rewritten behind its back.
    ProxyReading Read() { return ReadAccountProxy(settings_, vault_); }

    QTemporaryDir dir_;
    Settings settings_{Path()};
    PasswordVault vault_{PasswordVault::KeyStore::File, dir_.filePath(QStringLiteral("keys"))};
};

TEST_F(ProxySettingsTest, HandWrittenSectionsReadAsTheProxyTheyName) {
    struct Case {
        QByteArray section;
        AccountProxy::Type type;
        QString host;
        quint16 port;
        QString user;
        QString password;
        bool inClear;
    };
    // An empty file, an empty type and "none" all mean no proxy. The SOCKS cases show names and
    // types matched in any letter case, blanks around the host dropped, the brackets of [::1]
    // removed, and a value that starts after the first equals sign: PASSWORD=p@ss=1 gives p@ss=1.
    const Case cases[] = {
        {"", AccountProxy::Type::None, "", 0, "", "", false},
        {"[proxy]\r\ntype=\r\n", AccountProxy::Type::None, "", 0, "", "", false},
        {"[Proxy]\r\nType=none\r\n", AccountProxy::Type::None, "", 0, "", "", false},
        {"[Proxy]\r\nType=http\r\nHost=proxy.example\r\nPort=3128\r\n", AccountProxy::Type::Http,
         "proxy.example", 3128, "", "", false},
        {"[PROXY]\r\nTYPE=Socks5\r\nHOST= 10.0.0.7 \r\nPORT=1080\r\nUSER=ivan\r\n"
         "PASSWORD=p@ss=1\r\n",
         AccountProxy::Type::Socks5, "10.0.0.7", 1080, "ivan", "p@ss=1", true},
        {"[Proxy]\r\nType=SOCKS5\r\nHost=[::1]\r\nPort=9050\r\n", AccountProxy::Type::Socks5, "::1",
         9050, "", "", false},
    };
    for (const Case& c : cases) {
        WriteFile(c.section);
        const ProxyReading reading = Read();
        SCOPED_TRACE(c.section.toStdString());
        EXPECT_TRUE(reading.Usable()) << reading.problem.toStdString();
        EXPECT_EQ(reading.proxy.type, c.type);
        EXPECT_EQ(reading.proxy.host, c.host);
        EXPECT_EQ(reading.proxy.port, c.port);
        EXPECT_EQ(reading.proxy.user, c.user);
        EXPECT_EQ(reading.proxy.password, c.password);
        EXPECT_EQ(reading.passwordInClear, c.inClear);
    }
}

TEST_F(ProxySettingsTest, ASectionTheBotCannotUseIsAProblemNeverNoProxy) {
    struct Case {
        QByteArray section;
        QString says;
    };
    // Ports 0 and 65536 sit just outside 1 to 65535; cut to 16 bits, 65536 would become 0. 0x50 is
    // refused although Settings::ReadInteger accepts hexadecimal, so a port has to be decimal. A
    // section with a host but no type is a problem too, unlike an empty one.
    const Case cases[] = {
        {"[Proxy]\r\nType=https\r\nHost=h\r\nPort=1\r\n", "тип «https» неизвестен"},
        {"[Proxy]\r\nHost=h\r\nPort=1\r\n", "не тип (Type)"},
        {"[Proxy]\r\nType=HTTP\r\nPort=8080\r\n", "не задан адрес"},
        {"[Proxy]\r\nType=HTTP\r\nHost=http://h/\r\nPort=8080\r\n", "адрес «http://h/» неверен"},
        {"[Proxy]\r\nType=HTTP\r\nHost=user@h\r\nPort=8080\r\n", "неверен"},
        {"[Proxy]\r\nType=HTTP\r\nHost=h\r\n", "порт «» неверен"},
        {"[Proxy]\r\nType=HTTP\r\nHost=h\r\nPort=0\r\n", "порт «0» неверен"},
        {"[Proxy]\r\nType=HTTP\r\nHost=h\r\nPort=65536\r\n", "порт «65536» неверен"},
        {"[Proxy]\r\nType=HTTP\r\nHost=h\r\nPort=0x50\r\n", "порт «0x50» неверен"},
        {"[Proxy]\r\nType=HTTP\r\nHost=h\r\nPort=80\r\nPassword=hidden\r\n",
         "без имени пользователя"},
        // Protected with a key that is not this user's.
        {"[Proxy]\r\nType=HTTP\r\nHost=h\r\nPort=80\r\nUser=u\r\nPassword=enc1f:AAAA\r\n",
         "не удаётся расшифровать"},
    };
    for (const Case& c : cases) {
        WriteFile(c.section);
        const ProxyReading reading = Read();
        SCOPED_TRACE(c.section.toStdString());
        EXPECT_FALSE(reading.Usable());
        EXPECT_TRUE(reading.problem.contains(c.says)) << reading.problem.toStdString();
        // An inactive proxy looks the same as a deliberate "none", so a caller has to ask Usable()
        // before connecting directly.
        EXPECT_FALSE(reading.proxy.Active());
        EXPECT_FALSE(reading.problem.contains(QStringLiteral("hidden")));
    }
}

TEST_F(ProxySettingsTest, TheSavedPasswordIsProtectedAndOthersLinesStay) {
    WriteFile("[user]\r\nlogin=someone\r\n[Proxy]\r\nType=HTTP\r\nPassword=clear-one\r\n");
    AccountProxy proxy;
    proxy.type = AccountProxy::Type::Socks5;
    proxy.host = QStringLiteral("proxy.example");
    proxy.port = 1080;
    proxy.user = QStringLiteral("ivan");
    proxy.password = QStringLiteral("секрет");

    WriteAccountProxy(settings_, vault_, proxy);

    const QByteArray bytes = FileBytes();
    EXPECT_FALSE(bytes.contains("clear-one"));
    EXPECT_FALSE(bytes.contains(QStringLiteral("секрет").toUtf8()));
    EXPECT_TRUE(bytes.contains("login=someone"));
    EXPECT_TRUE(PasswordVault::LooksProtected(settings_.ReadString("Proxy", "Password", {})));
    const ProxyReading reading = Read();
    EXPECT_TRUE(reading.Usable());
    EXPECT_EQ(reading.proxy, proxy);
    EXPECT_FALSE(reading.passwordInClear);

    // No proxy: the section says so and keeps no password.
    WriteAccountProxy(settings_, vault_, {});
    EXPECT_FALSE(Read().proxy.Active());
    // The default tells an empty key from an absent one: were the Password line gone, "<missing>"
    // would come back and the check would fail.
    EXPECT_TRUE(settings_.ReadString("Proxy", "Password", "<missing>").isEmpty());
}

}  // namespace
}  // namespace kamora
