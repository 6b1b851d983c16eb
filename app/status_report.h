#pragma once
// "--status": many account folders at a glance, from their files alone (no
// network, no lock taken): who signs in there, whether a bot runs there now,
// when its last cycle ended and its next is due, today's totals and today's
// last failure line.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "store/bot_state.h"
#include "store/today_totals.h"

namespace kamora {

struct AccountStatus {
    QString folder;
    QString problem;  // non-empty: the folder could not be read, nothing else is known
    QString login;
    qint64 runningPid = 0;  // 0: no bot runs there
    bool hasState = false;  // a state file was read (else the times are unknown)
    BotState state;
    TodayTotals today;
    QString lastFailure;  // "H:mm:ss text" of today's last failure line, or empty
    bool stalled = false;
};

AccountStatus ReadAccountStatus(const QString& folder, const QDateTime& now);

// Whether a logged message tells that something failed.
bool IsFailureMessage(const QString& message);

QString StatusLine(const AccountStatus& status, const QDateTime& now);
QJsonObject StatusJson(const AccountStatus& status);

// "--status [FOLDER...] [--json]": a line (or a JSON object in one array) per
// folder, by default every folder under AccountsRoot(). Exit code 0,
// also for folders that could not be read (each says so).
int RunStatus(const QStringList& folders, bool json, QTextStream& out);

}  // namespace kamora
