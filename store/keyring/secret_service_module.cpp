// libkamora-keyring.so: the only code that talks to QtKeychain, loaded by
// store/secret_service_unix.cpp when the Secret Service is to be asked.

#include <qt6keychain/keychain.h>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "store/secret_service.h"

namespace kamora::secret_service {

namespace {

// Runs a keychain job to its end in a local event loop. On time-out the job is
// left to delete itself whenever it does finish, and nullptr is returned.
template <typename JobType>
std::unique_ptr<JobType> RunJob(JobType* job, int timeoutMs) {
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(false);
    job->start();
    if (!finished) {
        loop.exec();
    }
    if (!finished) {
        job->setAutoDelete(true);
        return nullptr;
    }
    return std::unique_ptr<JobType>(job);
}

}  // namespace

}  // namespace kamora::secret_service

using kamora::secret_service::Lookup;
using kamora::secret_service::RunJob;

extern "C" Q_DECL_EXPORT Lookup kamora_keyring_read_v1(const QString& service, const QString& key,
                                                       int timeoutMs, QByteArray* data) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setInsecureFallback(false);
    job->setKey(key);
    const auto done = RunJob(job, timeoutMs);
    if (!done) {
        return Lookup::Unreachable;
    }
    if (done->error() == QKeychain::EntryNotFound) {
        return Lookup::Missing;
    }
    if (done->error() != QKeychain::NoError) {
        return Lookup::Unreachable;
    }
    *data = done->binaryData();
    return Lookup::Found;
}

extern "C" Q_DECL_EXPORT bool kamora_keyring_write_v1(const QString& service, const QString& key,
                                                      int timeoutMs, const QByteArray* data) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setBinaryData(*data);
    const auto done = RunJob(job, timeoutMs);
    return done && done->error() == QKeychain::NoError;
}

// The Secret Service names its default collection by the alias "default";
// "/" means there is none. A desktop without that service on the bus (a
// wallet that QtKeychain reaches another way) or one that does not answer is
// left to QtKeychain, as before.
extern "C" Q_DECL_EXPORT kamora::secret_service::DefaultCollection
kamora_keyring_default_collection_v1(int timeoutMs) {
    using kamora::secret_service::DefaultCollection;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        !reply.arguments().constFirst().canConvert<QDBusObjectPath>()) {
        return DefaultCollection::Unknown;
    }
    const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    return path == QStringLiteral("/") ? DefaultCollection::Absent : DefaultCollection::Present;
}

// The entry points must have the types the loader calls them through.
static_assert(
    std::is_same_v<decltype(&kamora_keyring_read_v1), kamora::secret_service::ReadFunction>);
static_assert(
    std::is_same_v<decltype(&kamora_keyring_write_v1), kamora::secret_service::WriteFunction>);
static_assert(std::is_same_v<decltype(&kamora_keyring_default_collection_v1),
                             kamora::secret_service::DefaultFunction>);
