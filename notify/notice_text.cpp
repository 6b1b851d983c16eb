/*
 * Turns an account, a bot's report or the facts of an outage into the Russian text the player
 * reads. The functions only build strings and keep no state, so whether and when to send is up to
 * their callers. Every message they make opens with AccountHeading.
 */
#include "notify/notice_text.h"

namespace kamora {

QString AccountHeading(const AccountName& account) {
    if (account.login.isEmpty()) {
        return QStringLiteral("(%1)").arg(account.folder);
    }
    // Both values go in through one arg call, so a login that happens to contain %2 is not filled
    // in a second time.
    return QStringLiteral("%1 (%2)").arg(account.login, account.folder);
}

QString ReportText(const AccountName& account, const BotReport& report) {
    const QString head = AccountHeading(account) + QStringLiteral(": ");
    // Runs of whitespace, line breaks included, become single spaces before the cut, so the detail
    // adds no lines of its own and stays within 300 characters.
    const QString detail = report.detail.simplified().left(300);
    switch (report.kind) {
        case BotReportKind::SignInFailed:
            return head + QStringLiteral("вход не удался — ") + detail;
        case BotReportKind::SignInNeedsPlayer:
            return head + QStringLiteral("для входа нужен игрок — ") + detail + u'.';
        case BotReportKind::SessionSignInFailed:
            return head + QStringLiteral("сессия Мой Мир истекла, войти заново не удалось — ") +
                   detail + QStringLiteral(". Список друзей остаётся прежним.");
        case BotReportKind::VersionRequired:
            return head +
                   QStringLiteral("нужна новая версия бота (%1), бот не запущен.").arg(detail);
        case BotReportKind::BotEnded:
            return head + QStringLiteral("бот неожиданно завершился — ") + detail;
        case BotReportKind::BotNotStarted:
            return head + QStringLiteral("бот не запущен — ") + detail + u'.';
        // Single failures and answers get no text here; the outage tracker weighs them, and
        // OutageText and OutageOverText tell the result.
        case BotReportKind::ServiceFailed:
        case BotReportKind::ServiceAnswered:
            break;
    }
    return {};
}

// Whole minutes, rounded down: 59,999 ms is still under a minute, 4,320,000 ms is 72 minutes and
// reads as 1 hour 12, and 7,200,000 ms reads as 2 hours with the minutes left out.
QString DurationText(qint64 ms) {
    const qint64 minutes = ms / 60000;
    if (minutes < 1) {
        return QStringLiteral("меньше минуты");
    }
    if (minutes < 60) {
        return QStringLiteral("%1 мин").arg(minutes);
    }
    const qint64 rest = minutes % 60;
    return rest == 0 ? QStringLiteral("%1 ч").arg(minutes / 60)
                     : QStringLiteral("%1 ч %2 мин").arg(minutes / 60).arg(rest);
}

QString OutageText(const AccountName& account, ServiceKind service, const QDateTime& since,
                   qint64 lastedMs) {
    QString what;
    switch (service) {
        case ServiceKind::GameServer:
            what = QStringLiteral("игровой сервер не отвечает");
            break;
        case ServiceKind::SocialNetwork:
            what = QStringLiteral("соцсеть не отвечает");
            break;
        case ServiceKind::Internet:
            what = QStringLiteral("нет доступа к интернету");
            break;
    }
    return AccountHeading(account) +
           QStringLiteral(": %1 с %2 (уже %3).")
               .arg(what, since.toString(QStringLiteral("HH:mm")), DurationText(lastedMs));
}

QString OutageOverText(const AccountName& account, qint64 lastedMs) {
    return AccountHeading(account) + QStringLiteral(": серверы снова отвечают, перерыв длился %1.")
                                         .arg(DurationText(lastedMs));
}

}  // namespace kamora
