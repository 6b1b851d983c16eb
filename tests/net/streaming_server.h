#pragma once
// An HTTP server on a thread of its own, so that it goes on sending while the
// client's thread is busy: it counts how much of an endless body the client
// let it send before it stopped reading or hung up. Each connection carries
// one request; the answer is a head, and after it either nothing (the
// connection then closes) or a body that goes on until `bodyLimit`.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace kamora::test {

class StreamingServer {
  public:
    struct Answer {
        QByteArray head;
        QByteArray chunk;  // written again and again after the head; empty: none
    };
    using Script = std::function<Answer(const QByteArray& requestHead)>;

    StreamingServer(Script script, qint64 bodyLimit)
        : script_(std::move(script)), bodyLimit_(bodyLimit) {
        std::promise<quint16> port;
        std::future<quint16> listening = port.get_future();
        thread_ = std::thread([this, &port] { Serve(port); });
        port_ = listening.get();
    }
    ~StreamingServer() {
        stop_ = true;
        thread_.join();
    }
    StreamingServer(const StreamingServer&) = delete;
    StreamingServer& operator=(const StreamingServer&) = delete;

    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // Body bytes the system took from us (sent, or in its buffers).
    qint64 BodyBytesSent() const { return sent_.load(); }

  private:
    static constexpr int kStepMs = 100;

    void Serve(std::promise<quint16>& port) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        port.set_value(server.serverPort());
        while (!stop_) {
            if (server.waitForNewConnection(kStepMs)) {
                QTcpSocket* socket = server.nextPendingConnection();
                Serve(*socket);
                delete socket;
            }
        }
    }

    void Serve(QTcpSocket& socket) {
        QByteArray request;
        while (!stop_ && !request.contains("\r\n\r\n") &&
               socket.state() == QAbstractSocket::ConnectedState) {
            socket.waitForReadyRead(kStepMs);
            request += socket.readAll();
        }
        const Answer answer = script_(request);
        socket.write(answer.head);
        Flush(socket);
        if (answer.chunk.isEmpty()) {
            socket.disconnectFromHost();
            return;
        }
        while (!stop_ && sent_ < bodyLimit_ && socket.state() == QAbstractSocket::ConnectedState) {
            socket.write(answer.chunk);
            if (Flush(socket)) {
                sent_ += answer.chunk.size();
            }
        }
        // A client that stopped reading is waited for until it hangs up.
        while (!stop_ && socket.state() == QAbstractSocket::ConnectedState) {
            socket.waitForDisconnected(kStepMs);
        }
    }

    // True once everything written has gone to the system.
    bool Flush(QTcpSocket& socket) {
        while (socket.bytesToWrite() > 0) {
            if (stop_ || socket.state() != QAbstractSocket::ConnectedState) {
                return false;
            }
            socket.waitForBytesWritten(kStepMs);
        }
        return true;
    }

    Script script_;
    qint64 bodyLimit_;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};

}  // namespace kamora::test
