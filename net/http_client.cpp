#include "net/http_client.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <algorithm>
#include <new>
#include <optional>

#include "common/shutdown.h"
#include "net/answer_body.h"
#include "net/redirect_hop.h"

namespace kamora {

namespace {

constexpr char kUserAgent[] =
    "Opera/9.80 (Windows NT 6.1; U; MRA 5.7 (build 03790); ru) Presto/2.7.62 Version/11.00";
constexpr char kGameAccept[] = "text/html, */*";
constexpr char kSocialAccept[] =
    "text/html, application/xml;q=0.9, application/xhtml+xml, image/png, image/jpeg, "
    "image/gif, image/x-xbitmap, */*;q=0.1";
// Setting this by hand also stops Qt from inflating on its own; Inflate does it.
constexpr char kAcceptEncoding[] = "deflate, gzip, identity";
constexpr char kFormContentType[] = "application/x-www-form-urlencoded";
constexpr int kGameMaxRedirects = 5;
constexpr int kSocialMaxRedirects = 15;
// A proxy that takes no connection within this long counts as silent.
constexpr int kProxyCheckMs = 10000;

// Content-Length, or -1 when the answer names none. Qt inflates nothing
// (Accept-Encoding is ours), so it counts the very bytes that we read.
qint64 AnnouncedLength(const QNetworkReply& reply) {
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

bool ClosesItsConnection(const QNetworkReply& reply) {
    return reply.rawHeader("Connection").toLower().contains("close");
}

bool AnnouncesTooMuch(const QNetworkReply& reply) {
    return AnnouncedLength(reply) > kMaxBodyBytes;
}

// Answers that never carry a body, whatever length they name.
bool SendsBody(int status) {
    return status != 204 && status != 304 && (status < 100 || status >= 200);
}

// The answer's head as it came: each line "name: value" with its line end.
qint64 HeadBytes(const QNetworkReply& reply) {
    qint64 bytes = 0;
    for (const QNetworkReply::RawHeaderPair& header : reply.rawHeaderPairs()) {
        bytes += header.first.size() + header.second.size() + 4;
    }
    return bytes;
}

// Qt stops reading from the connection once this much waits unread. It hands
// the limit to the worker that reads the socket only once that worker
// exists, and a POST gets its worker from a start queued after the reply is
// made: set only then, the limit would never reach it and an endless answer
// would be read into memory as fast as it comes. Set again behind that
// start, it is in force before the answer's first byte.
void LimitReadBuffer(QNetworkReply& reply) {
    constexpr qint64 kReadBufferBytes = kMaxBodyBytes + 1;
    reply.setReadBufferSize(kReadBufferBytes);
    QMetaObject::invokeMethod(
        &reply, [&reply] { reply.setReadBufferSize(kReadBufferBytes); }, Qt::QueuedConnection);
}

// A request that this run must not make: it is refused before any
// connection is opened, and said on the error output as well, for whoever
// runs the test or benchmark that asked for it.
HttpResult OutsideLoopbackResult(const QUrl& url) {
    HttpResult result;
    result.outsideLoopback = true;
    result.refusedHost = url.host();
    result.error = QStringLiteral("%1 is set: not asking %2, which is not on this machine")
                       .arg(QLatin1String(kLoopbackOnlyVariable),
                            url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    qCritical("kamora: %s", qUtf8Printable(result.error));
    return result;
}

AccessManagerFactory& ManagerFactory() {
    static AccessManagerFactory factory;
    return factory;
}

}  // namespace

void SetAccessManagerFactory(AccessManagerFactory factory) {
    ManagerFactory() = std::move(factory);
}

// Why the client itself ended an exchange before its answer was complete.
enum class Cut { None, BodyTooLarge, HeadTooLarge, OutOfMemory, PastDeadline };

// The body of an answer as it comes, taken out of Qt's buffer at once, so
// that neither ever holds much more than the bound.
class ArrivingBody {
  public:
    // False (and the reason) once the body is past the bound or memory ran out.
    Cut Take(QIODevice& source) {
        try {
            bytes_ += source.read(kMaxBodyBytes + 1 - bytes_.size());
        } catch (const std::bad_alloc&) {
            bytes_.clear();
            return Cut::OutOfMemory;
        }
        return bytes_.size() > kMaxBodyBytes ? Cut::BodyTooLarge : Cut::None;
    }
    QByteArray& Bytes() { return bytes_; }

  private:
    QByteArray bytes_;
};

struct HttpClient::Impl {
    HttpClient* q = nullptr;
    Kind kind = Kind::Social;
    Clock* clock = nullptr;
    QByteArray referer;
    QNetworkCookieJar* jar = nullptr;
    // Shared with the exchanges in flight, so that Disconnect during a nested
    // request leaves that request its manager.
    std::shared_ptr<QNetworkAccessManager> manager;
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
    QString fallbackCharset;
    // kamora.ini's CaFile; the https settings that trust only it are made at
    // the first https request.
    QString caFile;
    std::optional<QSslConfiguration> tls;
    int timeoutMs = kTransferTimeoutMs;
    int deadlineMs = kRequestDeadlineMs;
    int inFlight = 0;

    std::shared_ptr<QNetworkAccessManager> Manager();
    const QSslConfiguration& Tls();
    QNetworkRequest BuildRequest(const QUrl& url, Verb verb);
    QNetworkReply* Send(QNetworkAccessManager& nam, const Hop& hop);
    void WaitUntilIdle();
    HttpResult Execute(Verb verb, const QUrl& url, const QByteArray& body);
    // One request of the chain; `redirect` is set when its answer sends it on.
    HttpResult Exchange(const Hop& hop, Timer& deadline, std::optional<QByteArray>& redirect);
    int MaxRedirects() const {
        return kind == Kind::Game ? kGameMaxRedirects : kSocialMaxRedirects;
    }
    QString PastDeadlineError() const {
        return QStringLiteral("no whole answer within %1 ms").arg(deadlineMs);
    }
    bool MayReach(const QUrl& url) const;
    HttpResult Collect(QNetworkReply& reply, bool ended, Cut cut, ArrivingBody& arriving,
                       bool bodyExpected) const;
};

std::shared_ptr<QNetworkAccessManager> HttpClient::Impl::Manager() {
    if (!manager) {
        const AccessManagerFactory& factory = ManagerFactory();
        manager = factory ? factory() : std::make_shared<QNetworkAccessManager>();
        manager->setProxy(proxy);
        if (jar != nullptr) {
            // setCookieJar makes the manager the jar's parent; the jar is shared
            // by both clients and stays with its owner.
            QObject* owner = jar->parent();
            manager->setCookieJar(jar);
            jar->setParent(owner);
        }
    }
    return manager;
}

const QSslConfiguration& HttpClient::Impl::Tls() {
    if (!tls) {
        tls = QSslConfiguration::defaultConfiguration();
        tls->addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
    }
    return *tls;
}

QNetworkRequest HttpClient::Impl::BuildRequest(const QUrl& url, Verb verb) {
    QNetworkRequest request(url);
    if (!caFile.isEmpty() && url.scheme() == u"https") {
        request.setSslConfiguration(Tls());
    }
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Counts from the last progress, not from the start: a slow answer that
    // keeps coming is not cut, a silent server is.
    request.setTransferTimeout(timeoutMs);
    if (kind == Kind::Probe) {
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        return request;
    }
    request.setRawHeader("User-Agent", kUserAgent);
    request.setRawHeader("Accept", kind == Kind::Game ? kGameAccept : kSocialAccept);
    if (kind == Kind::Game) {
        request.setRawHeader("Referer", referer);
    }
    request.setRawHeader("Accept-Encoding", kAcceptEncoding);
    if (verb == Verb::Post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, kFormContentType);
    }
    // Execute follows them (see redirect_hop.h).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QNetworkReply* HttpClient::Impl::Send(QNetworkAccessManager& nam, const Hop& hop) {
    const QNetworkRequest request = BuildRequest(hop.url, hop.verb);
    switch (hop.verb) {
        case Verb::Get:
            return nam.get(request);
        case Verb::Head:
            return nam.head(request);
        case Verb::Post:
            break;
    }
    return nam.post(request, hop.body);
}

void HttpClient::Impl::WaitUntilIdle() {
    while (inFlight > 0) {
        QEventLoop wait;
        QObject::connect(q, &HttpClient::ExchangeEnded, &wait, &QEventLoop::quit);
        QObject::connect(&Shutdown::Instance(), &Shutdown::Requested, &wait, &QEventLoop::quit);
        const int rc = wait.exec();
        Shutdown::ExitIfRequested();
        if (rc < 0) {
            return;  // the application is quitting: no loop can run any more
        }
    }
}

bool HttpClient::Impl::MayReach(const QUrl& url) const {
    return ServiceConfig::MayReach(url) &&
           (proxy.type() == QNetworkProxy::NoProxy ||
            ServiceConfig::MayReach(QUrl(QStringLiteral("http://") + proxy.hostName())));
}

HttpResult HttpClient::Impl::Execute(Verb verb, const QUrl& url, const QByteArray& body) {
    Shutdown::ExitIfRequested();
    // Connecting, the heads and the bodies, of every redirect too: an answer
    // that keeps coming a byte at a time must not hold the bot for ever.
    // Real time, as Qt's transfer time-out is: a run at a faster clock must
    // not cut answers that are merely slower than that clock.
    const std::unique_ptr<Timer> deadline = clock->MakeTimer();
    deadline->SetInterval(clock->ClockMs(deadlineMs));
    bool pastDeadline = false;
    QObject::connect(deadline.get(), &Timer::Tick, deadline.get(), [&] {
        deadline->SetEnabled(false);
        pastDeadline = true;
    });
    deadline->SetEnabled(true);
    Hop hop{verb, url, body};
    for (int redirects = 0;; ++redirects) {
        std::optional<QByteArray> location;
        HttpResult result = Exchange(hop, *deadline, location);
        if (!location) {
            return result;
        }
        if (redirects == MaxRedirects()) {
            result.error = QStringLiteral("more than %1 redirects").arg(MaxRedirects());
            return result;
        }
        const NextHop next = FollowRedirect(hop, result.status, *location);
        if (next.refusal != RedirectRefusal::None) {
            result.error = RefusalText(next.refusal);
            // Asking again would only be refused again.
            result.insecureRedirect = next.refusal == RedirectRefusal::LessSafe;
            return result;
        }
        if (pastDeadline) {
            result = {};
            result.error = PastDeadlineError();
            result.timedOut = true;
            return result;
        }
        hop = *next.hop;
    }
}

HttpResult HttpClient::Impl::Exchange(const Hop& hop, Timer& deadline,
                                      std::optional<QByteArray>& redirect) {
    Shutdown::ExitIfRequested();
    if (kind == Kind::Game) {
        WaitUntilIdle();
    }
    if (!MayReach(hop.url)) {
        return OutsideLoopbackResult(hop.url);
    }
    const std::shared_ptr<QNetworkAccessManager> nam = Manager();
    QNetworkReply* reply = Send(*nam, hop);
    LimitReadBuffer(*reply);
    ++inFlight;

    bool ended = false;
    Cut cut = Cut::None;
    ArrivingBody arriving;
    QEventLoop loop;
    // Runs from the reply's own signal, possibly while a deeper nested loop
    // (a call started from a timer meanwhile) is running: the client must be
    // free for that call before this frame's loop can return.
    const auto end = [&] {
        if (ended) {
            return;
        }
        ended = true;
        --inFlight;
        loop.quit();
        Q_EMIT q->ExchangeEnded();
    };
    const auto cutShort = [&](Cut why) {
        if (!ended && why != Cut::None) {
            cut = why;
            reply->abort();  // emits finished, which ends the exchange
        }
    };
    // The length a HEAD answer names is that of a body it does not send.
    const bool bodyExpected = hop.verb != Verb::Head;
    const auto checkHead = [&] {
        if (bodyExpected && AnnouncesTooMuch(*reply)) {
            cutShort(Cut::BodyTooLarge);
        } else if (HeadBytes(*reply) > kMaxHeadBytes) {
            cutShort(Cut::HeadTooLarge);
        }
    };
    const auto take = [&] {
        if (!ended) {
            cutShort(arriving.Take(*reply));
        }
    };
    QObject::connect(&deadline, &Timer::Tick, &loop, [&] { cutShort(Cut::PastDeadline); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, end);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, checkHead);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    // Past the proxy's handshake (its tunnel stands, or it took the request).
    bool sent = false;
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&sent] { sent = true; });
    QObject::connect(&Shutdown::Instance(), &Shutdown::Requested, &loop, &QEventLoop::quit);
    loop.exec();

