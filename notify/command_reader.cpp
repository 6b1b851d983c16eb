#include "notify/command_reader.h"

#include <QJsonArray>
#include <QMetaObject>
#include <algorithm>

#include "common/clock.h"

namespace kamora {

namespace {

constexpr qint64 kFirstBackoffMs = 15000;
constexpr qint64 kLongestBackoffMs = 5 * 60 * 1000;

}  // namespace

ParsedCommand ParseCommand(const QString& text) {
    const QString line = text.trimmed();
    if (!line.startsWith(u'/')) {
        return {};
    }
    const qsizetype space = line.indexOf(u' ');
    QString word = line.left(space < 0 ? line.size() : space).mid(1).toLower();
    // "/status@kamora_bot" in a group names the bot it is meant for.
    word = word.left(word.indexOf(u'@') < 0 ? word.size() : word.indexOf(u'@'));
    ParsedCommand parsed;
    parsed.argument = space < 0 ? QString() : line.mid(space + 1).trimmed().left(200);
    if (word == u"status") {
        parsed.command = BotCommand::Status;
    } else if (word == u"cycle") {
        parsed.command = BotCommand::Cycle;
    } else if (word == u"stop") {
        parsed.command = BotCommand::Stop;
    } else if (word == u"start") {
        parsed.command = BotCommand::Start;
    } else if (word == u"help") {
        parsed.command = BotCommand::Help;
    }
    return parsed;
}

QString CommandHelpText() {
    return QStringLiteral(
        "Команды:\n/status — как идут дела\n/cycle — запустить цикл сейчас\n/stop — перестать "
        "играть (бот остаётся на связи)\n/start — снова играть\n/help — эта справка");
}

CommandReader::CommandReader(BotApiClient& client, Clock& clock, qint64 chatId,
                             CommandHandler& handler, Reply reply, Log log)
    : client_(client),
      clock_(clock),
      chatId_(chatId),
      handler_(handler),
      reply_(std::move(reply)),
      log_(std::move(log)) {
    timer_ = clock_.MakeTimer();
    timer_->SetEnabled(false);
    connect(timer_.get(), &Timer::Tick, this, [this] {
        timer_->SetEnabled(false);
        Poll();
    });
}

CommandReader::~CommandReader() = default;

void CommandReader::Start() {
    if (reading_) {
        return;
    }
    reading_ = true;
    Poll();
}

void CommandReader::PollLater(qint64 ms) {
    timer_->SetEnabled(false);
    timer_->SetInterval(static_cast<int>(std::max<qint64>(1, ms)));
    timer_->SetEnabled(true);
}

void CommandReader::Poll() {
    if (!reading_) {
        return;
    }
    client_.Call(QStringLiteral("getUpdates"),
                 QJsonObject{{"offset", static_cast<double>(offset_)},
                             {"timeout", kPollSeconds},
                             {"allowed_updates", QJsonArray{QStringLiteral("message")}}},
                 kPollTimeoutMs, [this](const BotApiAnswer& answer) { Answered(answer); });
}

void CommandReader::Answered(const BotApiAnswer& answer) {
    if (answer.Ok()) {
        backoffMs_ = kFirstBackoffMs;
        for (const BotUpdate& update : ReadUpdates(answer.result)) {
            offset_ = std::max(offset_, update.updateId + 1);
            Handle(update);
        }
        // The next long poll at once, but from the event loop: a command's
        // work never runs inside the answer of this one.
        QMetaObject::invokeMethod(this, &CommandReader::Poll, Qt::QueuedConnection);
        return;
    }
    if (answer.error == BotApiError::Conflict || !IsPassing(answer.error)) {
        reading_ = false;
        log_(answer.error == BotApiError::Conflict
                 ? QStringLiteral("Telegram: команды этого бота уже читает другая программа с тем "
                                  "же токеном; здесь команды не читаются, сообщения отправляются.")
                 : QStringLiteral("Telegram: команды не читаются — ") +
                       BotApiErrorText(answer.error) + u'.');
        return;
    }
    const qint64 wait = answer.error == BotApiError::TooManyRequests
                            ? answer.retryAfterSeconds * 1000LL
                            : backoffMs_;
    backoffMs_ = std::min(backoffMs_ * 2, kLongestBackoffMs);
    PollLater(wait);
}

void CommandReader::Handle(const BotUpdate& update) {
    if (update.chatId != chatId_) {
        // No answer: a stranger learns nothing, not even that a bot listens.
        if (!strangers_.contains(update.chatId)) {
            strangers_.insert(update.chatId);
            log_(QStringLiteral("Telegram: команда из чужого чата %1 не выполнена (бот слушает "
                                "только свой чат).")
                     .arg(update.chatId));
        }
        return;
    }
    const qint64 now = clock_.Now().toSecsSinceEpoch();
    if (update.text.isEmpty() || now - update.date > kStaleSeconds) {
        return;
    }
    const ParsedCommand parsed = ParseCommand(update.text);
    ++commandsRun_;
    switch (parsed.command) {
        case BotCommand::Status:
            reply_(handler_.StatusText(parsed.argument));
            return;
        case BotCommand::Cycle:
            reply_(handler_.RunCycle(parsed.argument));
            return;
        case BotCommand::Stop:
            reply_(handler_.StopPlaying(parsed.argument));
            return;
        case BotCommand::Start:
            reply_(handler_.StartPlaying(parsed.argument));
            return;
        case BotCommand::Help:
        case BotCommand::Unknown:
            reply_(CommandHelpText());
            return;
    }
}

}  // namespace kamora
