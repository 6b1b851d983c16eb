// A page on https that sends the client on to plain http: refused, and for
// the social requests not asked again.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "local_http_server.h"
#include "loopback_tls.h"
#include "net_fixture.h"
#include "support/under_wine.h"

namespace kamora::test {
namespace {

class InsecureRedirectTest : public NetworkTest {
  protected:
    void SetUp() override {
        if (RunsUnderWine()) {
            GTEST_SKIP() << "Wine's schannel cannot serve TLS to itself: this in-process "
                            "server's connections fail with \"Decryption has failed\". The "
                            "redirect rules are the same code on every system, and "
                            "OutsideTlsServerTest tries the client against another server";
        }
        NetworkTest::SetUp();
        ASSERT_TRUE(plain_.Listen());
        secure_.UseTls(LoopbackCertificate(), LoopbackKey());
        ASSERT_TRUE(secure_.Listen());
        // A retry loop never returns on its own: stop the program rather
        // than hang the run.
        QObject::connect(log_.get(), &ActivityLog::LineAdded, log_.get(), [this] {
            if (logged_.size() > 3) {
                std::fprintf(stderr, "FAILED: the refused request is being retried\n");
                std::_Exit(1);
            }
        });
    }

    // "/down" sends the client to plain http, "/across" to another https
    // page, "/page" answers.
    void Answer(QTcpSocket& socket, const QByteArray& head) {
        const QByteArray path = head.split(' ').value(1);
        QByteArray location;
        if (path == "/down") {
            location = plain_.BaseUrl().toUtf8() + "/page";
        } else if (path == "/across") {
            location = secure_.BaseUrl().toUtf8() + "/page";
        } else {
            socket.write(LocalHttpServer::Ok("secure page"));
            return;
        }
        socket.write("HTTP/1.1 302 Found\r\nLocation: " + location +
                     "\r\nContent-Length: 0\r\n\r\n");
    }

    TrustLoopbackCertificate trust_;
    LocalHttpServer plain_{"plain page"};
    LocalHttpServer secure_{
        [this](QTcpSocket& socket, const QByteArray& head) { Answer(socket, head); }};
};

TEST_F(InsecureRedirectTest, TheClientRefusesHttpsToHttpButFollowsHttpsToHttps) {
    const HttpResult across = network_->IdHTTP2().Get(QUrl(secure_.BaseUrl() + "/across"));
    EXPECT_TRUE(across.ok) << across.error.toStdString();
    EXPECT_EQ(across.text, "secure page");
    EXPECT_FALSE(across.insecureRedirect);

    const HttpResult down = network_->IdHTTP2().Post(QUrl(secure_.BaseUrl() + "/down"), "pass=x");
    EXPECT_FALSE(down.ok);
    EXPECT_TRUE(down.insecureRedirect);
    EXPECT_TRUE(plain_.RequestLines().isEmpty());
}

TEST_F(InsecureRedirectTest, HttpGetAndHttpPostEndAfterOneAttemptWithOneLogLine) {
    const QString expected = QStringLiteral(
        "Сервер 127.0.0.1 перенаправил запрос с защищённого соединения (https) на "
        "незащищённое (http). Запрос отменён: без шифрования бот данные не отправляет и "
        "повторять запрос не будет.");
    const QString url = secure_.BaseUrl() + "/down";
    for (const bool post : {true, false}) {
        SCOPED_TRACE(post ? "HttpPost" : "HttpGet");
        logged_.clear();
        const qsizetype before = secure_.RequestLines().size();
        try {
            post ? network_->HttpPost(url, QStringLiteral("pass=x")) : network_->HttpGet(url);
            ADD_FAILURE() << "returned as if answered";
        } catch (const RequestRefused& refused) {
            EXPECT_EQ(refused.Message(), expected);
        }
        EXPECT_EQ(secure_.RequestLines().size() - before, 1);
        EXPECT_EQ(LoggedTexts(), QStringList{expected});
    }
    EXPECT_TRUE(plain_.RequestLines().isEmpty());
}

}  // namespace
}  // namespace kamora::test