    // Ends the process here when the application is closing.
    Shutdown::ExitIfRequested();
    const bool answered = ended;
    end();
    HttpResult result = Collect(*reply, answered, cut, arriving, bodyExpected);
    if (answered && cut == Cut::None && reply->error() == QNetworkReply::NoError &&
        IsRedirect(result.status)) {
        redirect = reply->rawHeader("Location");
    }
    // A silent proxy and a silent server look alike until asked which; an
    // answer cut for its size or its destination is neither's silence.
    if (answered && (cut == Cut::None || cut == Cut::PastDeadline)) {
        const QNetworkReply::NetworkError error = reply->error();
        const QNetworkProxy proxy = nam->proxy();
        result.timedOut =
            error == QNetworkReply::OperationCanceledError || cut == Cut::PastDeadline;
        result.proxyFault = ProxyFaultOf(proxy, error, sent);
        if (result.proxyFault == ProxyFault::None && !sent && !result.ok &&
            proxy.type() != QNetworkProxy::NoProxy && MayBeTheProxys(error)) {
            result.proxyFault = CheckProxyReachable(proxy, std::min(timeoutMs, kProxyCheckMs));
        }
    }
    // The next request to that server goes on fresh connections: on Windows
    // Qt's reused connection took the server's close, seen late, for the next
    // answer's, and read that one without its limit (an endless answer right
    // behind a redirect was read whole).
    if (answered && ClosesItsConnection(*reply)) {
        manager.reset();
    }
    // Not deleteLater: the loop that would run deferred deletes may be an
    // outer one that never regains control while nested calls go on.
    delete reply;
    if (answered) {
        Q_EMIT q->ProxyOutcome(result.proxyFault);
    }
    if (result.ok) {
        Q_EMIT q->Answered();
    }
    return result;
}

