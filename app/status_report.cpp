#include "app/status_report.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "common/clock.h"

#include "store/accounts_root.h"
#include "store/day_log.h"
#include "store/folder_lock.h"
#include "store/settings.h"

namespace kamora {

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kJsonTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

QString LastFailure(const QList<DayLogLine>& lines) {
    // Goes backwards, so the first match is the newest failure. Lines without a time are passed
    // over, and a day without failures gives an empty string.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->time.isEmpty() && IsFailureMessage(line->text)) {
            return ListLine(*line);
        }
    }
    return {};
}

// Today's times as the clock shows them; another day's with its date.
QString ShortTime(const QDateTime& time, const QDateTime& now) {
    if (!time.isValid()) {
        return QStringLiteral("-");
    }
    return time.date() == now.date() ? time.toString(kTimeFormat)
                                     : time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QJsonValue JsonTime(const QDateTime& time) {
    // A default QJsonValue is null, so an unknown time keeps its key in the object instead of
    // dropping it.
    return time.isValid() ? QJsonValue(time.toString(kJsonTimeFormat)) : QJsonValue();
}

QString RunningText(const AccountStatus& status) {
    if (status.runningPid == 0) {
        return QStringLiteral("stopped");
    }
    return QStringLiteral("%1 (pid %2)")
        .arg(status.stalled ? QStringLiteral("STALLED") : QStringLiteral("running"))
        .arg(status.runningPid);
}

QString TotalsText(const TodayTotals& t) {
    // Each arg() fills the lowest marker still left, so the calls have to follow the order of the
    // numbers in the text.
    return QStringLiteral(
               "missions %1, energy %2, duels %3, cigarettes %4, rewards %5, presents %6, "
               "votes %7")
        .arg(t.missions)
        .arg(t.energySpent)
        .arg(t.duels)
        .arg(t.cigarettes)
        .arg(t.rewards)
        .arg(t.presentsCollected)
        .arg(t.votes);
}

QJsonObject TotalsJson(const TodayTotals& t) {
    return {{QStringLiteral("missions"), t.missions},
            {QStringLiteral("energySpent"), t.energySpent},
            {QStringLiteral("duels"), t.duels},
            {QStringLiteral("cigarettes"), t.cigarettes},
            {QStringLiteral("rewards"), t.rewards},
            {QStringLiteral("presentsCollected"), t.presentsCollected},
            {QStringLiteral("votes"), t.votes}};
}

// Gives the first thing wrong, or an empty string when the folder can be used. On Unix, listing a
// folder takes read permission and reaching the files in it takes execute permission, so both are
// asked for.
QString ReadProblem(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists()) {
        return QStringLiteral("no such folder");
    }
    if (!info.isDir()) {
        return QStringLiteral("not a folder");
    }
    if (!info.isReadable() || !info.isExecutable()) {
        return QStringLiteral("cannot read the folder");
    }
    return {};
}

}  // namespace

bool IsFailureMessage(const QString& message) {
    // Failures are known by the opening words of the logged text, case included, so rewording such
    // a message where it is logged needs the same change here.
    return IsOutageMessage(message) || message.startsWith(QStringLiteral("Не удалось ")) ||
           message.startsWith(QStringLiteral("Вход не выполнен")) ||
           message.startsWith(QStringLiteral("Ошибка запуска"));
}

