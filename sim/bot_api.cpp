#include "sim/bot_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <ctime>

namespace kamora::sim {

namespace {

Reply Json(int status, const QJsonObject& object) {
    return Reply{status,
                 "application/json",
                 QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                 {}};
}

Reply Failure(int status, const char* description, QJsonObject parameters = {}) {
    QJsonObject answer{{"ok", false}, {"error_code", status}, {"description", description}};
    if (!parameters.isEmpty()) {
        answer.insert("parameters", parameters);
    }
    return Json(status, answer);
}

Reply Success(const QJsonValue& result) {
    return Json(200, QJsonObject{{"ok", true}, {"result", result}});
}

QJsonObject Params(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

std::int64_t IntParam(const QJsonObject& params, const char* name, std::int64_t fallback) {
    const QJsonValue value = params.value(QLatin1String(name));
    if (value.isDouble()) {
        return static_cast<std::int64_t>(value.toDouble());
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok);
        return ok ? parsed : fallback;
    }
    return fallback;
}

}  // namespace

Reply BotApiWorld::Handle(const RecordedRequest& request, std::int64_t realMs) {
    // "/bot<token>/<method>"
    const std::string& path = request.path;
    const std::size_t slash = path.find('/', 1);
    if (path.rfind("/bot", 0) != 0 || slash == std::string::npos) {
        return Failure(404, "Not Found");
    }
    if (path.substr(4, slash - 4) != options_.token) {
        return Failure(401, "Unauthorized");
    }
    const std::string method = path.substr(slash + 1);
    if (method == "sendMessage") {
        return SendMessage(request.body, realMs);
    }
    if (method == "getUpdates") {
        return GetUpdates(request.body);
    }
    if (method == "getMe") {
        return Success(
            QJsonObject{{"id", 7012345678LL}, {"is_bot", true}, {"username", "kamora_sim_bot"}});
    }
    return Failure(404, "Not Found: method not found");
}

Reply BotApiWorld::SendMessage(const std::string& body, std::int64_t realMs) {
    const QJsonObject params = Params(body);
    const std::int64_t chat = IntParam(params, "chat_id", 0);
    const QString text = params.value("text").toString();
    std::lock_guard lock(mutex_);
    if (limitCount_ > 0) {
        --limitCount_;
        return Failure(429, "Too Many Requests: retry later",
                       QJsonObject{{"retry_after", limitRetryAfter_}});
    }
    if (chat != options_.playerChat && chat != options_.strangerChat) {
        return Failure(400, "Bad Request: chat not found");
    }
    if (text.isEmpty()) {
        return Failure(400, "Bad Request: message text is empty");
    }
    if (text.size() > 4096) {
        return Failure(400, "Bad Request: message is too long");
    }
    messages_.push_back(SentMessage{realMs, chat, text.toStdString()});
    return Success(QJsonObject{{"message_id", static_cast<int>(messages_.size())},
                               {"chat", QJsonObject{{"id", static_cast<double>(chat)}}},
                               {"text", text}});
}

Reply BotApiWorld::GetUpdates(const std::string& body) {
    const QJsonObject params = Params(body);
    const std::int64_t offset = IntParam(params, "offset", 0);
    const std::int64_t timeout = std::clamp<std::int64_t>(IntParam(params, "timeout", 0), 0, 60);
    std::unique_lock lock(mutex_);
    // Telegram forgets what a reader has confirmed by asking past it.
    std::erase_if(updates_, [offset](const Update& u) { return u.id < offset; });
    const std::uint64_t generation = ++pollGeneration_;
    changed_.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    changed_.wait_until(lock, deadline, [&] {
        return stopping_ || !updates_.empty() || pollGeneration_ != generation;
    });
    if (pollGeneration_ != generation) {
        return Failure(409,
                       "Conflict: terminated by other getUpdates request; make sure that only "
                       "one bot instance is running");
    }
    ++pollsAnswered_;
    QJsonArray result;
    for (const Update& u : updates_) {
        const std::int64_t date = u.in.date != 0 ? u.in.date : std::time(nullptr);
        result.append(QJsonObject{
            {"update_id", static_cast<double>(u.id)},
            {"message", QJsonObject{{"message_id", static_cast<double>(u.id)},
                                    {"date", static_cast<double>(date)},
                                    {"from", QJsonObject{{"id", static_cast<double>(u.in.fromId)},
                                                         {"is_bot", false},
                                                         {"first_name", "Sim"}}},
                                    {"chat", QJsonObject{{"id", static_cast<double>(u.in.chatId)},
                                                         {"type", "private"}}},
                                    {"text", QString::fromStdString(u.in.text)}}}});
    }
    return Success(result);
}

std::vector<SentMessage> BotApiWorld::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void BotApiWorld::ClearMessages() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

void BotApiWorld::AddUpdate(const BotUpdateIn& update) {
    std::lock_guard lock(mutex_);
    updates_.push_back(Update{nextUpdateId_++, update});
    changed_.notify_all();
}

void BotApiWorld::LimitNext(int count, int retryAfterSeconds) {
    std::lock_guard lock(mutex_);
    limitCount_ = count;
    limitRetryAfter_ = retryAfterSeconds;
}

int BotApiWorld::PollsAnswered() const {
    std::lock_guard lock(mutex_);
    return pollsAnswered_;
}

void BotApiWorld::Stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

void BotApiWorld::Start() {
    std::lock_guard lock(mutex_);
    stopping_ = false;
}

}  // namespace kamora::sim
