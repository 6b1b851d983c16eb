#pragma once
// A scripted HTTP/1.1 server on the test's own event loop: it records every
// request head and the connections it accepted, and answers each request
// with a fixed body (or a redirect to itself) on a kept-alive connection, or
// as a handler of the test's own writes (trickling, stalling, odd headers).
// Serves as the local proxy (requests then arrive in absolute form), as a
// connection counter and as an endless redirect; over TLS when given a
// certificate.

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace kamora::test {

class LocalHttpServer : public QObject {
  public:
    enum class Mode { Answer, RedirectForever };
    // Answers one request: writes to the socket now or later, as it likes.
    using Handler = std::function<void(QTcpSocket& socket, const QByteArray& requestHead)>;

    explicit LocalHttpServer(QByteArray answer, Mode mode = Mode::Answer)
        : answer_(std::move(answer)), mode_(mode) {}
    explicit LocalHttpServer(Handler handler) : handler_(std::move(handler)) {}

    // Before Listen: serve https with this certificate and its key.
    void UseTls(const QSslCertificate& certificate, const QSslKey& key) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        server_ = std::move(server);
        tls_ = true;
    }
    bool Listen(quint16 port = 0) {
        // Not newConnection: a TLS connection is ready only after its handshake.
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this,
                         [this] { Accept(); });
        return server_->listen(QHostAddress::LocalHost, port);
    }
    quint16 Port() const { return server_->serverPort(); }
    QString BaseUrl() const {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(Port());
    }

    // "GET http://host:port/path HTTP/1.1" for a proxy, "GET /path HTTP/1.1" direct.
    const QList<QByteArray>& RequestLines() const { return requestLines_; }
    // The body each of those requests carried, empty for none.
    const QList<QByteArray>& RequestBodies() const { return requestBodies_; }
    int Connections() const { return connections_; }

    // A whole 200 answer with `body` and these header lines, each ending in CRLF.
    static QByteArray Ok(const QByteArray& body, const QByteArray& headerLines =
                                                     "Content-Type: text/plain; "
                                                     "charset=utf-8\r\n") {
        return "HTTP/1.1 200 OK\r\n" + headerLines +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    // How many redirects led to this request: "GET /hop3 HTTP/1.1" -> 3.
    static int Hop(const QByteArray& requestLine) {
        const QByteArray path = requestLine.split(' ').value(1);
        return path.startsWith("/hop") ? path.mid(4).toInt() : 0;
    }

  private:
    void Accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            ++connections_;
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { Read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            Read(socket);  // bytes that came with the handshake
        }
    }
    void Read(QTcpSocket* socket) {
        QByteArray& pending = buffers_[socket];
        pending += socket->readAll();
        for (;;) {
            const qsizetype headEnd = pending.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                return;
            }
            const QByteArray head = pending.left(headEnd);
            const qsizetype bodyLength = ContentLength(head);
            if (pending.size() < headEnd + 4 + bodyLength) {
                return;
            }
            requestLines_.append(head.left(head.indexOf("\r\n")));
            requestBodies_.append(pending.mid(headEnd + 4, bodyLength));
            pending.remove(0, headEnd + 4 + bodyLength);
            if (handler_) {
                handler_(*socket, head);
            } else if (mode_ == Mode::RedirectForever) {
                socket->write("HTTP/1.1 302 Found\r\nLocation: /hop" +
                              QByteArray::number(Hop(requestLines_.back()) + 1) +
                              "\r\nContent-Length: 0\r\n\r\n");
            } else {
                socket->write(Ok(answer_));
            }
        }
    }

    static qsizetype ContentLength(const QByteArray& head) {
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-length:")) {
                return trimmed.mid(15).trimmed().toLongLong();
            }
        }
        return 0;
    }

    std::unique_ptr<QTcpServer> server_ = std::make_unique<QTcpServer>();
    bool tls_ = false;
    QByteArray answer_;
    Mode mode_ = Mode::Answer;
    Handler handler_;
    QList<QByteArray> requestLines_;
    QList<QByteArray> requestBodies_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    int connections_ = 0;
};

}  // namespace kamora::test
