#pragma once
// The two clients with their shared cookie store, the connectivity probe, the
// message-pumping wait, and the social requests that retry until they get an
// answer.

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "common/clock.h"
#include "common/service_config.h"
#include "net/http_client.h"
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
    // again): it is logged once and thrown as RequestRefused.
    QString HttpGet(const QString& url);
    QString HttpPost(const QString& url, const QString& body);
    // Asked before and after every pause between two attempts of HttpGet and
    // HttpPost; when it answers true the request gives up with
    // RetriesCancelled. Unset, the requests retry for ever.
    void SetRetriesCancelled(std::function<bool()> cancelled) {
        retriesCancelled_ = std::move(cancelled);
    }
    // Both clients through 127.0.0.1:8888 when checked, direct otherwise.
    void sCheckBox4Click(bool checked);

    // Writes the log line for a failed request: `serverDownText` when the
    // probe answers, "Нет доступа к интернету!" when it does not. A log that
    // cannot be written does not stop the caller's retries.
    void ReportFailure(const QString& serverDownText,
                       FailedService service = FailedService::Social);
    // A request got its answer (after failures, the observer hears of it).
    void NoteAnswered();
    // Told of every failed request and of the first answer after failures,
    // for those who watch how long the servers stay away.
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

    const ServiceConfig& config_;
    Clock& clock_;
    ActivityLog& log_;
    std::unique_ptr<CookieStore> cookies_;
    std::unique_ptr<HttpClient> game_;
    std::unique_ptr<HttpClient> social_;
    int probeTimeoutMs_ = kTransferTimeoutMs;
    std::function<bool()> retriesCancelled_;
    std::function<void(const Reachability&)> reachabilityObserver_;
    bool failing_ = false;
};

}  // namespace kamora