HttpResult HttpClient::Impl::Collect(QNetworkReply& reply, bool ended, Cut cut,
                                     ArrivingBody& arriving, bool bodyExpected) const {
    HttpResult result;
    switch (cut) {
        case Cut::None:
            break;
        case Cut::BodyTooLarge:
            result.error = QStringLiteral("the answer is larger than %1 bytes").arg(kMaxBodyBytes);
            return result;
        case Cut::HeadTooLarge:
            result.error =
                QStringLiteral("the answer's head is larger than %1 bytes").arg(kMaxHeadBytes);
            return result;
        case Cut::OutOfMemory:
            result.error = QStringLiteral("out of memory while reading the answer");
            return result;
        case Cut::PastDeadline:
            result.error = PastDeadlineError();
            return result;
    }
    if (!ended) {
        result.error = QStringLiteral("request interrupted");
        return result;
    }
    result.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::OperationCanceledError) {
        result.error = QStringLiteral("nothing arrived for %1 ms").arg(timeoutMs);
    } else if (error != QNetworkReply::NoError) {
        result.error = reply.errorString();
    }
    if (!reply.isOpen()) {
        return result;  // aborted: there is no body to read
    }
    if (const Cut rest = arriving.Take(reply); rest != Cut::None) {
        return Collect(reply, ended, rest, arriving, bodyExpected);
    }
    AnswerReading how;
    how.contentEncoding = reply.rawHeader("Content-Encoding");
    how.contentType = reply.rawHeader("Content-Type");
    how.oneCharPerByte = kind == Kind::Game;
    how.fallbackCharset = fallbackCharset;
    if (bodyExpected && SendsBody(result.status)) {
        how.announcedBytes = AnnouncedLength(reply);
    }
    QBuffer arrived(&arriving.Bytes());
    arrived.open(QIODevice::ReadOnly);
    AnswerBody answer = ReadAnswerBody(arrived, how);
    if (!answer.ok && result.error.isEmpty()) {
        result.error = answer.error;
    }
    result.body = std::move(answer.bytes);
    result.text = std::move(answer.text);
    result.ok =
        answer.ok && error == QNetworkReply::NoError && result.status >= 200 && result.status < 300;
    return result;
}

