/*
 * Builds one account's text for the daily summary: a heading with today's totals, then what
 * failed. The log of now's date is read, FailuresOf folds its failure lines into kinds, and
 * KindLine words each kind that is listed.
 */
#include "app/day_summary.h"

#include <QDir>
#include <algorithm>
#include <vector>

#include "app/status_report.h"
#include "app/status_summary.h"
#include "store/day_log.h"

namespace kamora {

namespace {

// first and last hold the log's own time texts; they are equal when count is 1.
struct FailureKind {
    QString text;
    QString first;
    QString last;
    int count = 0;
};

// The same failure, repeated at every retry of an outage, is one kind.
std::vector<FailureKind> FailuresOf(const QList<DayLogLine>& lines) {
    std::vector<FailureKind> kinds;
    for (const DayLogLine& line : lines) {
        if (line.time.isEmpty() || !IsFailureMessage(line.text)) {
            continue;
        }
        // Lines that differ only in spacing or past character 160 fall into one kind.
        const QString text = line.text.simplified().left(160);
        auto found = std::find_if(kinds.begin(), kinds.end(),
                                  [&text](const FailureKind& k) { return k.text == text; });
        if (found == kinds.end()) {
            // count starts at 0 because the step below counts this line too. push_back may move
            // the elements, so found is taken anew.
            kinds.push_back(FailureKind{text, line.time, line.time, 0});
            found = kinds.end() - 1;
        }
        found->last = line.time;
        ++found->count;
    }
    return kinds;
}

// The failure text goes in last or in the same pass as the time, so a %1 inside it is not
// replaced.
QString KindLine(const FailureKind& kind) {
    if (kind.count == 1) {
        return QStringLiteral("• %1 %2").arg(kind.first, kind.text);
    }
    return QStringLiteral("• %1–%2, %3 раз: %4")
        .arg(kind.first, kind.last)
        .arg(kind.count)
        .arg(kind.text);
}

}  // namespace

QString DaySummaryText(const AccountName& account, const QString& folder, const QDateTime& now,
                       const QStringList& alsoFailed) {
    const AccountStatus status = ReadAccountStatus(folder, now);
    QString text =
        AccountHeading(account) + QStringLiteral(": итоги дня. ") + TodayText(status.today);
    const std::vector<FailureKind> kinds = FailuresOf(
        ReadDayLog(DayLogPath(QDir(folder).filePath(QStringLiteral("log")), now.date())));
    if (kinds.empty() && alsoFailed.isEmpty()) {
        return text + QStringLiteral("\nСбоев сегодня не было.");
    }
    text += QStringLiteral("\nСбои сегодня:");
    // These come first and do not count towards kSummaryFailureKinds.
    for (const QString& line : alsoFailed) {
        text += QStringLiteral("\n• ") + line;
    }
    // With 7 kinds, 5 are shown: the loop runs from index 2 to 6 and the closing line counts 2
    // more.
    const int shown = std::min<int>(static_cast<int>(kinds.size()), kSummaryFailureKinds);
    // The latest kinds matter most: what still fails at the day's end.
    for (int i = static_cast<int>(kinds.size()) - shown; i < static_cast<int>(kinds.size()); ++i) {
        text += u'\n' + KindLine(kinds[static_cast<std::size_t>(i)]);
    }
    if (static_cast<int>(kinds.size()) > shown) {
        text += QStringLiteral("\n• и ещё других сбоев: %1").arg(kinds.size() - shown);
    }
    return text;
}

}  // namespace kamora
