// kamora-sim against the HTTP client the program itself uses (Qt Network):
// cookies of one service reach the others, and faults are seen as faults.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "sim/wire.h"
#include "support/sim_fixture.h"

namespace kamora::testing {
namespace {

using sim::Service;

// Drives the simulator through one QNetworkAccessManager per test, turning asynchronous replies
// into plain values. Get and Post build a request for a service and hand the reply to Run, which
// waits and returns error, status and body together. The manager's cookie jar is the shared state:
// what one service sets can travel with later requests to another. The fault cases use the same
// helpers, with a good call before and after each fault.
struct Answer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

class QtClientTest : public SimTest {
  protected:
    // Spins a local event loop until the reply finishes or 20 seconds pass, and takes ownership of
    // the reply. The loop is also the timer's context object, so a timer still pending when Run
    // returns cannot fire into a dead loop. After a timeout the reply is unfinished, and the
    // answer normally has NoError with status 0.
    Answer Run(QNetworkReply* reply) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->readAll()};
        delete reply;
        return a;
    }

    Answer Get(Service service, const QString& path) {
        return Run(manager_.get(QNetworkRequest(QUrl(Url(service) + path))));
    }

    Answer Post(Service service, const QString& path, const QByteArray& body) {
        QNetworkRequest request(QUrl(Url(service) + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        return Run(manager_.post(request, body));
    }

    QString Url(Service service) { return QString::fromStdString(Sim().BaseUrl(service)); }

    // Has to outlive the single calls: a new manager for each request would start with an empty
    // cookie jar.
    QNetworkAccessManager manager_;
};

TEST_F(QtClientTest, VkSessionCookieFromTheLoginServiceOpensTheApplicationPage) {
    const sim::Account& vk = VkAccount();
    EXPECT_EQ(Get(Service::VkSite, QStringLiteral("/")).status, 200);
    const QByteArray form =
        "act=login&q=1&al_frame=1&expire=&captcha_sid=&captcha_key=&from_host=" +
        Url(Service::VkSite).mid(7).toLatin1() +
        "&email=" + QByteArray::fromStdString(sim::FormEncode(vk.login)) +
        "&pass=" + QByteArray::fromStdString(sim::FormEncode(vk.password));
    EXPECT_EQ(Post(Service::VkLogin, QStringLiteral("/?act=login"), form).status, 200);
    const Answer page = Get(Service::VkSite, QStringLiteral("/app1979194"));
    EXPECT_TRUE(page.body.contains("\"viewer_id\":" + QByteArray::fromStdString(vk.viewerId)));
    // The home page's cookie and the session cookie both travelled.
    const auto pages = Sim().Requests(Service::VkSite);
    // The sign-in went to VkLogin and is not listed here, so pages[0] is the home page and
    // pages[1] the application page.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[1].Header("Cookie").find("remixsid="), std::string::npos);
    EXPECT_NE(pages[1].Header("Cookie").find("remixlang=0"), std::string::npos);
}

TEST_F(QtClientTest, EveryFaultReachesTheClient) {
    // Qt re-sends a request by itself when a kept-alive connection closes
    // before the reply; the sim closes every connection after one reply, so
    // each fault reaches the client.
    struct Case {
        const char* name;
        sim::FaultKind kind;
        int count;
        bool post;
    } cases[] = {{"drop, GET", sim::FaultKind::Drop, 1, false},
                 {"drop, POST", sim::FaultKind::Drop, 1, true},
                 {"truncated", sim::FaultKind::Truncated, 1, false},
                 {"hang, bounded", sim::FaultKind::Hang, 1, true},
                 {"error status", sim::FaultKind::ErrorStatus, 1, false}};
    // The flag picks verb and service together, so the fault below must be aimed at the same
    // service by the same flag.
    auto call = [&](bool post) {
        return post ? Post(Service::VkApi, QStringLiteral("/api.php"), "format=JSON")
                    : Get(Service::Publisher, QStringLiteral("/kamora/curver.php"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(call(c.post).status, 200);
        sim::Fault f;
        f.service = c.post ? Service::VkApi : Service::Publisher;
        f.kind = c.kind;
        f.count = c.count;
        f.delayMs = 300;  // bounds the hang
        Sim().InjectFault(f);
        const Answer faulted = call(c.post);
        // A call that merely ran into Run's 20 second limit would carry NoError and fail here, so
        // the 300 ms hang must end well before it.
        EXPECT_NE(faulted.error, QNetworkReply::NoError);
        // The count of 1 was used up by the faulted call, which leaves the next case a healthy
        // service.
        EXPECT_EQ(call(c.post).status, 200);
    }
}

}  // namespace
}  // namespace kamora::testing
