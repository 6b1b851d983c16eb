#pragma once
// The messages the player gets on the phone: Russian, short, each starting
// with the account it is about (login and folder), so that one chat can
// serve many accounts.

#include <QDateTime>
#include <QString>

#include "store/bot_report.h"

namespace kamora {

struct AccountName {
    QString login;   // may be empty before anyone signed in
    QString folder;  // the bot folder's own name
    bool operator==(const AccountName&) const = default;
};

// "vasya@example.ru (vasya)"; the folder alone without a login.
QString AccountHeading(const AccountName& account);

// The message for a report that stands alone (sign-in, session, version, a
// bot that ended); empty for the kinds that are not told one by one.
QString ReportText(const AccountName& account, const BotReport& report);

QString OutageText(const AccountName& account, ServiceKind service, const QDateTime& since,
                   qint64 lastedMs);
QString OutageOverText(const AccountName& account, qint64 lastedMs);

// "1 ч 12 мин", "25 мин", "меньше минуты".
QString DurationText(qint64 ms);

}  // namespace kamora
