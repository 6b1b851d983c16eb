#include "net/network.h"

#include <QCoreApplication>
#include <algorithm>

#include "common/cp1251.h"
#include "common/shutdown.h"
#include "net/retries_cancelled.h"
#include "net/single_line.h"

namespace kamora {

namespace {

const QString kServerDown = QStringLiteral("Сервер не доступен!");
const QString kNoInternet = QStringLiteral("Нет доступа к интернету!");
constexpr int kRetryPauseMs = 1000;
constexpr int kPumpStepMs = 100;
constexpr char kLocalProxyHost[] = "127.0.0.1";
constexpr quint16 kLocalProxyPort = 8888;

}  // namespace

Network::Network(const ServiceConfig& config, Clock& clock, ActivityLog& log)
    : config_(config),
      clock_(clock),
      log_(log),
      cookies_(std::make_unique<CookieStore>()),
      game_(std::make_unique<HttpClient>(HttpClient::Kind::Game, config, cookies_.get())),
      social_(std::make_unique<HttpClient>(HttpClient::Kind::Social, config, cookies_.get())) {}

// The clients go first (members are destroyed in reverse order), so no
// manager outlives the cookie store it points at.
Network::~Network() = default;

bool Network::InternetAvailable() {
    HttpClient probe(HttpClient::Kind::Probe, config_, nullptr);
    probe.SetTransferTimeout(probeTimeoutMs_);
    return probe.Head(QUrl(config_.ProbeUrl)).ok;
}

void Network::PumpWait(int ms) {
    const int steps = ms / kPumpStepMs;
    const int stride = std::max(1, clock_.PumpStepsPerEventPass());
    for (int i = 0; i < steps; ++i) {
        if (i % stride == 0) {
            QCoreApplication::processEvents();
        }
        Shutdown::ExitIfRequested();
        clock_.Sleep(kPumpStepMs);
    }
}

void Network::ReportFailure(const QString& serverDownText, FailedService service) {
    const bool internet = InternetAvailable();
    // A full disk must not end the retries.
    log_.WriteLogIgnoringFailure(internet ? serverDownText : kNoInternet);
    failing_ = true;
    if (reachabilityObserver_) {
        reachabilityObserver_(Reachability{false, service, internet});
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
    const QByteArray bytes = ToCp1251(body);
    return RetryUntilAnswer(target, [&] { return social_->Post(target, bytes); });
}

QString Network::RetryUntilAnswer(const QUrl& url, const std::function<HttpResult()>& attempt) {
    for (;;) {
        // Every attempt on a connection of its own.
        social_->Disconnect();
        const HttpResult result = attempt();
        if (result.ok) {
            NoteAnswered();
            return result.text;
        }
        if (result.insecureRedirect) {
            const QString message =
                SingleLine(QStringLiteral("Сервер %1 перенаправил запрос с защищённого соединения "
                                          "(https) на незащищённое (http). Запрос отменён: без "
                                          "шифрования бот данные не отправляет и повторять "
                                          "запрос не будет.")
                               .arg(url.host()));
            log_.WriteLogIgnoringFailure(message);
            throw RequestRefused(message);
        }
        ReportFailure(kServerDown);
        ThrowIfCancelled();
        PumpWait(kRetryPauseMs);
        ThrowIfCancelled();
    }
}

void Network::ThrowIfCancelled() const {
    if (retriesCancelled_ && retriesCancelled_()) {
        throw RetriesCancelled();
    }
}

void Network::sCheckBox4Click(bool checked) {
    const QString host = checked ? QString::fromLatin1(kLocalProxyHost) : QString();
    const quint16 port = checked ? kLocalProxyPort : 0;
    game_->SetProxy(host, port);
    social_->SetProxy(host, port);
}

void Network::SetTransferTimeout(int ms) {
    game_->SetTransferTimeout(ms);
    social_->SetTransferTimeout(ms);
    probeTimeoutMs_ = ms;
}

}  // namespace kamora
