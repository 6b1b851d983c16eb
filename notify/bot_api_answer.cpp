#include "notify/bot_api_answer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace kamora {

namespace {

// Telegram asks for waits of seconds to a minute; a value beyond an hour is
// not believed, so a broken answer cannot silence the bot for days.
constexpr int kLongestRetryAfterSeconds = 3600;

BotApiError ErrorOfStatus(int status, const QString& description) {
    if (status == 401 || status == 404) {
        return BotApiError::BadToken;
    }
    if (status == 400) {
        return description.contains(QStringLiteral("chat not found"), Qt::CaseInsensitive)
                   ? BotApiError::ChatNotFound
                   : BotApiError::BadRequest;
    }
    if (status == 403) {
        return BotApiError::Forbidden;
    }
    if (status == 409) {
        return BotApiError::Conflict;
    }
    if (status == 429) {
        return BotApiError::TooManyRequests;
    }
    return BotApiError::ServerError;
}

// A JSON number that is a whole number in range, else `fallback`.
qint64 WholeNumber(const QJsonValue& value, qint64 fallback) {
    if (!value.isDouble()) {
        return fallback;
    }
    const double d = value.toDouble();
    // Integers beyond 2^53 have no exact double; Telegram's ids stay far below.
    if (!(d >= -9007199254740992.0 && d <= 9007199254740992.0) || d != static_cast<qint64>(d)) {
        return fallback;
    }
    return static_cast<qint64>(d);
}

}  // namespace

BotApiAnswer ReadBotApiAnswer(int httpStatus, const QByteArray& body) {
    BotApiAnswer answer;
    if (httpStatus == 0) {
        answer.error = BotApiError::NoNetwork;
        return answer;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject object = document.object();
    if (parseError.error != QJsonParseError::NoError || !object.value("ok").isBool()) {
        // A proxy's page, a gateway's error: not the Bot API speaking.
        answer.error = httpStatus == 401 ? BotApiError::BadToken : BotApiError::ServerError;
        return answer;
    }
    if (object.value("ok").toBool() && httpStatus == 200) {
        answer.result = object.value("result");
        return answer;
    }
    const int code = static_cast<int>(WholeNumber(object.value("error_code"), httpStatus));
    answer.error = ErrorOfStatus(code, object.value("description").toString());
    if (answer.error == BotApiError::TooManyRequests) {
        const qint64 wait =
            WholeNumber(object.value("parameters").toObject().value("retry_after"), 1);
        answer.retryAfterSeconds =
            static_cast<int>(std::clamp<qint64>(wait, 1, kLongestRetryAfterSeconds));
    }
    return answer;
}

bool IsPassing(BotApiError error) {
    return error == BotApiError::None || error == BotApiError::TooManyRequests ||
           error == BotApiError::ServerError || error == BotApiError::NoNetwork;
}

QString BotApiErrorText(BotApiError error) {
    switch (error) {
        case BotApiError::None:
            return QStringLiteral("сообщение отправлено");
        case BotApiError::BadToken:
            return QStringLiteral(
                "Telegram не принял токен бота (401): проверьте токен от "
                "BotFather");
        case BotApiError::ChatNotFound:
            return QStringLiteral(
                "Telegram не нашёл чат (400): проверьте номер чата и напишите "
                "боту /start из этого чата");
        case BotApiError::BadRequest:
            return QStringLiteral("Telegram отклонил запрос (400)");
        case BotApiError::Forbidden:
            return QStringLiteral(
                "Telegram не разрешает боту писать в этот чат (403): "
                "напишите боту /start или разблокируйте его");
        case BotApiError::Conflict:
            return QStringLiteral(
                "команды этого бота Telegram уже читает другая программа "
                "(409)");
        case BotApiError::TooManyRequests:
            return QStringLiteral("Telegram просит писать реже (429)");
        case BotApiError::ServerError:
            return QStringLiteral("Telegram ответил ошибкой сервера");
        case BotApiError::NoNetwork:
            return QStringLiteral("нет связи с Telegram");
        case BotApiError::InsecureUrl:
            return QStringLiteral("адрес Bot API не защищён (нужен https)");
    }
    return QStringLiteral("неизвестная ошибка Telegram");
}

std::vector<BotUpdate> ReadUpdates(const QJsonValue& result) {
    std::vector<BotUpdate> updates;
    const QJsonArray array = result.toArray();
    for (const QJsonValue& entry : array) {
        const QJsonObject object = entry.toObject();
        const qint64 id = WholeNumber(object.value("update_id"), -1);
        if (id < 0) {
            continue;
        }
        BotUpdate update;
        update.updateId = id;
        const QJsonObject message = object.value("message").toObject();
        update.chatId = WholeNumber(message.value("chat").toObject().value("id"), 0);
        update.fromId = WholeNumber(message.value("from").toObject().value("id"), 0);
        update.date = WholeNumber(message.value("date"), 0);
        update.text = message.value("text").toString();
        updates.push_back(update);
    }
    return updates;
}

}  // namespace kamora
