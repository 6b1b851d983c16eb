#pragma once
// The two clients with their shared cookie store, the connectivity probe, the
// message-pumping wait, and the social requests that retry until they get an
// answer.

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "common/account_proxy.h"
#include "common/clock.h"
#include "common/service_config.h"
#include "net/http_client.h"
#include "net/proxy_route.h"
#include "store/activity_log.h"

namespace kamora {

// A social request that asking again cannot mend: the server sent it from
// https to plain http. Message() is the Russian text for the user, already
// written to the log.
class RequestRefused : public std::runtime_error {
  public:
    explicit RequestRefused(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

  private:
    QString message_;
};

enum class FailedService { Game, Social };

struct Reachability {
    bool answered = false;  // false: a request failed
    FailedService service = FailedService::Social;
    bool internet = true;  // the probe answered (failures only)
};

class Network {
  public:
    Network(const ServiceConfig& config, Clock& clock, ActivityLog& log);
    ~Network();

    // HEAD ProbeUrl on a fresh client (no proxy, no cookies); true when it
    // completes with a success status.
    bool InternetAvailable();
    // ms / 100 steps of: process pending events; end the process with exit
    // code 0 if shutdown was requested; sleep 100 ms (through the clock).
    // Events are processed at every step unless the clock allows fewer
    // passes (Clock::PumpStepsPerEventPass).
    void PumpWait(int ms);
    // GET / POST on the social client, retried about once a second until a
    // response arrives; every failure logs "Сервер не доступен!" or
    // "Нет доступа к интернету!" as the probe decides. POST bodies go out as
    // windows-1251 bytes. A redirect from https to plain http is not
    // followed and not retried (a sign-in form would be posted again and
    // again): it is logged once and thrown as RequestRefused; so is a
    // request that would leave this machine while ServiceConfig::LoopbackOnly.
    QString HttpGet(const QString& url);
    QString HttpPost(const QString& url, const QString& body);
    // Asked before and after every pause between two attempts of HttpGet and
    // HttpPost; when it answers true the request gives up with
    // RetriesCancelled. Unset, the requests retry for ever.
    void SetRetriesCancelled(std::function<bool()> cancelled) {
        retriesCancelled_ = std::move(cancelled);
    }
    // Both clients through 127.0.0.1:8888 when checked, direct otherwise.
    // While the account has a proxy of its own, that one carries everything
    // and the box changes nothing (the local proxy would let the account's
    // requests out from the player's own address); checking it then says so
    // in the log.
    void sCheckBox4Click(bool checked);
    // The account's own proxy: the game client, the social client and the
    // probe all go through it from the next request on, and nothing goes
    // direct. Type::None: no proxy of its own.
    void SetAccountProxy(const AccountProxy& proxy);
    bool HasAccountProxy() const { return accountProxy_.type() != QNetworkProxy::NoProxy; }

    // Writes the log line for a failed request: `serverDownText` when the
    // probe answers, "Нет доступа к интернету!" when it does not. When the
    // proxy made `failed` fail, a line naming the proxy goes first, once for
    // each run of the same fault (again after a request it let through or
    // once the box is switched); for the "proxy" box's local proxy the line
    // says how to get out of it. A log that cannot be written does not stop
    // the caller's retries.
    // The watcher set below hears of it as a failure of `service`.
    void ReportFailure(const QString& serverDownText, const HttpResult& failed,
                       FailedService service = FailedService::Social);
    // Told of every failed request and of the first answer after failures
    // (heard from each client's HttpClient::Answered), for those who watch
    // how long the servers stay away.
    void SetReachabilityObserver(std::function<void(const Reachability&)> observer) {
        reachabilityObserver_ = std::move(observer);
    }
    // Inactivity time-out of both clients and of the probe
    // (kTransferTimeoutMs unless changed).
    void SetTransferTimeout(int ms);

    HttpClient& IdHTTP1() { return *game_; }
    HttpClient& IdHTTP2() { return *social_; }
    CookieStore& IdCookieManager1() { return *cookies_; }
    Clock& TheClock() { return clock_; }
    ActivityLog& Log() { return log_; }

  private:
    // One attempt after another on the social client until one answers.
    QString RetryUntilAnswer(const QUrl& url, const std::function<HttpResult()>& attempt);
    void ThrowIfCancelled() const;
    // The proxy of the game and social clients, and that of the probe.
    QNetworkProxy ClientProxy() const;
    QNetworkProxy ProbeProxy() const;
    void ApplyProxies();
    void NoteProxyOutcome(ProxyFault fault);
    // A request of the game or social client got its answer.
    void NoteAnswered();
    HttpResult Probe();

    const ServiceConfig& config_;
    Clock& clock_;
    ActivityLog& log_;
    std::unique_ptr<CookieStore> cookies_;
    std::unique_ptr<HttpClient> game_;
    std::unique_ptr<HttpClient> social_;
    int probeTimeoutMs_ = kTransferTimeoutMs;
    std::function<bool()> retriesCancelled_;
    QNetworkProxy accountProxy_{QNetworkProxy::NoProxy};
    bool localProxyChecked_ = false;
    ProxyFault saidProxyFault_ = ProxyFault::None;
    std::function<void(const Reachability&)> reachabilityObserver_;
    bool failing_ = false;
};

}  // namespace kamora
