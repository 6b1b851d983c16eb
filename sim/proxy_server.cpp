#include "sim/proxy_server.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QtEndian>
#include <atomic>
#include <mutex>

namespace kamora::sim {

namespace {

constexpr char kSocksVersion = 5;
constexpr char kNoAuth = 0;
constexpr char kUserPassword = 2;
constexpr unsigned char kNoAcceptableMethod = 0xFF;
constexpr char kConnectCommand = 1;
constexpr char kAddressIpv4 = 1;
constexpr char kAddressName = 3;
constexpr char kAddressIpv6 = 4;
constexpr char kReplySucceeded = 0;
constexpr char kReplyRefused = 5;
constexpr char kReplyUnsupported = 7;

struct Shared {
    ProxyOptions options;
    mutable std::mutex mutex;
    std::vector<ProxiedRequest> requests;
    std::atomic<int> connections{0};

    void Record(ProxiedRequest request) {
        std::lock_guard lock(mutex);
        requests.push_back(std::move(request));
    }
};

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values) {
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

QByteArray Latin(const std::string& text) {
    return QByteArray::fromStdString(text);
}

// One client connection: the proxy's handshake, then the carrying of bytes.
class Connection : public QObject {
  public:
    Connection(QTcpSocket* client, Shared& shared, QObject* parent)
        : QObject(parent), client_(client), shared_(shared) {
        client_->setParent(this);
        connect(client_, &QTcpSocket::readyRead, this, &Connection::OnClientData);
        connect(client_, &QTcpSocket::disconnected, this, &Connection::End);
    }

  private:
    enum class Phase {
        Greeting,
        Credentials,
        SocksRequest,
        HttpHead,
        HttpBody,
        Connecting,
        Piping
    };

    void OnClientData() {
        if (shared_.options.silent) {
            client_->readAll();
            return;
        }
        pending_ += client_->readAll();
        if (phase_ == Phase::Piping) {
            Flush();
            return;
        }
        bool progressed = true;
        while (progressed && phase_ != Phase::Connecting && phase_ != Phase::Piping) {
            progressed = Step();
        }
    }

    // One handshake step on the bytes at hand; false when more are needed.
    bool Step() {
        if (phase_ == Phase::Greeting && shared_.options.kind == ProxyKind::Http) {
            phase_ = Phase::HttpHead;
        }
        switch (phase_) {
            case Phase::Greeting:
                return SocksGreeting();
            case Phase::Credentials:
                return SocksCredentials();
            case Phase::SocksRequest:
                return SocksRequest();
            case Phase::HttpHead:
                return HttpHead();
            case Phase::HttpBody:
                return HttpBody();
            case Phase::Connecting:
            case Phase::Piping:
                break;
        }
        return false;
    }

    bool AsksCredentials() const { return !shared_.options.user.empty(); }

    // --- SOCKS5 ---
    bool SocksGreeting() {
        if (pending_.size() < 2 || pending_.size() < 2 + static_cast<uchar>(pending_[1])) {
            return false;
        }
        const QByteArray methods = pending_.mid(2, static_cast<uchar>(pending_[1]));
        pending_.remove(0, 2 + methods.size());
        const char wanted = AsksCredentials() ? kUserPassword : kNoAuth;
        if (!methods.contains(wanted)) {
            RecordRefusal(QStringLiteral("SOCKS5"));
            Answer(Bytes({kSocksVersion, kNoAcceptableMethod}), true);
            return false;
        }
        client_->write(Bytes({kSocksVersion, wanted}));
        phase_ = wanted == kUserPassword ? Phase::Credentials : Phase::SocksRequest;
        return true;
    }

    bool SocksCredentials() {
        if (pending_.size() < 2) {
            return false;
        }
        const int userLength = static_cast<uchar>(pending_[1]);
        if (pending_.size() < 3 + userLength) {
            return false;
        }
        const int passwordLength = static_cast<uchar>(pending_[2 + userLength]);
        if (pending_.size() < 3 + userLength + passwordLength) {
            return false;
        }
        const QByteArray user = pending_.mid(2, userLength);
        const QByteArray password = pending_.mid(3 + userLength, passwordLength);
        pending_.remove(0, 3 + userLength + passwordLength);
        const bool right =
            user == Latin(shared_.options.user) && password == Latin(shared_.options.password);
        if (!right) {
            RecordRefusal(QStringLiteral("SOCKS5"));
            Answer(Bytes({1, 1}), true);
            return false;
        }
        client_->write(Bytes({1, 0}));
        phase_ = Phase::SocksRequest;
        return true;
    }

    bool SocksRequest() {
        if (pending_.size() < 5) {
            return false;
        }
        const char type = pending_[3];
        int addressLength = 0;
        int addressStart = 4;
        if (type == kAddressIpv4) {
            addressLength = 4;
        } else if (type == kAddressIpv6) {
            addressLength = 16;
        } else if (type == kAddressName) {
            addressLength = static_cast<uchar>(pending_[4]);
            addressStart = 5;
        } else {
            Answer(SocksReply(kReplyUnsupported), true);
            return false;
        }
        if (pending_.size() < addressStart + addressLength + 2) {
            return false;
        }
        const QByteArray address = pending_.mid(addressStart, addressLength);
        const int port = (static_cast<uchar>(pending_[addressStart + addressLength]) << 8) |
                         static_cast<uchar>(pending_[addressStart + addressLength + 1]);
        const char command = pending_[1];
        pending_.remove(0, addressStart + addressLength + 2);
        if (command != kConnectCommand) {
            Answer(SocksReply(kReplyUnsupported), true);
            return false;
        }
        QString host;
        if (type == kAddressName) {
            host = QString::fromLatin1(address);
        } else {
            QHostAddress ip;
            if (type == kAddressIpv4) {
                ip.setAddress(qFromBigEndian<quint32>(address.constData()));
            } else {
                ip.setAddress(reinterpret_cast<const quint8*>(address.constData()));
            }
            host = ip.toString();
        }
        request_.how = "SOCKS5";
        request_.host = host.toStdString();
        request_.port = port;
        request_.admitted = true;
        OpenUpstream(host, port);
        return false;
    }

    static QByteArray SocksReply(char code) {
        return Bytes({kSocksVersion, code, 0, kAddressIpv4, 0, 0, 0, 0, 0, 0});
    }

    // --- HTTP ---
    bool HttpHead() {
        const qsizetype end = pending_.indexOf("\r\n\r\n");
        if (end < 0) {
            return false;
        }
        head_ = pending_.left(end + 4);
        pending_.remove(0, end + 4);
        bodyLeft_ = ContentLength(head_);
        phase_ = Phase::HttpBody;
        return true;
    }

    bool HttpBody() {
        if (pending_.size() < bodyLeft_) {
            return false;
        }
        const QByteArray body = pending_.left(bodyLeft_);
        pending_.remove(0, bodyLeft_);
        const QList<QByteArray> lines = head_.split('\n');
        const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        const QByteArray verb = words.value(0);
        const QByteArray target = words.value(1);
        if (!Admitted(lines)) {
            RecordRefusal(QString::fromLatin1(verb), target);
            // The connection stays: a client may ask again with credentials.
            client_->write(
                "HTTP/1.1 407 Proxy Authentication Required\r\n"
                "Proxy-Authenticate: Basic realm=\"kamora-sim\"\r\n"
                "Content-Length: 0\r\n\r\n");
            phase_ = Phase::HttpHead;
            return true;
        }
        request_.how = verb.toStdString();
        request_.admitted = true;
        if (verb == "CONNECT") {
            const qsizetype colon = target.lastIndexOf(':');
            QString host = QString::fromLatin1(target.left(colon));
            if (host.startsWith(u'[')) {
                host = host.mid(1, host.size() - 2);
            }
            request_.host = host.toStdString();
            request_.port = target.mid(colon + 1).toInt();
            OpenUpstream(host, request_.port);
            return false;
        }
        const QUrl url(QString::fromLatin1(target));
        request_.url = target.toStdString();
        request_.host = url.host().toStdString();
        request_.port = url.port(80);
        forward_ = OriginRequest(verb, url, lines) + body;
        OpenUpstream(url.host(), request_.port);
        return false;
    }

    static qsizetype ContentLength(const QByteArray& head) {
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                return line.mid(15).trimmed().toLongLong();
            }
        }
        return 0;
    }

