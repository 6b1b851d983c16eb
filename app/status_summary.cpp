/*
 * Turns plain values into Russian display text without keeping state or reading a clock: the
 * current time arrives in the facts, so equal input gives equal text on a given day or any other.
 * The status bar and the tooltip take the next cycle from the same helper and so agree on it. An
 * unknown value shows as a dash in the status bar, while the tooltip leaves out most lines that
 * have nothing to say.
 */
#include "app/status_summary.h"

#include <QStringList>

#include "common/day_time.h"

namespace kamora {

namespace {

QString NextCycleText(const StatusFacts& facts) {
    if (!facts.nextCycle.isValid()) {
        return QStringLiteral("—");
    }
    const QString time = TimeText(facts.nextCycle.time());
    // The date appears only when the cycle falls on another day: at 23:50 on 31.12, a cycle at
    // 00:05:00 reads "01.01 00:05:00". Without a valid current time, only the time is shown.
    if (facts.now.isValid() && facts.nextCycle.date() != facts.now.date()) {
        return facts.nextCycle.date().toString(QStringLiteral("dd.MM")) + QLatin1Char(' ') + time;
    }
    return time;
}

// Tooltips on some trays are cut short; a log line can be long.
QString Shortened(const QString& line) {
    constexpr int kMax = 100;
    // The ellipsis counts towards the limit: 100 characters pass unchanged, 101 become 99 plus the
    // ellipsis.
    return line.size() <= kMax ? line : line.left(kMax - 1) + QChar(0x2026);
}

QString EnergyText(const StatusFacts& facts) {
    return facts.energyKnown ? QString::number(facts.energy) : QStringLiteral("—");
}

}  // namespace

QString StatusBarText(const StatusFacts& facts) {
    // Each arg() fills the lowest-numbered marker left, so the calls must keep the order of the
    // figures.
    return QStringLiteral("Энергия: %1 | цикл: %2 | ходок: %3")
        .arg(EnergyText(facts))
        .arg(NextCycleText(facts))
        .arg(facts.today.missions);
}

QString TodayText(const TodayTotals& today) {
    return QStringLiteral(
               "Сегодня — ходки: %1, энергия: %2, наезды: %3, папиросы: %4, прибыль: %5, "
               "подогревы: %6, голоса: %7.")
        .arg(today.missions)
        .arg(today.energySpent)
        .arg(today.duels)
        .arg(today.cigarettes)
        .arg(today.rewards)
        .arg(today.presentsCollected)
        .arg(today.votes);
}

QString TrayToolTip(const StatusFacts& facts) {
    const TodayTotals& today = facts.today;
    QStringList lines;
    // Trays that cut the tooltip short keep its first line: the account
    // tells the bots of several folders apart.
    lines << (facts.login.isEmpty()
                  ? facts.caption.trimmed()
                  : facts.login + QStringLiteral(" — ") + facts.caption.trimmed());
    for (const QString& line : {facts.health, facts.autoSignInNote, facts.lastSignIn}) {
        if (!line.isEmpty()) {
            lines << line;
        }
    }
    if (facts.signingIn) {
        lines << QStringLiteral("Выполняется вход…");
    }
    if (facts.energyKnown) {
        lines << QStringLiteral("Энергия: %1").arg(facts.energy);
    }
    lines << QStringLiteral("Следующий цикл: %1").arg(NextCycleText(facts));
    if (!facts.cycleNote.isEmpty()) {
        lines << facts.cycleNote;
    }
    // The same seven totals as in TodayText, split over two lines; a new total has to be added in
    // both places.
    lines << QStringLiteral("Сегодня: ходки %1, энергия %2, наезды %3,")
                 .arg(today.missions)
                 .arg(today.energySpent)
                 .arg(today.duels);
    lines << QStringLiteral("папиросы %1, прибыль %2, подогревы %3, голоса %4")
                 .arg(today.cigarettes)
                 .arg(today.rewards)
                 .arg(today.presentsCollected)
                 .arg(today.votes);
    if (!facts.lastLine.isEmpty()) {
        lines << Shortened(facts.lastLine);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace kamora
