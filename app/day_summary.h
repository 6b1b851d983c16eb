#pragma once
// The daily summary's part for one account: today's totals as the window
// shows them, counted from the day's log as --status counts them, and what
// failed today, each kind of failure once with how often and when.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "notify/notice_text.h"

namespace kamora {

// At most this many kinds of failure are listed per account; the rest are
// counted.
constexpr int kSummaryFailureKinds = 5;

// `folder`: the bot folder (its log/ below it). `alsoFailed`: what else went
// wrong today that only a watcher saw ("14:03 бот неожиданно завершился …").
QString DaySummaryText(const AccountName& account, const QString& folder, const QDateTime& now,
                       const QStringList& alsoFailed = {});

}  // namespace kamora
