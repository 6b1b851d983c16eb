/*
 * Makes a throwaway certificate authority and a server certificate signed by it, by running the
 * openssl program three times. The first run creates the self-signed authority, the second a
 * server key with a signing request, and the third signs that request with the authority's key.
 * The runs hand data to each other through files in the caller's folder, so their order matters. A
 * failure leaves its reason in the caller's error string, and the result carries file paths, not
 * PEM text.
 */
#include "sim/test_ca.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace kamora::sim {

namespace {

// Applies to each openssl run separately, so the three runs together may wait up to about three
// minutes.
constexpr int kOpensslTimeoutMs = 60000;

bool RunOpenssl(const QString& openssl, const QStringList& arguments, std::string& error) {
    QProcess process;
    // Diagnostics on stderr join stdout, so the single readAll below picks them up for the error
    // text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl, arguments);
    if (!process.waitForFinished(kOpensslTimeoutMs)) {
        process.kill();
        // Waits again so that the killed process is gone before the QProcess is destroyed.
        process.waitForFinished();
        error = "openssl " + arguments.value(0).toStdString() + " did not finish";
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = "openssl " + arguments.value(0).toStdString() + ": " +
                QString::fromLocal8Bit(process.readAll()).toStdString();
        return false;
    }
    return true;
}

// What the services' certificate claims: the loopback address by number and
// by name, for a server only.
constexpr char kServerExtensions[] =
    "basicConstraints=critical,CA:FALSE\n"
    "keyUsage=critical,digitalSignature\n"
    "extendedKeyUsage=serverAuth\n"
    "subjectAltName=IP:127.0.0.1,DNS:localhost\n";

}  // namespace

// The folder must already exist, since opening a file in it does not create it. On success, error
// is left untouched.
std::optional<TlsFiles> MakeTestAuthority(const std::string& folder, std::string& error) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        error = "the openssl program is not installed";
        return std::nullopt;
    }
    const QDir dir(QString::fromStdString(folder));
    const QString caKey = dir.filePath(QStringLiteral("test-ca.key"));
    const QString caCert = dir.filePath(QStringLiteral("test-ca.pem"));
    const QString key = dir.filePath(QStringLiteral("services.key"));
    const QString request = dir.filePath(QStringLiteral("services.csr"));
    const QString cert = dir.filePath(QStringLiteral("services.pem"));
    const QString extensions = dir.filePath(QStringLiteral("services.ext"));
    QFile extensionFile(extensions);
    // The array's size counts the terminating zero, which write does not send, hence the minus
    // one.
    if (!extensionFile.open(QIODevice::WriteOnly) ||
        extensionFile.write(kServerExtensions) != qint64(sizeof kServerExtensions - 1)) {
        error = "cannot write " + extensions.toStdString();
        return std::nullopt;
    }
    // Closing flushes the buffered text to disk before openssl reads it in the third run.
    extensionFile.close();
    // Shared by both key-making runs; -noenc leaves the keys without a passphrase, so openssl has
    // none to ask for.
    const QStringList ecKey = {
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-noenc")};
    // The && chain stops at the first failing run, so error keeps that run's message and no later
    // step works on absent files.
    const bool made =
        RunOpenssl(
            openssl,
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                QStringList{
                    QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), caCert,
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=kamora-sim test authority"), QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
            error) &&
        RunOpenssl(openssl,
                   QStringList{QStringLiteral("req")} + ecKey +
                       QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), request,
                                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                   error) &&
        RunOpenssl(openssl,
                   {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                    QStringLiteral("-CA"), caCert, QStringLiteral("-CAkey"), caKey,
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-extfile"), extensions, QStringLiteral("-out"), cert},
                   error);
    // The authority signs nothing more.
    QFile::remove(caKey);
    if (!made) {
        return std::nullopt;
    }
    return TlsFiles{cert.toStdString(), key.toStdString(), caCert.toStdString()};
}

}  // namespace kamora::sim
