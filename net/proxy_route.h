#pragma once
// How a request reaches its proxy, and what to tell the player when the proxy
// is the reason a request failed.

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QString>

#include "common/account_proxy.h"

namespace kamora {

// Why a proxy let a request fail; None when the proxy is not to blame (or no
// proxy is used).
enum class ProxyFault {
    None,
    Refused,              // nothing listens at the proxy's address
    NoAnswer,             // the proxy accepted nothing, or never answered
    CredentialsRejected,  // the proxy refused the user and password (or wants some)
    Closed,               // the proxy closed the connection before the tunnel stood
    NotFound,             // the proxy's own host name does not resolve
    Garbled,              // the proxy answered, but not as a proxy answers
};

// The Qt form of the account's proxy. Host names of requests are resolved by
// the proxy, never on this machine (a lookup would leave from the player's own
// address). Type::None gives NoProxy.
QNetworkProxy NetworkProxyOf(const AccountProxy& proxy);

// `requestSent`: the request had left through the proxy before the error.
// A time-out before that is the proxy's silence; after it, the target's.
ProxyFault ProxyFaultOf(const QNetworkProxy& proxy, QNetworkReply::NetworkError error,
                        bool requestSent);

// "SOCKS5 host:port", "HTTP host:port": how the log names a proxy.
QString ProxyDisplayName(const QNetworkProxy& proxy);

// Whether `error` (with the request never handed over) may be the proxy's
// though Qt does not say so: a refused or closed connection, a name not
// found, a time-out are the same words for the proxy and for the target.
bool MayBeTheProxys(QNetworkReply::NetworkError error);

// Connects straight to the proxy itself (its address is where the requests go
// anyway) to tell which it was: Refused, NotFound or NoAnswer (nothing within
// `timeoutMs`), or None when the proxy takes connections. Runs a nested event
// loop; ends the process when shutdown is requested meanwhile.
ProxyFault CheckProxyReachable(const QNetworkProxy& proxy, int timeoutMs);

// The log line for a fault: names the proxy by kind and host:port, never by
// its credentials. Empty for ProxyFault::None.
QString ProxyFaultLine(const QNetworkProxy& proxy, ProxyFault fault);

}  // namespace kamora