    bool Admitted(const QList<QByteArray>& lines) const {
        if (!AsksCredentials()) {
            return true;
        }
        const QByteArray expected =
            "basic " +
            (Latin(shared_.options.user) + ':' + Latin(shared_.options.password)).toBase64();
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("proxy-authorization:")) {
                const QByteArray value = line.mid(20).trimmed();
                return value.left(6).toLower() + value.mid(6) == expected;
            }
        }
        return false;
    }

    // The request as the target takes it: origin form, the proxy's own headers
    // dropped, and the connection closed after the answer, so that a client
    // that keeps its connection to us open never reuses it past our reach.
    static QByteArray OriginRequest(const QByteArray& verb, const QUrl& url,
                                    const QList<QByteArray>& lines) {
        QByteArray out = verb + ' ' + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                         " HTTP/1.1\r\n";
        if (!out.contains(" /")) {
            out = verb + " / HTTP/1.1\r\n";
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const QByteArray lower = line.toLower();
            if (line.isEmpty() || lower.startsWith("proxy-") || lower.startsWith("connection:") ||
                lower.startsWith("keep-alive:")) {
                continue;
            }
            out += line + "\r\n";
        }
        return out + "Connection: close\r\n\r\n";
    }

    // --- both ---
    void OpenUpstream(const QString& host, int port) {
        phase_ = Phase::Connecting;
        QHostAddress literal;
        const bool isAddress = literal.setAddress(host);
        const QString where = isAddress || shared_.options.resolveNamesTo.empty()
                                  ? host
                                  : QString::fromStdString(shared_.options.resolveNamesTo);
        upstream_ = new QTcpSocket(this);
        connect(upstream_, &QTcpSocket::connected, this, &Connection::OnUpstreamConnected);
        connect(upstream_, &QTcpSocket::errorOccurred, this, &Connection::OnUpstreamError);
        connect(upstream_, &QTcpSocket::readyRead, this,
                [this] { client_->write(upstream_->readAll()); });
        connect(upstream_, &QTcpSocket::disconnected, this, [this] {
            if (client_->bytesToWrite() > 0) {
                client_->flush();
            }
            client_->disconnectFromHost();
        });
        upstream_->connectToHost(where, static_cast<quint16>(port));
    }

    void OnUpstreamConnected() {
        request_.upstreamPort = upstream_->localPort();
        shared_.Record(request_);
        if (request_.how == "SOCKS5") {
            client_->write(SocksReply(kReplySucceeded));
        } else if (request_.how == "CONNECT") {
            client_->write("HTTP/1.1 200 Connection established\r\n\r\n");
        } else {
            upstream_->write(forward_);
        }
        phase_ = Phase::Piping;
        Flush();
    }

    void OnUpstreamError() {
        if (phase_ != Phase::Connecting) {
            return;  // the target closed after its answer: "disconnected" ends us
        }
        shared_.Record(request_);
        if (request_.how == "SOCKS5") {
            Answer(SocksReply(kReplyRefused), true);
        } else {
            Answer("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                   true);
        }
    }

    // Carries what the client sent beyond the handshake (a tunnel's first
    // bytes) to the target.
    void Flush() {
        if (upstream_ != nullptr && !pending_.isEmpty() && request_.how != "GET" &&
            request_.how != "POST" && request_.how != "HEAD") {
            upstream_->write(pending_);
        }
        pending_.clear();
    }

    void RecordRefusal(const QString& how, const QByteArray& target = {}) {
        ProxiedRequest refused;
        refused.how = how.toStdString();
        // What it would have carried, as far as the handshake told.
        refused.host = QUrl(QString::fromLatin1(target)).host().toStdString();
        if (refused.host.empty() && !target.isEmpty()) {
            refused.host = target.left(target.lastIndexOf(':')).toStdString();
        }
        refused.admitted = false;
        shared_.Record(refused);
    }

    void Answer(const QByteArray& bytes, bool thenClose) {
        client_->write(bytes);
        if (thenClose) {
            phase_ = Phase::Connecting;  // reads nothing more
            client_->disconnectFromHost();
        }
    }

    void End() {
        if (upstream_ != nullptr) {
            upstream_->disconnect(this);
            upstream_->abort();
        }
        deleteLater();
    }

    QTcpSocket* client_;
    QTcpSocket* upstream_ = nullptr;
    Shared& shared_;
    Phase phase_ = Phase::Greeting;
    QByteArray pending_;
    QByteArray head_;
    qsizetype bodyLeft_ = 0;
    QByteArray forward_;
    ProxiedRequest request_;
};

}  // namespace