HttpClient::HttpClient(Kind kind, const ServiceConfig& config, Clock& clock, QNetworkCookieJar* jar,
                       QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>()) {
    impl_->q = this;
    impl_->kind = kind;
    impl_->clock = &clock;
    impl_->jar = kind == Kind::Probe ? nullptr : jar;
    impl_->caFile = config.CaFile;
    impl_->referer =
        ("http://" + ServiceConfig::HostName(config.VkHost) + "/swf/api_wrapper.swf?15").toUtf8();
}

HttpClient::~HttpClient() = default;

HttpResult HttpClient::Get(const QUrl& url) {
    return impl_->Execute(Verb::Get, url, {});
}
HttpResult HttpClient::Head(const QUrl& url) {
    return impl_->Execute(Verb::Head, url, {});
}
HttpResult HttpClient::Post(const QUrl& url, const QByteArray& body) {
    return impl_->Execute(Verb::Post, url, body);
}

void HttpClient::Disconnect() {
    // A fresh manager opens fresh connections; the old one goes (with its
    // kept-alive connections) once no exchange uses it any more.
    impl_->manager.reset();
}

void HttpClient::SetProxy(const QNetworkProxy& proxy) {
    impl_->proxy = proxy;
    if (impl_->manager) {
        impl_->manager->setProxy(impl_->proxy);
    }
}

void HttpClient::SetFallbackCharset(const QString& charset) {
    impl_->fallbackCharset = charset;
}
void HttpClient::SetTransferTimeout(int ms) {
    impl_->timeoutMs = ms;
}
int HttpClient::TransferTimeout() const {
    return impl_->timeoutMs;
}
void HttpClient::SetRequestDeadline(int ms) {
    impl_->deadlineMs = ms;
}
HttpClient::Kind HttpClient::ClientKind() const {
    return impl_->kind;
}
bool HttpClient::Busy() const {
    return impl_->inFlight > 0;
}

}  // namespace kamora
