/*
 * Connects one bot to Telegram in both directions. LinkTelegram puts a reporting front end in the
 * bot's path, which hands reports to the notifier, and the notifier in turn passes chat commands
 * to LoneBotCommands. Command methods return their reply at once and leave a cycle to the event
 * loop. Stopping and starting keep a flag in step with the bot's cycle timer.
 */
#include "app/telegram_link.h"

#include <QDir>
#include <QMetaObject>

#include "app/day_summary.h"
#include "app/status_report.h"
#include "app/status_summary.h"
#include "bot/bot.h"
#include "common/service_config.h"
#include "store/day_log.h"
#include "store/password_vault.h"

namespace kamora {

namespace {

QString Heading(const Bot& bot) {
    return bot.BotStarted() ? QString() : QStringLiteral("бот ещё не вошёл в игру. ");
}

}  // namespace

// One `now` serves both the reading and the wording, so ages and times agree. The pause exists
// only in this object's memory, hence the suffix added here.
QString LoneBotCommands::StatusText(const QString&) {
    const QDateTime now = bot_.TheClock().Now();
    AccountStatus status = ReadAccountStatus(QDir::currentPath(), now);
    status.folder = QDir::current().dirName();
    QString text = StatusLine(status, now);
    if (paused_) {
        text += QStringLiteral(" (остановлен командой /stop)");
    }
    return text;
}

QString LoneBotCommands::RunCycle(const QString&) {
    // Only the start is checked, not paused_: a stopped bot still gets its Timer1Timer call, and
    // the pause stays in force.
    if (!bot_.BotStarted()) {
        return Heading(bot_) + QStringLiteral("Цикл не запущен.");
    }
    // From the event loop, once this command's answer has been dealt with; a
    // cycle that runs takes this one after it.
    QMetaObject::invokeMethod(
        &bot_, [bot = &bot_] { bot->Timer1Timer(); }, Qt::QueuedConnection);
    return QStringLiteral("Цикл запущен.");
}

QString LoneBotCommands::StopPlaying(const QString&) {
    if (!bot_.BotStarted()) {
        return Heading(bot_) + QStringLiteral("Останавливать нечего.");
    }
    if (paused_) {
        return QStringLiteral("Бот уже остановлен; /start — снова играть.");
    }
    paused_ = true;
    // Disabling the timer only holds back later ticks; it does not interrupt a cycle already under
    // way.
    bot_.Timer1().SetEnabled(false);
    bot_.WriteLog(QStringLiteral("Игра остановлена командой /stop из Telegram."));
    return QStringLiteral(
        "Бот больше не играет (текущий цикл доиграет) и остаётся на связи; "
        "/start — снова играть.");
}

QString LoneBotCommands::StartPlaying(const QString&) {
    if (!bot_.BotStarted()) {
        return Heading(bot_) + QStringLiteral("Войти в игру может только сам игрок, в окне бота.");
    }
    if (!paused_) {
        return QStringLiteral("Бот и так играет.");
    }
    paused_ = false;
    bot_.Timer1().SetEnabled(true);
    bot_.WriteLog(QStringLiteral("Игра продолжена командой /start из Telegram."));
    // Without this call the first cycle would wait for the timer's next tick. The lambda holds the
    // bot, not `this`, so it stays valid if these commands are replaced before it runs.
    QMetaObject::invokeMethod(
        &bot_, [bot = &bot_] { bot->Timer1Timer(); }, Qt::QueuedConnection);
    return QStringLiteral("Бот снова играет, цикл запущен.");
}

AccountName LoneAccount(const FrontEnd& frontEnd) {
    return AccountName{frontEnd.LoginText().trimmed(), QDir::current().dirName()};
}

QString LoneSummaryText(const AccountName& account, const QDateTime& now) {
    return DaySummaryText(account, QDir::currentPath(), now);
}

// The caller must keep the returned link while the bot uses its front end, and `bot` and `inner`
// must outlive it. The raw pointers taken below survive the return because moving a unique_ptr
// leaves its object in place.
TelegramLink LinkTelegram(Bot& bot, FrontEnd& inner, PasswordVault& vault,
                          const ServiceConfig& config) {
    TelegramLink link;
    const TelegramSettings settings = ReadTelegramSettings(bot.TheSettings(), vault);
    if (!settings.Configured()) {
        // A link made afresh after the setup was cleared must not leave the
        // bot pointing at the old one's front end.
        bot.AttachFrontEnd(&inner);
        return link;
    }
    link.notifier = std::make_unique<Notifier>(settings, config.BotApiUrl, bot.TheClock(),
                                               [&bot](const QString& line) { bot.WriteLog(line); });
    Notifier* notifier = link.notifier.get();
    // The account is a callback, so the login is read when asked for, not fixed at linking time.
    link.frontEnd = std::make_unique<ReportingFrontEnd>(
        inner, [&inner] { return LoneAccount(inner); },
        [notifier](const AccountName& account, const BotReport& report) {
            notifier->OnReport(account, report);
        });
    notifier->SetSummary([&inner, &bot] {
        return QStringList{LoneSummaryText(LoneAccount(inner), bot.TheClock().Now())};
    });
    link.commands = std::make_unique<LoneBotCommands>(bot);
    bot.AttachFrontEnd(link.frontEnd.get());
    notifier->ReadCommands(*link.commands);
    return link;
}

}  // namespace kamora