struct ProxyServer::Impl {
    Shared shared;
    QThread thread;
    QObject* home = nullptr;  // lives on `thread`; parent of the server and connections
    std::atomic<int> port{0};
};

ProxyServer::ProxyServer(ProxyOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->shared.options = std::move(options);
}

ProxyServer::~ProxyServer() {
    Stop();
}

bool ProxyServer::Start() {
    if (impl_->home != nullptr) {
        return true;
    }
    impl_->thread.start();
    impl_->home = new QObject;
    impl_->home->moveToThread(&impl_->thread);
    Impl* impl = impl_.get();
    QMetaObject::invokeMethod(
        impl->home,
        [impl] {
            auto* server = new QTcpServer(impl->home);
            if (!server->listen(QHostAddress::LocalHost, 0)) {
                return;
            }
            QObject::connect(server, &QTcpServer::newConnection, server, [impl, server] {
                while (QTcpSocket* client = server->nextPendingConnection()) {
                    ++impl->shared.connections;
                    new Connection(client, impl->shared, impl->home);
                }
            });
            impl->port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    return impl_->port != 0;
}

void ProxyServer::Stop() {
    if (impl_->home == nullptr) {
        return;
    }
    QObject* home = impl_->home;
    // The server and the connections go on their own thread; `home` itself,
    // empty by then, once that thread has ended.
    QMetaObject::invokeMethod(
        home,
        [home] {
            const QObjectList children = home->children();
            qDeleteAll(children);
        },
        Qt::BlockingQueuedConnection);
    impl_->thread.quit();
    impl_->thread.wait();
    delete home;
    impl_->home = nullptr;
    impl_->port = 0;
}

int ProxyServer::Port() const {
    return impl_->port;
}

const ProxyOptions& ProxyServer::Options() const {
    return impl_->shared.options;
}

std::vector<ProxiedRequest> ProxyServer::Requests() const {
    std::lock_guard lock(impl_->shared.mutex);
    return impl_->shared.requests;
}

int ProxyServer::Connections() const {
    return impl_->shared.connections;
}

void ProxyServer::ClearRequests() {
    std::lock_guard lock(impl_->shared.mutex);
    impl_->shared.requests.clear();
}

const char* ProxyKindName(ProxyKind kind) {
    return kind == ProxyKind::Socks5 ? "socks5" : "http";
}

}  // namespace kamora::sim
