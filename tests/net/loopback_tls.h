#pragma once
// A certificate for https on 127.0.0.1 (self-signed, valid 2000 to 2100),
// and a scope in which this process trusts it, as a client trusts a real
// site's certificate authority.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace kamora::test {

inline QSslCertificate LoopbackCertificate() {
    return QSslCertificate(
        QByteArrayLiteral("-----BEGIN CERTIFICATE-----\n"
                          "MIIBXTCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w\n"
                          "LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM\n"
                          "CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABHJc30Ml2mRKAMR6\n"
                          "jntQAEoJV7umxBCOSlJuuj3Px5dROWc9bjUJ/pRvUswyo4m2mDgK17EBc3w/21ze\n"
                          "vLEmOROjQzBBMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAdBgNV\n"
                          "HQ4EFgQU10+CFZrmTPbp4B6rrFJnj4xCcacwCgYIKoZIzj0EAwIDSQAwRgIhAMwi\n"
                          "gxFpc5bLQXylN1frKEvmPNTDjXDqOR+B/YCxhg0WAiEA/LYJtKgmUluFfwglmsZP\n"
                          "Azjs2gKWeFEsN21BoFCJ/W0=\n"
                          "-----END CERTIFICATE-----\n"));
}

inline QSslKey LoopbackKey() {
    return QSslKey(
        QByteArrayLiteral("-----BEGIN PRIVATE KEY-----\n"
                          "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgkhQ8Q1Mv2K5YNzJf\n"
                          "9k7FQRat+XSO3dGEQMplOP5rL5yhRANCAARyXN9DJdpkSgDEeo57UABKCVe7psQQ\n"
                          "jkpSbro9z8eXUTlnPW41Cf6Ub1LMMqOJtpg4CtexAXN8P9tc3ryxJjkT\n"
                          "-----END PRIVATE KEY-----\n"),
        QSsl::Ec);
}

// While it lives, new requests trust LoopbackCertificate().
class TrustLoopbackCertificate {
  public:
    TrustLoopbackCertificate() : saved_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = saved_;
        trusting.addCaCertificate(LoopbackCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustLoopbackCertificate() { QSslConfiguration::setDefaultConfiguration(saved_); }
    TrustLoopbackCertificate(const TrustLoopbackCertificate&) = delete;
    TrustLoopbackCertificate& operator=(const TrustLoopbackCertificate&) = delete;

  private:
    QSslConfiguration saved_;
};

}  // namespace kamora::test
