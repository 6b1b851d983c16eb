/*
 * Rebuilds the day's figures by recognising the fixed Russian sentences that were logged. Each
 * message is compared with the plain sentences first, then with the patterns that carry a number,
 * and changes at most one figure. The wording here must therefore stay the same as the wording
 * logged, or a result silently stops counting.
 */
#include "store/today_totals.h"

#include <QRegularExpression>
#include <optional>

namespace kamora {

namespace {

// The figure in `message` when it matches `pattern` (one captured number).
std::optional<int> Figure(const QRegularExpression& pattern, const QString& message) {
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    // Digits too large for an int fail here, and the line then counts as nothing.
    const int value = match.captured(1).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

void TodayTotals::Count(const QString& message) {
    static const QRegularExpression cigarettesLine(
        QStringLiteral("^Собрали папиросы\\((\\d+)\\)\\.$"));
    // Only the first number is captured: "Прокачали бицуху друзьям(3 из 5)." adds 3 votes.
    static const QRegularExpression votesLine(
        QStringLiteral("^Прокачали бицуху друзьям\\((\\d+) из \\d+\\)\\.$"));
    static const QRegularExpression energyLine(
        QStringLiteral("^Потратили энергии на ходки: (\\d+)\\.$"));

    if (message == QStringLiteral("Выполнили задание на зоне.")) {
        ++missions;
    } else if (message == QStringLiteral("Наехали на случайного друга.")) {
        ++duels;
    } else if (message == QStringLiteral("Собрали прибыль.")) {
        ++rewards;
    } else if (message == QStringLiteral("Собрали подогревы.")) {
        ++presentsCollected;
    } else if (const auto count = Figure(cigarettesLine, message)) {
        cigarettes += *count;
    } else if (const auto voted = Figure(votesLine, message)) {
        votes += *voted;
    } else if (const auto energy = Figure(energyLine, message)) {
        energySpent += *energy;
    }
}

TodayTotals CountTotals(const QList<DayLogLine>& lines) {
    TodayTotals totals;
    for (const DayLogLine& line : lines) {
        // A line without a time is the rest of a longer message, never a result.
        if (!line.time.isEmpty()) {
            totals.Count(line.text);
        }
    }
    return totals;
}

// Must stay in step with energyLine in Count, which reads this sentence back. A negative figure
// would not be counted, as the pattern accepts digits only.
QString EnergySpentMessage(int energy) {
    return QStringLiteral("Потратили энергии на ходки: %1.").arg(energy);
}

}  // namespace kamora
