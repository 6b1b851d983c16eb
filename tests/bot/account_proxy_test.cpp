// The sign-in with the account's own proxy in options.ini: a proxy the bot
// cannot use stops the sign-in before anything is sent (going direct would
// show the account's own address), and a changed section takes effect at the
// next press without a restart.
#include <gtest/gtest.h>

#include <QFile>

#include "bot_fixture.h"
#include "sim/proxy_server.h"

namespace kamora::testing {
namespace {

class ProxySignInTest : public BotTest {
  protected:
    void SetUp() override {
        BotTest::SetUp();
        TheWorld().SetCities(Player(), {});
    }
    void WriteProxySection(const QString& section) {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Proxy]\r\n" + section).toUtf8());
    }
    void FillForm() {
        ui_.login = QString::fromStdString(VkAccount().login);
        ui_.password = QString::fromStdString(VkAccount().password);
    }
};

TEST_F(ProxySignInTest, AnUnusableProxyStopsTheSignInBeforeAnythingIsSent) {
    WriteProxySection("Type=SOCKS5\r\nPort=1080\r\n");
    MakeBot(March11(12));
    FillForm();

    bot_->sButton20Click();

    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_TRUE(ui_.messages[0].startsWith(QStringLiteral("Прокси в options.ini: не задан адрес")))
        << ui_.messages[0].toStdString();
    EXPECT_EQ(LogMessages(), QStringList{ui_.messages[0]});
    EXPECT_FALSE(bot_->BotStarted());
    EXPECT_TRUE(Sim().Requests().empty());
}

TEST_F(ProxySignInTest, TheSectionAsItIsAtThePressIsTheOneUsed) {
    MakeBot(March11(12));
    sim::ProxyServer proxy;
    ASSERT_TRUE(proxy.Start());
    WriteProxySection(
        QStringLiteral("Type=HTTP\r\nHost=127.0.0.1\r\nPort=%1\r\n").arg(proxy.Port()));
    FillForm();

    bot_->sButton20Click();

    EXPECT_TRUE(bot_->BotStarted()) << ui_.messages.join('|').toStdString();
    EXPECT_FALSE(proxy.Requests().empty());
    std::set<int> fromProxy;
    for (const sim::ProxiedRequest& r : proxy.Requests()) {
        fromProxy.insert(r.upstreamPort);
    }
    for (const sim::RecordedRequest& r : Sim().Requests()) {
        EXPECT_TRUE(fromProxy.count(r.remotePort)) << sim::ServiceName(r.service) << r.path;
    }
}

}  // namespace
}  // namespace kamora::testing
