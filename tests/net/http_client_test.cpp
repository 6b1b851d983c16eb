#include <gtest/gtest.h>

#include <algorithm>

#include "common/cp1251.h"
#include "local_http_server.h"
#include "net_fixture.h"

namespace kamora::test {
namespace {

using sim::FaultKind;
using sim::Service;

constexpr char kUserAgent[] =
    "Opera/9.80 (Windows NT 6.1; U; MRA 5.7 (build 03790); ru) Presto/2.7.62 Version/11.00";

sim::RecordedRequest LastRequest(const sim::SimServer& sim, Service service) {
    const auto requests = sim.Requests(service);
    EXPECT_FALSE(requests.empty());
    return requests.empty() ? sim::RecordedRequest{} : requests.back();
}

using HttpClientTest = NetworkTest;

TEST_F(HttpClientTest, GameClientSendsItsHeadersOnTheWire) {
    network_->IdHTTP1().Post(Url(Service::Game0, "/kamora/universal.php?getInfo"), "a=1");
    const sim::RecordedRequest r = LastRequest(Sim(), Service::Game0);
    EXPECT_EQ(r.verb, "POST");
    EXPECT_EQ(r.query, "getInfo");
    EXPECT_EQ(r.Header("User-Agent"), kUserAgent);
    EXPECT_EQ(r.Header("Accept"), "text/html, */*");
    EXPECT_EQ(r.Header("Referer"), "http://" +
                                       ServiceConfig::HostName(config_.VkHost).toStdString() +
                                       "/swf/api_wrapper.swf?15");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.Header("Accept-Encoding"), "deflate, gzip, identity");
    EXPECT_EQ(r.body, "a=1");
}

TEST_F(HttpClientTest, SocialClientSendsItsHeadersAndNoReferer) {
    network_->IdHTTP2().Get(Url(Service::Publisher, "/kamora/curver.php"));
    const sim::RecordedRequest get = LastRequest(Sim(), Service::Publisher);
    EXPECT_EQ(get.Header("User-Agent"), kUserAgent);
    EXPECT_EQ(get.Header("Accept"),
              "text/html, application/xml;q=0.9, application/xhtml+xml, image/png, image/jpeg, "
              "image/gif, image/x-xbitmap, */*;q=0.1");
    EXPECT_EQ(get.Header("Accept-Encoding"), "deflate, gzip, identity");
    EXPECT_EQ(get.Header("Referer"), "");

    network_->IdHTTP2().Post(Url(Service::VkApi, "/api.php"), "x=1");
    const sim::RecordedRequest post = LastRequest(Sim(), Service::VkApi);
    EXPECT_EQ(post.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(post.Header("Referer"), "");
}

TEST_F(HttpClientTest, CookiesSetThroughOneClientAreSentByTheOtherButNotByTheProbe) {
    // The sim's services all live on 127.0.0.1, so a cookie for "/" there
    // belongs to every one of them.
    ASSERT_TRUE(network_->IdHTTP2().Get(Url(Service::VkSite, "/")).ok);
    network_->IdHTTP1().Post(Url(Service::Game0, "/kamora/universal.php?getInfo"), "a=1");
    EXPECT_NE(LastRequest(Sim(), Service::Game0).Header("Cookie").find("remixlang=0"),
              std::string::npos);

    ASSERT_TRUE(network_->InternetAvailable());
    const sim::RecordedRequest probe = LastRequest(Sim(), Service::Probe);
    EXPECT_EQ(probe.verb, "HEAD");
    EXPECT_EQ(probe.Header("Cookie"), "");
    EXPECT_EQ(probe.Header("Referer"), "");
    EXPECT_NE(probe.Header("User-Agent"), kUserAgent);

    // The store outlives the managers that fresh connections bring.
    network_->IdHTTP2().Disconnect();
    ASSERT_TRUE(network_->IdHTTP2().Get(Url(Service::Publisher, "/kamora/curver.php")).ok);
    EXPECT_NE(LastRequest(Sim(), Service::Publisher).Header("Cookie").find("remixlang=0"),
              std::string::npos);
    EXPECT_EQ(network_->IdCookieManager1().All().size(), 1);

    network_->IdCookieManager1().Clear();
    network_->IdHTTP1().Post(Url(Service::Game0, "/kamora/universal.php?getInfo"), "a=1");
    EXPECT_EQ(LastRequest(Sim(), Service::Game0).Header("Cookie"), "");
}

TEST_F(HttpClientTest, CompressedBodiesInflateInEveryEncoding) {
    for (FaultKind kind : {FaultKind::Gzip, FaultKind::Deflate, FaultKind::RawDeflate}) {
        Fault(Service::Publisher, kind);
        const HttpResult result =
            network_->IdHTTP2().Get(Url(Service::Publisher, "/kamora/curver.php"));
        EXPECT_TRUE(result.ok) << static_cast<int>(kind) << " " << result.error.toStdString();
        EXPECT_EQ(result.text, "1.1.3") << static_cast<int>(kind);
    }
}

TEST_F(HttpClientTest, BodyIsDecodedByTheCharsetItNames) {
    // The sim's VKontakte pages are windows-1251 and say so.
    const HttpResult vk = network_->IdHTTP2().Get(Url(Service::VkSite, "/"));
    ASSERT_TRUE(vk.ok);
    EXPECT_TRUE(vk.text.contains(QStringLiteral("Добро пожаловать")));
    // A named charset also wins over the game client's fallback.
    network_->IdHTTP2().SetFallbackCharset(QStringLiteral("windows-1251"));
    const HttpResult moiMir = network_->IdHTTP2().Get(Url(Service::MoiMirSite, "/"));
    ASSERT_TRUE(moiMir.ok);
    EXPECT_EQ(moiMir.text, QString::fromUtf8(moiMir.body));
}

TEST_F(HttpClientTest, AnswerWithoutCharsetKeepsOneCharacterPerByteWithTheFallback) {
    network_->IdHTTP1().SetFallbackCharset(QStringLiteral("windows-1251"));
    Fault(Service::Game0, FaultKind::Garbage);  // 512 random bytes, "text/html"
    const HttpResult result =
        network_->IdHTTP1().Post(Url(Service::Game0, "/kamora/universal.php?getInfo"), "a=1");
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.body.size(), 512);
    EXPECT_EQ(result.text.size(), result.body.size());
    EXPECT_EQ(ToCp1251(result.text), result.body);
}

TEST_F(HttpClientTest, FailuresAreNotAnswers) {
    struct Case {
        FaultKind kind;
        int expectedStatus;
    };
    network_->IdHTTP2().SetTransferTimeout(300);
    // -1: the sim's own timing decides whether a status line got out first.
    for (const Case c : {Case{FaultKind::ErrorStatus, 500}, Case{FaultKind::Drop, -1},
                         Case{FaultKind::Truncated, 200}, Case{FaultKind::Hang, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Every time: Qt itself resends a request whose connection closed
        // before any answer byte arrived.
        Fault(Service::Publisher, c.kind, -1, 5000);
        const HttpResult result =
            network_->IdHTTP2().Get(Url(Service::Publisher, "/kamora/curver.php"));
        Sim().ClearFaults();
        EXPECT_FALSE(result.ok);
        if (c.expectedStatus >= 0) {
            EXPECT_EQ(result.status, c.expectedStatus);
        }
        EXPECT_FALSE(result.error.isEmpty());
    }
    EXPECT_FALSE(network_->IdHTTP2().Get(Url(Service::Publisher, "/no/such/file")).ok);
    // And the client is fine afterwards.
    EXPECT_TRUE(network_->IdHTTP2().Get(Url(Service::Publisher, "/kamora/curver.php")).ok);
}

// Each step of a redirect is a request of its own: 307 and 308 ask again the
// same way, the others with GET and no body (a HEAD stays one); a relative
// Location is read against the address that gave it. What names no http or
// https address, or a proxy to take, is not followed.
TEST_F(HttpClientTest, ARedirectAsksAgainAsItsStatusSays) {
    const struct {
        int status;
        QByteArray location;
        QByteArray verb;
        QByteArray next;  // the second request's verb, empty for none
        QByteArray body;  // what the second request carries
    } cases[] = {
        {301, "next?x=1", "POST", "GET", ""},
        {302, "next?x=1", "POST", "GET", ""},
        {303, "next?x=1", "POST", "GET", ""},
        {307, "next?x=1", "POST", "POST", "a=1"},
        {308, "next?x=1", "POST", "POST", "a=1"},
        {303, "next?x=1", "HEAD", "HEAD", ""},
        {302, "/kamora/next?x=1", "GET", "GET", ""},
        {305, "next?x=1", "GET", "", ""},
        {302, "", "GET", "", ""},
        {302, "ftp://127.0.0.1/next", "GET", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " to \"" + c.location.toStdString() + "\" after " +
                     c.verb.toStdString());
        LocalHttpServer server([&](QTcpSocket& socket, const QByteArray& head) {
            if (head.contains(" /kamora/first ")) {
                const QByteArray location =
                    c.location.isEmpty() ? "" : "Location: " + c.location + "\r\n";
                socket.write("HTTP/1.1 " + QByteArray::number(c.status) + " Elsewhere\r\n" +
                             location + "Content-Length: 0\r\n\r\n");
            } else if (head.startsWith("HEAD ")) {
                socket.write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
            } else {
                socket.write(LocalHttpServer::Ok("there"));
            }
        });
        ASSERT_TRUE(server.Listen());
        HttpClient& client = network_->IdHTTP2();
        const QUrl url(server.BaseUrl() + "/kamora/first");
        const HttpResult result = c.verb == "POST"   ? client.Post(url, "a=1")
                                  : c.verb == "HEAD" ? client.Head(url)
                                                     : client.Get(url);
        QList<QByteArray> expected{c.verb + " /kamora/first HTTP/1.1"};
        if (!c.next.isEmpty()) {
            expected.append(c.next + " /kamora/next?x=1 HTTP/1.1");
        }
        EXPECT_EQ(server.RequestLines(), expected);
        EXPECT_EQ(result.ok, !c.next.isEmpty()) << result.error.toStdString();
        if (!c.next.isEmpty() && server.RequestBodies().size() == 2) {
            EXPECT_EQ(server.RequestBodies()[1], c.body);
        }
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToEachClientsLimit) {
    struct Case {
        HttpClient* client;
        int redirects;
    };
    for (const Case c : {Case{&network_->IdHTTP1(), 5}, Case{&network_->IdHTTP2(), 15}}) {
        LocalHttpServer server("", LocalHttpServer::Mode::RedirectForever);
        ASSERT_TRUE(server.Listen());
        EXPECT_FALSE(c.client->Get(QUrl(server.BaseUrl() + "/")).ok);
        int furthest = 0;
        for (const QByteArray& line : server.RequestLines()) {
            furthest = std::max(furthest, LocalHttpServer::Hop(line));
        }
        EXPECT_EQ(furthest, c.redirects);
    }
}

}  // namespace
}  // namespace kamora::test
