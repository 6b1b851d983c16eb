#pragma once
// A scripted HTTP/1.1 server on the test's own event loop: it records every
// request head and the connections it accepted, and answers each request
// with a fixed body (or a redirect to itself) on a kept-alive connection.
// Serves as the local proxy (requests then arrive in absolute form), as a
// connection counter and as an endless redirect.

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace kamora::test {

class LocalHttpServer : public QObject {
  public:
    enum class Mode { Answer, RedirectForever };

    explicit LocalHttpServer(QByteArray answer, Mode mode = Mode::Answer)
        : answer_(std::move(answer)), mode_(mode) {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
    }
    bool Listen(quint16 port = 0) { return server_.listen(QHostAddress::LocalHost, port); }
    quint16 Port() const { return server_.serverPort(); }
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

    // "GET http://host:port/path HTTP/1.1" for a proxy, "GET /path HTTP/1.1" direct.
    const QList<QByteArray>& RequestLines() const { return requestLines_; }
    int Connections() const { return connections_; }

  private:
    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { Read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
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
            pending.remove(0, headEnd + 4 + bodyLength);
            if (mode_ == Mode::RedirectForever) {
                socket->write("HTTP/1.1 302 Found\r\nLocation: /hop" +
                              QByteArray::number(Hop(requestLines_.back()) + 1) +
                              "\r\nContent-Length: 0\r\n\r\n");
                continue;
            }
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                "Content-Length: " +
                QByteArray::number(answer_.size()) + "\r\n\r\n" + answer_);
        }
    }

  public:
    // How many redirects led to this request: "GET /hop3 HTTP/1.1" -> 3.
    static int Hop(const QByteArray& requestLine) {
        const QByteArray path = requestLine.split(' ').value(1);
        return path.startsWith("/hop") ? path.mid(4).toInt() : 0;
    }

  private:
    static qsizetype ContentLength(const QByteArray& head) {
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-length:")) {
                return trimmed.mid(15).trimmed().toLongLong();
            }
        }
        return 0;
    }

    QTcpServer server_;
    QByteArray answer_;
    Mode mode_;
    QList<QByteArray> requestLines_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    int connections_ = 0;
};

}  // namespace kamora::test
