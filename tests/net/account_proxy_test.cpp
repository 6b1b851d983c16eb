// The account's own proxy against kamora-sim and a loopback proxy of ours:
// every client and the probe leave through it, host names go to the proxy
// unresolved, nothing reaches the sim directly, and a proxy that is down,
// silent or refuses the credentials is named in the log.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <set>

#include "local_http_server.h"
#include "loopback_tls.h"
#include "net/retries_cancelled.h"
#include "net_fixture.h"
#include "sim/proxy_server.h"
#include "support/under_wine.h"

namespace kamora::test {
namespace {

using sim::ProxyKind;
using sim::Service;

// A name no resolver on this machine knows (RFC 6761): a request for it can
// only work when the proxy looks it up.
const QString kSimName = QStringLiteral("sim.kamora.test");

QString Named(QString url) {
    return url.replace(QStringLiteral("127.0.0.1"), kSimName);
}

ServiceConfig NamedConfig(ServiceConfig c) {
    for (QString* url :
         {&c.Domen0, &c.Domen1, &c.VkHost, &c.VkLoginHost, &c.MoiMirHost, &c.MoiMirAuthHost,
          &c.VkApiUrl, &c.MoiMirApiUrl, &c.ProbeUrl, &c.ServiceBaseUrl}) {
        *url = Named(*url);
    }
    return c;
}

AccountProxy ProxyAt(ProxyKind kind, int port, const QString& user = {},
                     const QString& password = {}) {
    AccountProxy proxy;
    proxy.type = kind == ProxyKind::Socks5 ? AccountProxy::Type::Socks5 : AccountProxy::Type::Http;
    proxy.host = QStringLiteral("127.0.0.1");
    proxy.port = static_cast<quint16>(port);
    proxy.user = user;
    proxy.password = password;
    return proxy;
}

// A port that nothing listens on (taken and given back at once).
int ClosedPort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    return port;
}

std::set<int> UpstreamPorts(const sim::ProxyServer& proxy) {
    std::set<int> ports;
    for (const sim::ProxiedRequest& r : proxy.Requests()) {
        ports.insert(r.upstreamPort);
    }
    return ports;
}

class AccountProxyTest : public NetworkTest, public ::testing::WithParamInterface<ProxyKind> {
  protected:
    void SetUp() override {
        NetworkTest::SetUp();
        network_.reset();
        config_ = NamedConfig(config_);
        network_ = std::make_unique<Network>(config_, clock_, *log_);
    }
    // The sign-in's requests give up after `failures` failed attempts.
    void CancelAfter(int failures) {
        network_->SetRetriesCancelled([this, failures] {
            return LoggedTexts().count(QStringLiteral("Нет доступа к интернету!")) >= failures;
        });
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, AccountProxyTest,
                         ::testing::Values(ProxyKind::Http, ProxyKind::Socks5),
                         [](const auto& info) {
                             return std::string(sim::ProxyKindName(info.param));
                         });

TEST_P(AccountProxyTest, GameSocialAndProbeAllLeaveThroughTheProxyWhichResolvesTheNames) {
    sim::ProxyOptions options;
    options.kind = GetParam();
    options.user = "player one";
    options.password = "s3cret:&@";
    sim::ProxyServer proxy(options);
    ASSERT_TRUE(proxy.Start());
    network_->SetAccountProxy(
        ProxyAt(GetParam(), proxy.Port(), "player one", QStringLiteral("s3cret:&@")));

    const HttpResult game = network_->IdHTTP1().Post(
        QUrl(config_.Domen0 + "/kamora/universal.php?getInfo"), "method=getInfo");
    EXPECT_TRUE(game.ok) << game.error.toStdString();
    EXPECT_EQ(network_->HttpGet(config_.ServiceBaseUrl + "kamora/curver.php"), "1.1.3");
    network_->HttpPost(config_.VkLoginHost + "/?act=login", "act=login&email=a&pass=b");
    EXPECT_TRUE(network_->InternetAvailable());
    EXPECT_TRUE(logged_.isEmpty()) << logged_.join('|').toStdString();

    // Each service saw its request, and every one came from the proxy's end.
    const std::set<int> fromProxy = UpstreamPorts(proxy);
    for (const Service service :
         {Service::Game0, Service::Publisher, Service::VkLogin, Service::Probe}) {
        const auto requests = Requests(service);
        ASSERT_EQ(requests.size(), 1u) << sim::ServiceName(service);
        EXPECT_TRUE(fromProxy.count(requests[0].remotePort))
            << sim::ServiceName(service) << " was reached directly";
    }
    // The proxy was handed the name itself, and took the credentials.
    const auto carried = proxy.Requests();
    ASSERT_FALSE(carried.empty());
    for (const sim::ProxiedRequest& r : carried) {
        EXPECT_EQ(r.host, kSimName.toStdString()) << r.how;
        EXPECT_TRUE(r.admitted || GetParam() == ProxyKind::Http) << r.how;
    }
    if (GetParam() == ProxyKind::Http) {
        // Plain http is forwarded: a request asked without credentials first
        // is refused and asked again with them.
        EXPECT_TRUE(std::any_of(carried.begin(), carried.end(),
                                [](const auto& r) { return r.how == "POST" && r.admitted; }));
    }
}

TEST_P(AccountProxyTest, HttpsGoesThroughTheProxysTunnel) {
    if (RunsUnderWine()) {
        GTEST_SKIP() << "Wine's schannel cannot serve TLS to itself: this in-process server's "
                        "handshake never ends. The tunnel is the same code on every system";
    }
    TrustLoopbackCertificate trust;
    LocalHttpServer secure("over tls");
    secure.UseTls(LoopbackCertificate(), LoopbackKey());
    ASSERT_TRUE(secure.Listen());
    sim::ProxyOptions options;
    options.kind = GetParam();
    sim::ProxyServer proxy(options);
    ASSERT_TRUE(proxy.Start());
    network_->SetAccountProxy(ProxyAt(GetParam(), proxy.Port()));

    EXPECT_EQ(network_->HttpGet(secure.BaseUrl() + "/page"), "over tls");

    const auto carried = proxy.Requests();
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0].how, GetParam() == ProxyKind::Http ? "CONNECT" : "SOCKS5");
    EXPECT_EQ(carried[0].port, secure.Port());
    EXPECT_EQ(secure.RequestLines(), QList<QByteArray>{"GET /page HTTP/1.1"});
}

