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
    if (facts.now.isValid() && facts.nextCycle.date() != facts.now.date()) {
        return facts.nextCycle.date().toString(QStringLiteral("dd.MM")) + QLatin1Char(' ') + time;
    }
    return time;
}

// Tooltips on some trays are cut short; a log line can be long.
QString Shortened(const QString& line) {
    constexpr int kMax = 100;
    return line.size() <= kMax ? line : line.left(kMax - 1) + QChar(0x2026);
}

}  // namespace

QString StatusBarText(const StatusFacts& facts) {
    return QStringLiteral("Энергия: %1 | цикл: %2").arg(facts.energy).arg(NextCycleText(facts));
}

QString TrayToolTip(const StatusFacts& facts) {
    QStringList lines;
    lines << facts.caption.trimmed();
    lines << QStringLiteral("Энергия: %1").arg(facts.energy);
    lines << QStringLiteral("Следующий цикл: %1").arg(NextCycleText(facts));
    if (!facts.lastLine.isEmpty()) {
        lines << Shortened(facts.lastLine);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace kamora
