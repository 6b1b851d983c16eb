#pragma once
// The proxy an account's every request leaves through: an HTTP proxy (CONNECT
// for https, forwarding for plain http) or a SOCKS5 proxy, both resolving the
// host names themselves. Kept in the account's options.ini
// (store/proxy_settings.h); handed to the network clients (net/network.h).

#include <QString>
#include <QtGlobal>

namespace kamora {

struct AccountProxy {
    enum class Type { None, Http, Socks5 };

    Type type = Type::None;
    QString host;
    quint16 port = 0;
    QString user;      // empty: the proxy asks for no credentials
    QString password;  // in the clear in memory only; never logged or shown

    bool Active() const { return type != Type::None; }
    // "host:port" ("[::1]:port" for an IPv6 address): what the log names.
    QString Address() const {
        const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
        return shownHost + u':' + QString::number(port);
    }

    friend bool operator==(const AccountProxy&, const AccountProxy&) = default;
};

}  // namespace kamora
