#pragma once
// One long-lived HTTP client (the game client IdHTTP1 or the social client
// IdHTTP2) on Qt Network. A request blocks its caller while the event loop
// keeps running (a nested QEventLoop), so timers fire and the window answers
// during requests. Shutdown requested during a request ends the process with
// exit code 0.
//
// The game client carries one exchange at a time: a request that would start
// while another one's is in flight (started from a timer inside that one's
// nested loop) waits in a deeper nested loop until it has finished.

#include <QByteArray>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

#include "common/service_config.h"

class QNetworkAccessManager;

namespace kamora {

// Every request gives up after this long without completing, and counts as a
// failed attempt (a server that accepts and never answers must not freeze the
// bot).
constexpr int kTransferTimeoutMs = 30000;

struct HttpResult {
    bool ok = false;  // a response with a success status arrived
    int status = 0;   // HTTP status, 0 when none arrived
    QByteArray body;  // raw body, inflated
    QString text;     // body decoded by the named (or fallback) charset
    QString error;    // why it failed, for diagnostics only
};

class HttpClient : public QObject {
    Q_OBJECT
  public:
    enum class Kind { Game, Social, Probe };

    // `jar` is shared and stays owned by the caller (it must outlive us).
    HttpClient(Kind kind, const ServiceConfig& config, QNetworkCookieJar* jar,
               QObject* parent = nullptr);
    ~HttpClient() override;

    HttpResult Get(const QUrl& url);
    HttpResult Head(const QUrl& url);
    // Posts `body` as application/x-www-form-urlencoded.
    HttpResult Post(const QUrl& url, const QByteArray& body);

    // Closes kept-alive connections, so the next request opens a new one.
    void Disconnect();
    // Empty host / port 0: direct connection.
    void SetProxy(const QString& host, quint16 port);
    // Charset used when a response names none (the game client gets
    // "windows-1251" from the start sequence on). Empty: UTF-8.
    void SetFallbackCharset(const QString& charset);
    void SetTransferTimeout(int ms);
    int TransferTimeout() const;

    Kind ClientKind() const;
    // An exchange of this client is in flight.
    bool Busy() const;

  Q_SIGNALS:
    // An exchange ended (answer, error or time-out); emitted from inside the
    // reply's handling, before the request's own nested loop returns.
    void ExchangeEnded();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A cookie jar whose contents can be emptied (QNetworkCookieJar hides it).
class CookieStore : public QNetworkCookieJar {
    Q_OBJECT
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    void Clear() { setAllCookies({}); }
    QList<QNetworkCookie> All() const { return allCookies(); }
};

}  // namespace kamora
