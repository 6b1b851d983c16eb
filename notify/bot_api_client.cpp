#include "notify/bot_api_client.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "common/service_config.h"

namespace kamora {

BotApiClient::BotApiClient(QString baseUrl, QString token, Log log, QObject* parent)
    : QObject(parent),
      baseUrl_(std::move(baseUrl)),
      token_(std::move(token)),
      log_(std::move(log)),
      manager_(std::make_unique<QNetworkAccessManager>()) {
    // Every call is a fresh, self-contained POST: nothing to remember.
    manager_->setCookieJar(nullptr);
}

BotApiClient::~BotApiClient() {
    // Calls still waiting end with the client, their callers told nothing:
    // whoever asked is going away too.
    for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) {
        reply->disconnect(this);
        reply->abort();
    }
}

void BotApiClient::Call(const QString& method, const QJsonObject& params, int timeoutMs,
                        Done done) {
    const QUrl url(baseUrl_ + QStringLiteral("/bot") + token_ + u'/' + method);
    // A test run kept to this machine never reaches the real Bot API.
    if (!ServiceConfig::IsSafeBotApiUrl(url) || !ServiceConfig::MayReach(url)) {
        QMetaObject::invokeMethod(
            this,
            [done] {
                done(BotApiAnswer{BotApiError::InsecureUrl, 0, {}});
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeoutMs);
    // A redirect would be someone else's server; Telegram sends none.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply =
        manager_->post(request, QJsonDocument(params).toJson(QJsonDocument::Compact));
    ++inFlight_;
    connect(reply, &QNetworkReply::finished, this, [this, reply, done] {
        reply->deleteLater();
        --inFlight_;
        // The status and the body only: the reply's errorString() names the
        // URL, and with it the token.
        // A connection cut halfway (Qt's network and proxy errors, below 200)
        // has a status but no whole answer: that is no network, not a
        // server's error.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int error = static_cast<int>(reply->error());
        const bool cut = error > 0 && error < 200;
        const BotApiAnswer answer =
            ReadBotApiAnswer(status.isValid() && !cut ? status.toInt() : 0, reply->readAll());
        NoteHealth(answer);
        done(answer);
    });
}

void BotApiClient::NoteHealth(const BotApiAnswer& answer) {
    const bool down =
        answer.error == BotApiError::NoNetwork || answer.error == BotApiError::ServerError;
    if (down && reachable_) {
        reachable_ = false;
        log_(QStringLiteral("Telegram: ") + BotApiErrorText(answer.error) +
             QStringLiteral(". Сообщения подождут, игра идёт как обычно."));
    } else if (!down && !reachable_) {
        reachable_ = true;
        log_(QStringLiteral("Telegram снова на связи."));
    }
}

}  // namespace kamora
