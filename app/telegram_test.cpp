/*
 * Tries out the Telegram setup with one message and stores a bot token read from standard input.
 * The console test checks the setup first, sends, then runs the event loop until the answer's
 * callback ends it; the outcome decides both the stream and the exit code. Both console commands
 * work on the options file of the current folder.
 */
#include "app/telegram_test.h"

#include <QCoreApplication>
#include <QDir>

#include "app/command_line.h"
#include "common/service_config.h"
#include "notify/bot_api_client.h"
#include "notify/notifier.h"
#include "store/password_vault.h"
#include "store/settings.h"

namespace kamora {

namespace {

const QString kOptions = QStringLiteral("./options.ini");

}  // namespace

// Gathers every gap before wording it, so the verb can agree in number: with only chatId 0 the
// result is "не задан номер чата", with the token empty as well it begins "не заданы" and joins
// both with " и ".
QString TelegramSetupProblem(const TelegramSettings& settings) {
    QStringList missing;
    if (settings.token.isEmpty()) {
        missing << QStringLiteral("токен бота (его выдаёт BotFather)");
    }
    if (settings.chatId == 0) {
        missing << QStringLiteral("номер чата");
    }
    if (missing.isEmpty()) {
        return {};
    }
    return (missing.size() == 1 ? QStringLiteral("не задан ") : QStringLiteral("не заданы ")) +
           missing.join(QStringLiteral(" и "));
}

void SendTelegramTest(const TelegramSettings& settings, const QString& botApiUrl,
                      const AccountName& account, std::function<void(BotApiError)> done) {
    // Lives until its one answer has come; the lines it would log go with the
    // outcome instead.
    auto* client = new BotApiClient(botApiUrl, settings.token, [](const QString&) {});
    SendTestMessage(*client, settings.chatId, account,
                    [client, done = std::move(done)](BotApiError error) {
                        // Deletion is deferred because this callback may be running inside the
                        // client's own code; the object goes once control is back in the event
                        // loop.
                        client->deleteLater();
                        done(error);
                    });
}

QString TelegramTestOutcomeText(BotApiError error) {
    if (error == BotApiError::None) {
        return QStringLiteral("Тестовое сообщение отправлено: проверьте Telegram.");
    }
    return QStringLiteral("Тестовое сообщение не отправлено: ") + BotApiErrorText(error) + u'.';
}

int RunTelegramTest(const ServiceConfig& config, QTextStream& out, QTextStream& err) {
    Settings settings(kOptions);
    PasswordVault vault;
    const TelegramSettings telegram = ReadTelegramSettings(settings, vault);
    const QString problem = TelegramSetupProblem(telegram);
    if (!problem.isEmpty()) {
        err << QStringLiteral(
                   "Telegram не настроен: %1 (options.ini, раздел [Telegram]; токен: "
                   "kamora-bot-nox --set-telegram-token).")
                   .arg(problem)
            << Qt::endl;
        return kExitUnusable;
    }
    const AccountName account{
        settings.ReadString(QStringLiteral("user"), QStringLiteral("login"), {}),
        QDir::current().dirName()};
    // Starts as a failure, so a loop that ends without an answer is not reported as sent. The
    // callback writes to this local by reference, which holds because the function stays in exec()
    // meanwhile.
    BotApiError outcome = BotApiError::NoNetwork;
    SendTelegramTest(telegram, config.BotApiUrl, account, [&outcome](BotApiError error) {
        outcome = error;
        // Ends the exec() below; its 0 is ignored, since the return value comes from `outcome`.
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    (outcome == BotApiError::None ? out : err) << TelegramTestOutcomeText(outcome) << Qt::endl;
    return outcome == BotApiError::None ? kExitOk : kExitUnusable;
}

int StoreTelegramToken(QTextStream& in, QTextStream& out, QTextStream& err) {
    const QString token = in.readLine().trimmed();
    // Blank input or end of file stops here, before the settings are opened, so a stored token is
    // left as it was.
    if (token.isEmpty()) {
        err << "kamora-bot: no token on standard input (one line, as BotFather gave it)."
            << Qt::endl;
        return kExitUsage;
    }
    Settings settings(kOptions);
    PasswordVault vault;
    // The whole group is read first because the whole group is written back; a fresh struct would
    // replace the chat and the other choices with defaults.
    TelegramSettings telegram = ReadTelegramSettings(settings, vault);
    telegram.token = token;
    WriteTelegramSettings(settings, vault, telegram);
    out << "The bot token is stored, protected, in options.ini." << Qt::endl;
    return kExitOk;
}

}  // namespace kamora
