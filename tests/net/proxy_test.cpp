#include <gtest/gtest.h>
#include <QTcpServer>
#include <QThread>

#include "store/day_log.h"

#include "local_http_server.h"
#include "net_fixture.h"

namespace kamora::test {
namespace {

using sim::Service;

constexpr quint16 kLocalProxyPort = 8888;

// Another test program may hold the fixed port for a moment.
bool ListenOnProxyPort(LocalHttpServer& proxy) {
    // Up to 50 tries 100 ms apart, so about 5 s before giving up.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (proxy.Listen(kLocalProxyPort)) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

using ProxyTest = NetworkTest;

TEST_F(ProxyTest, CheckBoxRoutesBothClientsThroughTheLocalProxyAndBack) {
    LocalHttpServer proxy("via proxy");
    ASSERT_TRUE(ListenOnProxyPort(proxy)) << "127.0.0.1:8888 is taken";
    const QString game = Base(Service::Game0);
    const QString publisher = Base(Service::Publisher);

    network_->sCheckBox4Click(true);
    const HttpResult viaProxy =
        network_->IdHTTP1().Post(QUrl(game + "/kamora/universal.php?getInfo"), "a=1");
    EXPECT_EQ(viaProxy.text, "via proxy");
    EXPECT_EQ(network_->HttpGet(publisher + "/kamora/curver.php"), "via proxy");
    EXPECT_TRUE(network_->InternetAvailable());  // the probe never uses the proxy
    // The request lines hold the whole URL, the form a client sends to a proxy.
    EXPECT_EQ(
        proxy.RequestLines(),
        (QList<QByteArray>{"POST " + game.toLatin1() + "/kamora/universal.php?getInfo HTTP/1.1",
                           "GET " + publisher.toLatin1() + "/kamora/curver.php HTTP/1.1"}));
    EXPECT_TRUE(Requests(Service::Game0).empty());
    EXPECT_TRUE(Requests(Service::Publisher).empty());
    EXPECT_EQ(Requests(Service::Probe).size(), 1u);

    network_->sCheckBox4Click(false);
    network_->IdHTTP1().Post(QUrl(game + "/kamora/universal.php?getInfo"), "a=1");
    EXPECT_EQ(network_->HttpGet(publisher + "/kamora/curver.php"), "1.1.3");
    // Still the two lines from before: the direct requests added none.
    EXPECT_EQ(proxy.RequestLines().size(), 2);
    EXPECT_EQ(Requests(Service::Game0).size(), 1u);
    EXPECT_EQ(Requests(Service::Publisher).size(), 1u);
}

// A port that nothing listens on (free a moment ago).
quint16 ClosedPort() {
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    return server.serverPort();
}

TEST_F(ProxyTest, AProxyThatIsNotThereIsToldApartFromTheServerAndSaidOnceUntilARequestGoesThrough) {
    const QUrl game(Base(Service::Game0) + "/kamora/universal.php?getInfo");
    int answered = 0;
    QObject::connect(&network_->IdHTTP1(), &HttpClient::Answered, [&] { ++answered; });

    network_->IdHTTP1().SetProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), ClosedPort()));
    const HttpResult refused = network_->IdHTTP1().Post(game, "a=1");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.proxyFault, ProxyFault::Refused) << refused.error.toStdString();
    EXPECT_EQ(answered, 0);
    network_->ReportFailure(QStringLiteral("Игровой сервер не доступен!"), refused);
    network_->ReportFailure(QStringLiteral("Игровой сервер не доступен!"), refused);
    EXPECT_EQ(LoggedTexts(), (QStringList{ProxyDownMessage(), "Игровой сервер не доступен!",
                                          "Игровой сервер не доступен!"}));
    EXPECT_TRUE(IsOutageMessage(ProxyDownMessage())) << "the outage goes on";

    // Direct again: the server answers, and a later proxy failure is told again.
    network_->IdHTTP1().SetProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    const HttpResult direct = network_->IdHTTP1().Post(game, "a=1");
    EXPECT_TRUE(direct.ok);
    EXPECT_EQ(direct.proxyFault, ProxyFault::None);
    EXPECT_EQ(answered, 1);
    network_->ReportFailure(QStringLiteral("Игровой сервер не доступен!"), refused);
    EXPECT_EQ(LoggedTexts().count(ProxyDownMessage()), 2);

    // A server that fails by itself is no proxy's fault.
    Sim().InjectFault({Service::Game0, "", sim::FaultKind::ErrorStatus, -1});
    const HttpResult failed = network_->IdHTTP1().Post(game, "a=1");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.proxyFault, ProxyFault::None);
    EXPECT_EQ(answered, 1);
}

}  // namespace
}  // namespace kamora::test
