#pragma once
// Telegram's Bot API over HTTPS, asynchronous: a call returns at once and its
// answer comes later through the event loop, so nothing of the game ever
// waits for Telegram. A client of its own (not the game's or the social
// network's): no cookies, no proxy of the game, certificates checked, no
// redirect followed. A passing outage is said once in the log, and once more
// when Telegram answers again.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "notify/bot_api_answer.h"

class QNetworkAccessManager;

namespace kamora {

class BotApiClient : public QObject {
    Q_OBJECT
  public:
    using Log = std::function<void(const QString&)>;
    using Done = std::function<void(const BotApiAnswer&)>;

    // `baseUrl` as kamora.ini's BotApiUrl; a URL that is not https (or plain
    // http to loopback) makes every call fail with InsecureUrl, unsent.
    BotApiClient(QString baseUrl, QString token, Log log, QObject* parent = nullptr);
    ~BotApiClient() override;

    // POSTs `params` as JSON to method `method`; `done` runs once, from the
    // event loop, never inside this call. `timeoutMs` is real time: the
    // longest a transfer may stall.
    void Call(const QString& method, const QJsonObject& params, int timeoutMs, Done done);

    // Calls whose answers are still to come.
    int InFlight() const { return inFlight_; }

  private:
    void NoteHealth(const BotApiAnswer& answer);

    QString baseUrl_;
    QString token_;
    Log log_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    int inFlight_ = 0;
    bool reachable_ = true;
};

}  // namespace kamora
