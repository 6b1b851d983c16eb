/*
 * Turns an account's state into the Russian phrase shown for it, adding the time, reason or
 * process id that belongs to that state.
 */
#include "fleet/account_view.h"

namespace kamora {

namespace {

// Today's times as the clock shows them; another day's with its date.
QString When(const QDateTime& time, const QDateTime& now) {
    // A time that was never set prints as a question mark, so the phrase around it still reads as
    // a whole.
    if (!time.isValid()) {
        return QStringLiteral("?");
    }
    // With now at 00:10 on 2 May, 23:50 of the evening before prints as "01.05 23:50" and 00:05 as
    // "00:05".
    return time.date() == now.date() ? time.toString(QStringLiteral("HH:mm"))
                                     : time.toString(QStringLiteral("dd.MM HH:mm"));
}

}  // namespace

QString StateText(const AccountView& view, const QDateTime& now) {
    switch (view.state) {
        case AccountState::Stopped:
            return QStringLiteral("остановлен");
        case AccountState::Waiting:
            return QStringLiteral("ждёт очереди на вход");
        case AccountState::SigningIn:
            return QStringLiteral("входит");
        case AccountState::Running:
            return QStringLiteral("работает");
        case AccountState::Failing:
            return QStringLiteral("сбои с %1").arg(When(view.since, now));
        case AccountState::Stalled:
            return QStringLiteral("завис: цикл не пришёл с %1").arg(When(view.nextCycle, now));
        case AccountState::Restarting:
            return QStringLiteral("упал, перезапуск в %1").arg(When(view.restartAt, now));
        case AccountState::NeedsYou:
            return QStringLiteral("нужны вы: %1").arg(view.needsYou);
        case AccountState::RunsElsewhere:
            return QStringLiteral("работает в другом месте (процесс %1)").arg(view.pid);
    }
    // Each enumerator returns above, so this is reached only by a value outside the enum.
    return {};
}

}  // namespace kamora
