#include "net/network.h"

#include <QCoreApplication>

#include "common/cp1251.h"
#include "common/shutdown.h"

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
    for (int i = 0; i < steps; ++i) {
        QCoreApplication::processEvents();
        Shutdown::ExitIfRequested();
        clock_.Sleep(kPumpStepMs);
    }
}

void Network::ReportFailure(const QString& serverDownText) {
    // A full disk must not end the retries.
    log_.WriteLogIgnoringFailure(InternetAvailable() ? serverDownText : kNoInternet);
}

QString Network::HttpGet(const QString& url) {
    return RetryUntilAnswer([&] { return social_->Get(QUrl(url)); });
}

QString Network::HttpPost(const QString& url, const QString& body) {
    const QByteArray bytes = ToCp1251(body);
    return RetryUntilAnswer([&] { return social_->Post(QUrl(url), bytes); });
}

QString Network::RetryUntilAnswer(const std::function<HttpResult()>& attempt) {
    for (;;) {
        // Every attempt on a connection of its own.
        social_->Disconnect();
        const HttpResult result = attempt();
        if (result.ok) {
            return result.text;
        }
        ReportFailure(kServerDown);
        PumpWait(kRetryPauseMs);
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