TEST_P(AccountProxyTest, AProxyThatIsDownIsNamedOnceBesideEveryFailureLine) {
    const int port = ClosedPort();
    network_->SetAccountProxy(ProxyAt(GetParam(), port, "u", "topsecret"));
    CancelAfter(2);

    EXPECT_THROW(network_->HttpGet(config_.ServiceBaseUrl + "kamora/curver.php"), RetriesCancelled);

    const QString kind = GetParam() == ProxyKind::Http ? "HTTP" : "SOCKS5";
    EXPECT_EQ(LoggedTexts(), (QStringList{QStringLiteral("Прокси %1 127.0.0.1:%2 не принимает "
                                                         "соединения.")
                                              .arg(kind)
                                              .arg(port),
                                          "Нет доступа к интернету!", "Нет доступа к интернету!"}));
    EXPECT_TRUE(Sim().Requests().empty());
    EXPECT_FALSE(logged_.join('\n').contains("topsecret"));
}

TEST_P(AccountProxyTest, WrongCredentialsAreSaidAsSuchAndNeverShown) {
    sim::ProxyOptions options;
    options.kind = GetParam();
    options.user = "player";
    options.password = "right";
    sim::ProxyServer proxy(options);
    ASSERT_TRUE(proxy.Start());
    network_->SetAccountProxy(ProxyAt(GetParam(), proxy.Port(), "player", "wrong-one"));
    CancelAfter(1);

    EXPECT_THROW(network_->HttpPost(config_.VkLoginHost + "/?act=login", "email=a&pass=b"),
                 RetriesCancelled);

    const QString kind = GetParam() == ProxyKind::Http ? "HTTP" : "SOCKS5";
    EXPECT_EQ(LoggedTexts(),
              (QStringList{QStringLiteral("Прокси %1 127.0.0.1:%2 не принял имя пользователя и "
                                          "пароль.")
                               .arg(kind)
                               .arg(proxy.Port()),
                           "Нет доступа к интернету!"}));
    EXPECT_TRUE(Sim().Requests().empty());
    EXPECT_FALSE(logged_.join('\n').contains("wrong-one"));
}

