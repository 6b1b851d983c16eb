#include "net/network.h"

#include <QCoreApplication>
#include <algorithm>

#include "common/cp1251.h"
#include "common/shutdown.h"
#include "net/retries_cancelled.h"
#include "net/single_line.h"
#include "store/day_log.h"

namespace kamora {

namespace {

const QString kServerDown = QStringLiteral("Сервер не доступен!");
const QString kNoInternet = QStringLiteral("Нет доступа к интернету!");
constexpr int kRetryPauseMs = 1000;
constexpr int kPumpStepMs = 100;
constexpr char kLocalProxyHost[] = "127.0.0.1";
constexpr quint16 kLocalProxyPort = 8888;

// Why a request that asking again cannot mend was given up.
QString RefusalText(const HttpResult& result, const QUrl& url) {
    if (result.outsideLoopback) {
        return SingleLine(
            QStringLiteral("Запрос к %1 отменён: задано %2=1, и бот обращается только к этому "
                           "компьютеру (localhost, 127.0.0.1, ::1).")
                .arg(result.refusedHost, QLatin1String(kLoopbackOnlyVariable)));
    }
    return SingleLine(QStringLiteral("Сервер %1 перенаправил запрос с защищённого соединения "
                                     "(https) на незащищённое (http). Запрос отменён: без "
                                     "шифрования бот данные не отправляет и повторять "
                                     "запрос не будет.")
                          .arg(url.host()));
}

}  // namespace

Network::Network(const ServiceConfig& config, Clock& clock, ActivityLog& log)
    : config_(config),
      clock_(clock),
      log_(log),
      cookies_(std::make_unique<CookieStore>()),
      game_(std::make_unique<HttpClient>(HttpClient::Kind::Game, config, clock, cookies_.get())),
      social_(
          std::make_unique<HttpClient>(HttpClient::Kind::Social, config, clock, cookies_.get())) {
    for (HttpClient* client : {game_.get(), social_.get()}) {
        QObject::connect(client, &HttpClient::ProxyOutcome, client,
                         [this](ProxyFault fault) { NoteProxyOutcome(fault); });
        QObject::connect(client, &HttpClient::Answered, client, [this] { NoteAnswered(); });
    }
}

// The clients go first (members are destroyed in reverse order), so no
// manager outlives the cookie store it points at.
Network::~Network() = default;

bool Network::InternetAvailable() {
    return Probe().ok;
}

HttpResult Network::Probe() {
    HttpClient probe(HttpClient::Kind::Probe, config_, clock_, nullptr);
    probe.SetProxy(ProbeProxy());
    probe.SetTransferTimeout(probeTimeoutMs_);
    return probe.Head(QUrl(config_.ProbeUrl));
}

void Network::PumpWait(int ms) {
    // Integer division drops the remainder: 1000 ms gives 10 steps, 250 ms gives 2, and less than
    // 100 ms neither sleeps nor checks for shutdown.
    const int steps = ms / kPumpStepMs;
    // The lower limit of 1 keeps the modulo below from dividing by zero. With a stride of 3, ten
    // steps process events at i = 0, 3, 6 and 9.
    const int stride = std::max(1, clock_.PumpStepsPerEventPass());
    for (int i = 0; i < steps; ++i) {
        if (i % stride == 0) {
            QCoreApplication::processEvents();
        }
        Shutdown::ExitIfRequested();
        clock_.Sleep(kPumpStepMs);
    }
}

void Network::ReportFailure(const QString& serverDownText, const HttpResult& failed,
                            FailedService service) {
    const HttpResult probe = Probe();
    ProxyFault fault = failed.proxyFault;
    if (HasAccountProxy()) {
        // The probe went through the same proxy: its fault is the account's too.
        if (fault == ProxyFault::None) {
            fault = probe.proxyFault;
        }
        // Two destinations silent behind the proxy that took both requests:
        // the proxy is the one that keeps silent.
        if (fault == ProxyFault::None && failed.timedOut && probe.timedOut) {
            fault = ProxyFault::NoAnswer;
        }
    }
    // A full disk must not end the retries.
    if (fault != ProxyFault::None && fault != saidProxyFault_) {
        saidProxyFault_ = fault;
        // The box's proxy is one the player switched on here: say how to
        // get out of it. An account's own proxy is named with its fault.
        log_.WriteLogIgnoringFailure(HasAccountProxy() ? ProxyFaultLine(ClientProxy(), fault)
                                                       : ProxyDownMessage());
    }
    log_.WriteLogIgnoringFailure(probe.ok ? serverDownText : kNoInternet);
    failing_ = true;
    if (reachabilityObserver_) {
        reachabilityObserver_(Reachability{false, service, probe.ok});
    }
}

void Network::NoteAnswered() {
    if (!failing_) {
        return;
    }
    failing_ = false;
    if (reachabilityObserver_) {
        reachabilityObserver_(Reachability{true, FailedService::Social, true});
    }
}

QString Network::HttpGet(const QString& url) {
    const QUrl target(url);
    return RetryUntilAnswer(target, [&] { return social_->Get(target); });
}

QString Network::HttpPost(const QString& url, const QString& body) {
    const QUrl target(url);
    // Converted once, before the loop, so that every retry posts the same bytes.
    const QByteArray bytes = ToCp1251(body);
    return RetryUntilAnswer(target, [&] { return social_->Post(target, bytes); });
}

QString Network::RetryUntilAnswer(const QUrl& url, const std::function<HttpResult()>& attempt) {
    for (;;) {
        // Every attempt on a connection of its own.
        social_->Disconnect();
        const HttpResult result = attempt();
        if (result.ok) {
            return result.text;
        }
        if (result.insecureRedirect || result.outsideLoopback) {
            const QString message = RefusalText(result, url);
            log_.WriteLogIgnoringFailure(message);
            throw RequestRefused(message);
        }
        ReportFailure(kServerDown, result);
        ThrowIfCancelled();
        PumpWait(kRetryPauseMs);
        ThrowIfCancelled();
    }
}

void Network::ThrowIfCancelled() const {
    // The first test covers an unset callback, since calling an empty std::function throws
    // std::bad_function_call.
    if (retriesCancelled_ && retriesCancelled_()) {
        throw RetriesCancelled();
    }
}

void Network::sCheckBox4Click(bool checked) {
    localProxyChecked_ = checked;
    saidProxyFault_ = ProxyFault::None;
    if (checked && HasAccountProxy()) {
        log_.WriteLogIgnoringFailure(
            QStringLiteral("У этого аккаунта свой прокси (%1): флажок «proxy» не действует, "
                           "все запросы идут через прокси аккаунта.")
                .arg(ProxyDisplayName(accountProxy_)));
    }
    ApplyProxies();
}

void Network::SetAccountProxy(const AccountProxy& proxy) {
    accountProxy_ = NetworkProxyOf(proxy);
    saidProxyFault_ = ProxyFault::None;
    ApplyProxies();
}

QNetworkProxy Network::ClientProxy() const {
    if (HasAccountProxy()) {
        return accountProxy_;
    }
    if (localProxyChecked_) {
        return QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromLatin1(kLocalProxyHost),
                             kLocalProxyPort);
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

QNetworkProxy Network::ProbeProxy() const {
    // The local proxy never carries the probe; the account's own carries it
    // too, so that nothing of the account leaves from the player's address.
    return accountProxy_;
}

void Network::ApplyProxies() {
    const QNetworkProxy proxy = ClientProxy();
    game_->SetProxy(proxy);
    social_->SetProxy(proxy);
}

void Network::NoteProxyOutcome(ProxyFault fault) {
    if (fault == ProxyFault::None) {
        saidProxyFault_ = ProxyFault::None;
    }
}

void Network::SetTransferTimeout(int ms) {
    game_->SetTransferTimeout(ms);
    social_->SetTransferTimeout(ms);
    // No probe exists between calls, so the value is kept here for InternetAvailable to give to
    // the next one.
    probeTimeoutMs_ = ms;
}

}  // namespace kamora
