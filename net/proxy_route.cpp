/*
 * Turns an account's proxy settings into Qt's form, names the proxy in log text, and decides
 * whether a failed request is the proxy's fault. A failure is first judged by its Qt error code.
 * Where that code could come from the proxy or the target alike, a bare TCP connection to the
 * proxy can settle it. The resulting fault then selects the line for the log. Apart from that
 * connection test, which runs a nested event loop, the functions only compute from their arguments
 * and keep no state.
 */
#include "net/proxy_route.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include "common/shutdown.h"

namespace kamora {

namespace {

bool UsesProxy(const QNetworkProxy& proxy) {
    return proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy;
}

}  // namespace

// Brackets an IPv6 host so its colons stay apart from the port: a SOCKS5 proxy at ::1, port 1080,
// becomes "SOCKS5 [::1]:1080". User name and password are left out, as the text goes to the log.
// Any type other than SOCKS5 reads as HTTP.
QString ProxyDisplayName(const QNetworkProxy& proxy) {
    const QString host = proxy.hostName();
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    const QString kind = proxy.type() == QNetworkProxy::Socks5Proxy ? QStringLiteral("SOCKS5")
                                                                    : QStringLiteral("HTTP");
    return kind + u' ' + shownHost + u':' + QString::number(proxy.port());
}

QNetworkProxy NetworkProxyOf(const AccountProxy& proxy) {
    switch (proxy.type) {
        case AccountProxy::Type::None:
            break;
        case AccountProxy::Type::Http: {
            QNetworkProxy http(QNetworkProxy::HttpProxy, proxy.host, proxy.port, proxy.user,
                               proxy.password);
            // Tunnels (CONNECT) for https, forwards plain http (many proxies
            // allow CONNECT to port 443 only); either way the proxy is handed
            // the host name.
            http.setCapabilities(QNetworkProxy::TunnelingCapability |
                                 QNetworkProxy::CachingCapability |
                                 QNetworkProxy::HostNameLookupCapability);
            return http;
        }
        case AccountProxy::Type::Socks5: {
            QNetworkProxy socks(QNetworkProxy::Socks5Proxy, proxy.host, proxy.port, proxy.user,
                                proxy.password);
            // setCapabilities replaces Qt's default set, so everything needed is listed. With no
            // caching capability, plain http is tunnelled too; host name lookup leaves resolving
            // to the proxy.
            socks.setCapabilities(QNetworkProxy::TunnelingCapability |
                                  QNetworkProxy::HostNameLookupCapability);
            return socks;
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

// Blames the proxy only on evidence in the error code; `requestSent` matters just for the silent
// cases.
ProxyFault ProxyFaultOf(const QNetworkProxy& proxy, QNetworkReply::NetworkError error,
                        bool requestSent) {
    if (!UsesProxy(proxy)) {
        return ProxyFault::None;
    }
    switch (error) {
        case QNetworkReply::ProxyConnectionRefusedError:
            return ProxyFault::Refused;
        case QNetworkReply::ProxyTimeoutError:
            return ProxyFault::NoAnswer;
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return ProxyFault::CredentialsRejected;
        case QNetworkReply::ProxyConnectionClosedError:
            return ProxyFault::Closed;
        case QNetworkReply::ProxyNotFoundError:
            return ProxyFault::NotFound;
        case QNetworkReply::UnknownProxyError:
            return ProxyFault::Garbled;
        // An aborted request ends with this code, so a time-out that works by aborting arrives
        // here as well as under TimeoutError.
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError:
            // Nothing left for the target yet: the proxy kept silent.
            return requestSent ? ProxyFault::None : ProxyFault::NoAnswer;
        default:
            return ProxyFault::None;
    }
}

// These codes don't say which side failed, so true is a suspicion and not a verdict.
bool MayBeTheProxys(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::UnknownNetworkError:
            return true;
        default:
            return false;
    }
}

// Blocks for at most about `timeoutMs`, while timers and other events keep running. None means
// only that the proxy accepted a TCP connection: nothing is sent, so its credentials and protocol
// stay untested.
ProxyFault CheckProxyReachable(const QNetworkProxy& proxy, int timeoutMs) {
    QTcpSocket socket;
    // Without this the socket would follow the application-wide proxy setting instead of
    // connecting directly.
    socket.setProxy(QNetworkProxy::NoProxy);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&Shutdown::Instance(), &Shutdown::Requested, &loop, &QEventLoop::quit);
    socket.connectToHost(proxy.hostName(), proxy.port());
    limit.start(timeoutMs);
    // A quit() that comes before exec() is lost, so a connection that already succeeded or failed
    // must skip the loop or it would wait out the whole limit. UnknownSocketError is the socket's
    // initial value and here means no error yet.
    if (socket.state() != QAbstractSocket::ConnectedState &&
        socket.error() == QAbstractSocket::UnknownSocketError) {
        loop.exec();
    }
    // A shutdown request also wakes the loop, so it is handled before the socket's state is read
    // as a result.
    Shutdown::ExitIfRequested();
    if (socket.state() == QAbstractSocket::ConnectedState) {
        socket.abort();
        return ProxyFault::None;
    }
    switch (socket.error()) {
        case QAbstractSocket::ConnectionRefusedError:
            return ProxyFault::Refused;
        case QAbstractSocket::HostNotFoundError:
            return ProxyFault::NotFound;
        case QAbstractSocket::UnknownSocketError:  // the time ran out
        case QAbstractSocket::SocketTimeoutError:
            return ProxyFault::NoAnswer;
        // Other errors, such as an unreachable network, are reported as a refusal.
        default:
            return ProxyFault::Refused;
    }
}

QString ProxyFaultLine(const QNetworkProxy& proxy, ProxyFault fault) {
    const QString name = ProxyDisplayName(proxy);
    switch (fault) {
        case ProxyFault::None:
            break;
        case ProxyFault::Refused:
            return QStringLiteral("Прокси %1 не принимает соединения.").arg(name);
        case ProxyFault::NoAnswer:
            return QStringLiteral("Прокси %1 не отвечает.").arg(name);
        case ProxyFault::CredentialsRejected:
            return QStringLiteral("Прокси %1 не принял имя пользователя и пароль.").arg(name);
        case ProxyFault::Closed:
            return QStringLiteral("Прокси %1 закрыл соединение.").arg(name);
        case ProxyFault::NotFound:
            return QStringLiteral("Прокси %1 не найден: его имя не разрешается.").arg(name);
        case ProxyFault::Garbled:
            return QStringLiteral("Прокси %1 отвечает не так, как отвечает прокси.").arg(name);
    }
    return {};
}

}  // namespace kamora