TEST_P(AccountProxyTest, ASilentProxyIsSaidNotToAnswer) {
    sim::ProxyOptions options;
    options.kind = GetParam();
    options.silent = true;
    sim::ProxyServer proxy(options);
    ASSERT_TRUE(proxy.Start());
    network_->SetAccountProxy(ProxyAt(GetParam(), proxy.Port()));
    network_->SetTransferTimeout(500);

    const HttpResult game = network_->IdHTTP1().Post(
        QUrl(config_.Domen0 + "/kamora/universal.php?getInfo"), "method=getInfo");
    ASSERT_FALSE(game.ok);
    // An HTTP proxy is handed plain http at once, so only the probe's silence
    // behind it too tells that the proxy is the silent one.
    network_->ReportFailure(QStringLiteral("Сервер игры не доступен!"), game);

    const QString kind = GetParam() == ProxyKind::Http ? "HTTP" : "SOCKS5";
    EXPECT_EQ(LoggedTexts(),
              (QStringList{
                  QStringLiteral("Прокси %1 127.0.0.1:%2 не отвечает.").arg(kind).arg(proxy.Port()),
                  "Нет доступа к интернету!"}));
    EXPECT_GE(proxy.Connections(), 2);  // the request and the probe
    EXPECT_TRUE(Sim().Requests().empty());
}

TEST_P(AccountProxyTest, TheProxyLineComesAgainAfterTheProxyLetARequestThrough) {
    const int port = ClosedPort();
    network_->SetAccountProxy(ProxyAt(GetParam(), port));
    const QUrl game(config_.Domen0 + "/kamora/universal.php?getInfo");
    const HttpResult first = network_->IdHTTP1().Post(game, "method=getInfo");
    network_->ReportFailure(QStringLiteral("Сервер игры не доступен!"), first);
    network_->ReportFailure(QStringLiteral("Сервер игры не доступен!"), first);
    ASSERT_EQ(LoggedTexts().size(), 3);

    sim::ProxyOptions options;
    options.kind = GetParam();
    sim::ProxyServer proxy(options);
    ASSERT_TRUE(proxy.Start());
    network_->SetAccountProxy(ProxyAt(GetParam(), proxy.Port()));
    ASSERT_TRUE(network_->IdHTTP1().Post(game, "method=getInfo").ok);
    network_->SetAccountProxy(ProxyAt(GetParam(), port));
    network_->ReportFailure(QStringLiteral("Сервер игры не доступен!"),
                            network_->IdHTTP1().Post(game, "method=getInfo"));

    EXPECT_EQ(LoggedTexts().filter(QStringLiteral("не принимает соединения")).size(), 2);
}

TEST_P(AccountProxyTest, TheLocalProxyBoxGivesWayToTheAccountsProxy) {
    sim::ProxyOptions options;
    options.kind = GetParam();
    sim::ProxyServer proxy(options);
    ASSERT_TRUE(proxy.Start());
    network_->SetAccountProxy(ProxyAt(GetParam(), proxy.Port()));

    network_->sCheckBox4Click(true);
    EXPECT_EQ(network_->HttpGet(config_.ServiceBaseUrl + "kamora/curver.php"), "1.1.3");
    network_->sCheckBox4Click(false);
    EXPECT_EQ(network_->HttpGet(config_.ServiceBaseUrl + "kamora/curver.php"), "1.1.3");

    EXPECT_EQ(proxy.Requests().size(), 2u);
    ASSERT_EQ(LoggedTexts().size(), 1);
    EXPECT_TRUE(LoggedTexts()[0].startsWith(QStringLiteral("У этого аккаунта свой прокси")))
        << LoggedTexts()[0].toStdString();
    // Without an account proxy the box means the local proxy again.
    network_->SetAccountProxy({});
    network_->sCheckBox4Click(true);
    EXPECT_EQ(LoggedTexts().size(), 1);
}

}  // namespace
}  // namespace kamora::test
