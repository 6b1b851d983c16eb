// A run kept to this machine (every test is one): a request elsewhere, asked
// for or reached by a redirect, is refused before anything is sent, and the
// resilient requests say so once instead of retrying.

#include <gtest/gtest.h>

#include "local_http_server.h"
#include "net_fixture.h"

namespace kamora::test {
namespace {

using LoopbackOnlyTest = NetworkTest;

// TEST-NET-1: no machine answers there, should the refusal ever fail.
const QString kElsewhere = QStringLiteral("http://192.0.2.1");

TEST_F(LoopbackOnlyTest, ARequestElsewhereIsRefusedBeforeAnythingIsSent) {
    ASSERT_TRUE(ServiceConfig::LoopbackOnly());
    LocalHttpServer redirect([](QTcpSocket& socket, const QByteArray&) {
        socket.write(
            "HTTP/1.1 302 Found\r\nLocation: http://192.0.2.1/x\r\nContent-Length: 0\r\n\r\n");
    });
    ASSERT_TRUE(redirect.Listen());
    const struct {
        const char* what;
        QUrl url;
    } cases[] = {
        {"asked for", QUrl(kElsewhere + "/kamora/universal.php?getInfo")},
        {"behind a redirect", QUrl(redirect.BaseUrl() + "/moved")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult result = network_->IdHTTP1().Post(c.url, "a=1");
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.outsideLoopback);
        EXPECT_EQ(result.refusedHost, "192.0.2.1");
        EXPECT_TRUE(result.error.contains(QLatin1String(kLoopbackOnlyVariable)))
            << result.error.toStdString();
    }
    EXPECT_EQ(redirect.RequestLines().size(), 1);

    // The probe elsewhere is no answer either.
    config_.ProbeUrl = kElsewhere + "/";
    EXPECT_FALSE(network_->InternetAvailable());
}

TEST_F(LoopbackOnlyTest, TheResilientRequestsSayItOnceAndGiveUp) {
    EXPECT_THROW(network_->HttpGet(QStringLiteral("https://vk.com/")), RequestRefused);
    EXPECT_THROW(network_->HttpPost(kElsewhere + "/cgi-bin/auth", QStringLiteral("a=1")),
                 RequestRefused);
    ASSERT_EQ(logged_.size(), 2);
    EXPECT_TRUE(
        LoggedTexts()[0].startsWith(QStringLiteral("Запрос к vk.com отменён: задано "
                                                   "KAMORA_LOOPBACK_ONLY=1")))
        << LoggedTexts()[0].toStdString();
    EXPECT_TRUE(LoggedTexts()[1].startsWith(QStringLiteral("Запрос к 192.0.2.1 отменён")));
}

}  // namespace
}  // namespace kamora::test
