#pragma once
// Reading Telegram's Bot API answers: the one place where a failure of the
// Bot API becomes a typed error and a clean Russian text. Qt's own error
// strings name the request's URL, which holds the token, so they never get
// this far: the client hands over the status and body only.

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <vector>

namespace kamora {

enum class BotApiError {
    None,
    BadToken,         // 401 (or 404 for a token of no bot)
    ChatNotFound,     // 400 "chat not found"
    BadRequest,       // any other 400
    Forbidden,        // 403: the player blocked the bot, or never wrote to it
    Conflict,         // 409: another process reads the updates of this token
    TooManyRequests,  // 429; see retryAfterSeconds
    ServerError,      // 5xx, or an answer that is not the Bot API's
    NoNetwork,        // no connection, no answer in time, TLS refused
    InsecureUrl,      // the base URL would send the token in the clear
};

struct BotApiAnswer {
    BotApiError error = BotApiError::None;
    int retryAfterSeconds = 0;  // TooManyRequests: how long Telegram asks to wait
    QJsonValue result;          // "result" of a successful answer
    bool Ok() const { return error == BotApiError::None; }
};

// An answer from its HTTP status (0: none arrived) and body.
BotApiAnswer ReadBotApiAnswer(int httpStatus, const QByteArray& body);

// Whether asking again later may help (an outage, a limit), as opposed to a
// setup the player has to mend.
bool IsPassing(BotApiError error);

// What went wrong, in Russian, for the log, the window and the console. Never
// names the URL or the token.
QString BotApiErrorText(BotApiError error);

// One message from getUpdates.
struct BotUpdate {
    qint64 updateId = 0;
    qint64 chatId = 0;
    qint64 fromId = 0;
    qint64 date = 0;  // Unix seconds
    QString text;     // empty for anything but a text message
};

// The updates of a getUpdates result, in order; entries of another shape are
// skipped but still move the offset on (their update_id is kept).
std::vector<BotUpdate> ReadUpdates(const QJsonValue& result);

}  // namespace kamora