// The caller passes the time, which picks the day's log and decides on a stall. With the next
// cycle due at 12:00, a running bot is not stalled at 12:10 but is at 12:20, provided that the
// state holds its own pid.
AccountStatus ReadAccountStatus(const QString& folder, const QDateTime& now) {
    AccountStatus status;
    status.folder = folder;
    status.problem = ReadProblem(folder);
    if (!status.problem.isEmpty()) {
        return status;
    }
    const std::optional<BotState> state = ReadBotState(folder);
    status.hasState = state.has_value();
    // Without a state file a default BotState takes its place, so the rest needs no special case;
    // hasState keeps the two apart.
    status.state = state.value_or(BotState{});
    status.login = status.state.login;
    // The state file is written at the end of a cycle, so a bot still in its first one may have
    // none; the login then comes from options.ini.
    if (status.login.isEmpty()) {
        const Settings options(QDir(folder).filePath(QStringLiteral("options.ini")));
        status.login = options.ReadString(QStringLiteral("user"), QStringLiteral("login"), {});
    }
    status.runningPid = FolderLock(folder).RunningOwner();
    // Only the log of now's date is read, so totals and last failure start afresh at midnight.
    const QList<DayLogLine> lines =
        ReadDayLog(DayLogPath(QDir(folder).filePath(QStringLiteral("log")), now.date()));
    status.today = CountTotals(lines);
    status.lastFailure = LastFailure(lines);
    // A state left by an earlier run says nothing about the bot that runs
    // now (it is still signing in or in its first cycle).
    status.stalled = status.runningPid != 0 && status.state.pid == status.runningPid &&
                     status.state.nextCycle.isValid() &&
                     status.state.nextCycle.msecsTo(now) > kStalledAfterMs;
    return status;
}

QString StatusLine(const AccountStatus& status, const QDateTime& now) {
    if (!status.problem.isEmpty()) {
        return QStringLiteral("%1: %2").arg(status.folder, status.problem);
    }
    // One arg() call with all six texts replaces the markers together, so a "%1" inside a folder
    // name or login is not taken for a marker.
    QString line = QStringLiteral("%1: %2, %3, last cycle %4, next %5; today: %6")
                       .arg(status.folder,
                            status.login.isEmpty() ? QStringLiteral("(no login)") : status.login,
                            RunningText(status), ShortTime(status.state.lastCycle, now),
                            ShortTime(status.state.nextCycle, now), TotalsText(status.today));
    if (!status.lastFailure.isEmpty()) {
        line += QStringLiteral("; last failure: ") + status.lastFailure;
    }
    return line;
}

QJsonObject StatusJson(const AccountStatus& status) {
    QJsonObject object{{QStringLiteral("folder"), status.folder}};
    if (!status.problem.isEmpty()) {
        object.insert(QStringLiteral("error"), status.problem);
        return object;
    }
    object.insert(QStringLiteral("login"), status.login);
    object.insert(QStringLiteral("running"), status.runningPid != 0);
    // A stopped bot has a null pid here, not the 0 that AccountStatus uses for it.
    object.insert(QStringLiteral("pid"),
                  status.runningPid != 0 ? QJsonValue(status.runningPid) : QJsonValue());
    object.insert(QStringLiteral("stalled"), status.stalled);
    object.insert(QStringLiteral("lastCycle"), JsonTime(status.state.lastCycle));
    object.insert(QStringLiteral("nextCycle"), JsonTime(status.state.nextCycle));
    object.insert(QStringLiteral("today"), TotalsJson(status.today));
    object.insert(QStringLiteral("lastFailure"),
                  status.lastFailure.isEmpty() ? QJsonValue() : QJsonValue(status.lastFailure));
    return object;
}

int RunStatus(const QStringList& folders, bool json, QTextStream& out) {
    const QStringList chosen = folders.isEmpty() ? AccountFolders(AccountsRoot()) : folders;
    SystemClock clock;
    const QDateTime now = clock.Now();
    QJsonArray all;
    for (const QString& folder : chosen) {
        const AccountStatus status = ReadAccountStatus(folder, now);
        if (json) {
            all.append(StatusJson(status));
        } else {
            out << StatusLine(status, now) << Qt::endl;
        }
    }
    if (json) {
        out << QJsonDocument(all).toJson(QJsonDocument::Indented) << Qt::flush;
    } else if (chosen.isEmpty()) {
        out << QStringLiteral("No account folders under %1.").arg(AccountsRoot()) << Qt::endl;
    }
    return 0;
}

}  // namespace kamora
