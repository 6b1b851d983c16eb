// https against a TLS server of another make than this build's TLS backend:
// Python's OpenSSL-based server (scripts/windows/tls-server.py), which the
// Windows test script starts on the Linux side of Wine, so that the Windows
// build's schannel client meets a real peer.
// Needs KAMORA_TLS_URL (the server's https address) and KAMORA_TLS_CA (its
// self-signed certificate, PEM); skipped without them.

#include <gtest/gtest.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "net_fixture.h"

namespace kamora::test {
namespace {

class OutsideTlsServerTest : public NetworkTest {
  protected:
    void SetUp() override {
        url_ = qEnvironmentVariable("KAMORA_TLS_URL");
        if (url_.isEmpty()) {
            GTEST_SKIP() << "KAMORA_TLS_URL is not set (the Windows test script sets it)";
        }
        NetworkTest::SetUp();
        QFile pem(qEnvironmentVariable("KAMORA_TLS_CA"));
        ASSERT_TRUE(pem.open(QIODevice::ReadOnly)) << pem.fileName().toStdString();
        authority_ = QSslCertificate(pem.readAll());
        ASSERT_FALSE(authority_.isNull());
    }
    void TearDown() override {
        QSslConfiguration::setDefaultConfiguration(saved_);
        if (network_) {
            NetworkTest::TearDown();
        }
    }

    QString url_;
    QSslCertificate authority_;
    QSslConfiguration saved_ = QSslConfiguration::defaultConfiguration();
};

TEST_F(OutsideTlsServerTest, AnswersWhenTrustedAndIsRefusedOtherwise) {
    // Not trusted: the certificate check must fail the request.
    const HttpResult untrusted = network_->IdHTTP2().Get(QUrl(url_));
    EXPECT_FALSE(untrusted.ok);
    EXPECT_EQ(untrusted.status, 0) << untrusted.text.toStdString();

    QSslConfiguration trusting = saved_;
    trusting.addCaCertificate(authority_);
    QSslConfiguration::setDefaultConfiguration(trusting);
    // The clients take the TLS settings they are made with.
    network_ = std::make_unique<Network>(config_, clock_, *log_);
    const HttpResult trusted = network_->IdHTTP2().Get(QUrl(url_));
    EXPECT_FALSE(trusted.error.contains(QStringLiteral("SSL"))) << trusted.error.toStdString();
    EXPECT_TRUE(trusted.ok) << trusted.error.toStdString();
    EXPECT_EQ(trusted.status, 200);
    // The server names the cipher it agreed on.
    EXPECT_TRUE(trusted.text.contains(QStringLiteral("Ciphers"))) << trusted.text.toStdString();
}

}  // namespace
}  // namespace kamora::test
