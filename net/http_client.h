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
#include <functional>
#include <memory>

#include "common/clock.h"
#include "common/service_config.h"
#include "net/answer_body.h"
#include "net/proxy_route.h"

class QNetworkAccessManager;
class QNetworkProxy;

namespace kamora {

// A request gives up when nothing moves for this long (no connection, no
// byte of the answer), and counts as a failed attempt: a server that accepts
// and never answers must not freeze the bot, while a slow answer that keeps
// coming is read to its end however long it takes.
constexpr int kTransferTimeoutMs = 30000;
// However steadily it moves, a request (connecting, the head and the body
// together) ends after this long of the bot's clock and counts as a failed
// attempt: a server that sends a byte every few seconds would otherwise hold
// the bot for ever. Near what a head sent that slowly already gets from the
// silence above, and far beyond what a real answer needs.
constexpr int kRequestDeadlineMs = 40000;
// The largest head (status line aside) an answer may have; real ones are a
// few kilobytes. A longer one is a failed attempt.
constexpr qint64 kMaxHeadBytes = 64 * 1024;

struct HttpResult {
    bool ok = false;  // a response with a success status arrived
    int status = 0;   // HTTP status, 0 when none arrived
    QByteArray body;  // raw body, inflated; never more than kMaxBodyBytes
    QString text;     // body as text (see SetFallbackCharset)
    QString error;    // why it failed, for diagnostics only
    // The server sent us from https to plain http and the client refused to
    // follow: asking again cannot turn out otherwise.
    bool insecureRedirect = false;
    // The proxy in use is why it failed.
    ProxyFault proxyFault = ProxyFault::None;
    // Nothing came within the transfer time-out.
    bool timedOut = false;
    // The run may reach only this machine (ServiceConfig::LoopbackOnly) and
    // the request, or one of its redirects, would have left it: nothing was
    // sent there. `refusedHost` names where.
    bool outsideLoopback = false;
    QString refusedHost;
};

class HttpClient : public QObject {
    Q_OBJECT
  public:
    enum class Kind { Game, Social, Probe };

    // `jar` is shared and stays owned by the caller (it must outlive us), as
    // is `clock`, which times each request's deadline.
    HttpClient(Kind kind, const ServiceConfig& config, Clock& clock, QNetworkCookieJar* jar,
               QObject* parent = nullptr);
    ~HttpClient() override;

    HttpResult Get(const QUrl& url);
    HttpResult Head(const QUrl& url);
    // Posts `body` as application/x-www-form-urlencoded.
    HttpResult Post(const QUrl& url, const QByteArray& body);

    // Closes kept-alive connections, so the next request opens a new one.
    void Disconnect();
    // Every request from now on goes through `proxy` (NoProxy: direct).
    void SetProxy(const QNetworkProxy& proxy);
    // Charset used when a response names none. Empty: UTF-8. The game
    // client reads every answer as windows-1251, one character per byte,
    // whatever the answer names: city names travel as UTF-8 bytes that the
    // bot turns back into bytes and decodes itself.
    void SetFallbackCharset(const QString& charset);
    // How long a request may go without any progress (kTransferTimeoutMs
    // unless changed). Takes effect from the next request.
    void SetTransferTimeout(int ms);
    int TransferTimeout() const;
    // How long a whole request may take on the clock (kRequestDeadlineMs
    // unless changed). Takes effect from the next request.
    void SetRequestDeadline(int ms);

    Kind ClientKind() const;
    // An exchange of this client is in flight.
    bool Busy() const;

  Q_SIGNALS:
    // An exchange ended (answer, error or time-out); emitted from inside the
    // reply's handling, before the request's own nested loop returns.
    void ExchangeEnded();
    // After each exchange that reached its end: whether the proxy failed it.
    void ProxyOutcome(kamora::ProxyFault fault);
    // A request got its answer with a success status: the one report of it,
    // for the network's watch of the servers and the window's alike.
    void Answered();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Where every client takes its QNetworkAccessManager from. The default is a
// plain one on the real network; a program that answers from memory instead
// (the whole-bot fuzz target) sets its own before any client is used. An
// empty factory restores the default.
using AccessManagerFactory = std::function<std::shared_ptr<QNetworkAccessManager>()>;
void SetAccessManagerFactory(AccessManagerFactory factory);

// A cookie jar whose contents can be emptied (QNetworkCookieJar hides it).
class CookieStore : public QNetworkCookieJar {
    Q_OBJECT
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    void Clear() { setAllCookies({}); }
    QList<QNetworkCookie> All() const { return allCookies(); }
};

}  // namespace kamora
