#pragma once
// "Проверить" and --telegram-test: one message to the configured chat at
// once, and in plain words what went wrong when it did not arrive (a wrong
// token, a chat Telegram does not know, no network). Also how a headless
// player stores the token without it ever being on a command line.

#include <QString>
#include <QTextStream>
#include <functional>

#include "notify/bot_api_answer.h"
#include "notify/notice_text.h"
#include "notify/telegram_settings.h"

namespace kamora {

struct ServiceConfig;

// What a missing setting means, or empty when the test can be sent.
QString TelegramSetupProblem(const TelegramSettings& settings);
// Sends the test message; `done` runs from the event loop with the outcome.
void SendTelegramTest(const TelegramSettings& settings, const QString& botApiUrl,
                      const AccountName& account, std::function<void(BotApiError)> done);
// "Тестовое сообщение отправлено ..." or what went wrong.
QString TelegramTestOutcomeText(BotApiError error);

// kamora-bot-nox --telegram-test: 0 when the message went out, 1 otherwise.
int RunTelegramTest(const ServiceConfig& config, QTextStream& out, QTextStream& err);
// kamora-bot-nox --set-telegram-token: the token from the first line of
// standard input, stored protected in ./options.ini. 0 when stored.
int StoreTelegramToken(QTextStream& in, QTextStream& out, QTextStream& err);

}  // namespace kamora
