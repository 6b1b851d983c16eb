#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <utility>

#include "app/foreground_grant.h"

namespace kamora {

namespace {

constexpr qsizetype kLongestCall = 64;
// A caller that connects and says nothing is not kept.
constexpr int kCallerPatienceMs = 5000;
const QByteArray kShow = "show";
const QByteArray kShown = "shown\n";

}  // namespace

QString WindowCallName(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    const QString path = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    // The home folder stands for the user: named pipes on Windows are seen by
    // every user of the machine, and the name must stay short on Unix.
    const QByteArray key = (QDir::homePath() + QLatin1Char('\n') + path).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("kamora-bot-") + QString::fromLatin1(hash.left(32));
}

WindowCall ReadWindowCall(const QByteArray& received) {
    const qsizetype end = received.indexOf('\n');
    if (end < 0) {
        return received.size() > kLongestCall ? WindowCall::Unknown : WindowCall::Incomplete;
    }
    return received.left(end).trimmed() == kShow ? WindowCall::Show : WindowCall::Unknown;
}

WindowCallListener::WindowCallListener(const QString& folder, std::function<void()> bringForward)
    : bringForward_(std::move(bringForward)) {
    const QString name = WindowCallName(folder);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    server_.listen(name);
    connect(&server_, &QLocalServer::newConnection, this, &WindowCallListener::Answer);
}

bool WindowCallListener::Listening() const {
    return server_.isListening();
}

void WindowCallListener::Answer() {
    while (QLocalSocket* caller = server_.nextPendingConnection()) {
        connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
        QTimer::singleShot(kCallerPatienceMs, caller, [caller] { caller->abort(); });
        connect(caller, &QLocalSocket::readyRead, this, [this, caller] {
            switch (ReadWindowCall(caller->peek(kLongestCall + 1))) {
                case WindowCall::Incomplete:
                    return;
                case WindowCall::Show:
                    bringForward_();
                    caller->write(kShown);
                    caller->disconnectFromServer();
                    return;
                case WindowCall::Unknown:
                    caller->abort();
                    return;
            }
        });
    }
}

bool CallRunningWindow(const QString& folder, qint64 runningPid, int waitMs) {
    LetProcessTakeForeground(runningPid);
    QLocalSocket socket;
    socket.connectToServer(WindowCallName(folder));
    if (!socket.waitForConnected(waitMs)) {
        return false;
    }
    socket.write(kShow + '\n');
    if (!socket.waitForBytesWritten(waitMs)) {
        return false;
    }
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kLongestCall &&
           socket.waitForReadyRead(waitMs)) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer == kShown;
}

}  // namespace kamora
