#include "app/status_summary.h"

#include <QStringList>
#include <algorithm>
#include <utility>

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

QString EnergyText(const StatusFacts& facts) {
    return facts.energyKnown ? QString::number(facts.energy) : QStringLiteral("—");
}

}  // namespace

QString StatusBarText(const StatusFacts& facts) {
    const QString figures =
        QStringLiteral("Энергия: %1 | цикл: %2").arg(EnergyText(facts)).arg(NextCycleText(facts));
    // A note of a cycle run by hand takes the place of today's missions, not
    // of the figures.
    // The bar's narrow form: the list beside it must keep some room.
    if (facts.cycleRanAt.isValid()) {
        QString note = QStringLiteral("Цикл выполнен в %1");
        if (facts.cycleNote == CycleNote::NothingToDo) {
            note = QStringLiteral("Цикл в %1: нечего делать");
        } else if (facts.cycleNote == CycleNote::Unreached) {
            note = QStringLiteral("Цикл в %1: нет связи");
        }
        return note.arg(TimeText(facts.cycleRanAt)) + QStringLiteral(" | ") + figures;
    }
    return figures + QStringLiteral(" | ходок: %1").arg(facts.today.missions);
}

QString CycleNoteText(const StatusFacts& facts) {
    if (!facts.cycleRanAt.isValid()) {
        return {};
    }
    const QString at = TimeText(facts.cycleRanAt);
    switch (facts.cycleNote) {
        case CycleNote::NothingToDo:
            return QStringLiteral("Цикл выполнен в %1: делать было нечего.").arg(at);
        case CycleNote::Unreached:
            // Every request failed: the cycle did nothing, whatever it tried.
            return QStringLiteral("Цикл в %1 не выполнен: нет связи с игровым сервером.").arg(at);
        case CycleNote::Played:
            break;
    }
    return QStringLiteral("Цикл выполнен в %1.").arg(at);
}

QString TodayText(const TodayTotals& today) {
    // The label wraps between items, never inside one ("прибыль:" on one line
    // and its figure on the next): each name is bound to its figure.
    return QStringLiteral(
               "Сегодня\u00a0— ходки:\u00a0%1, энергия:\u00a0%2, наезды:\u00a0%3, "
               "папиросы:\u00a0%4, прибыль:\u00a0%5, подогревы:\u00a0%6, голоса:\u00a0%7.")
        .arg(today.missions)
        .arg(today.energySpent)
        .arg(today.duels)
        .arg(today.cigarettes)
        .arg(today.rewards)
        .arg(today.presentsCollected)
        .arg(today.votes);
}

namespace {

// Lines go in whole, most useful first, while they fit; a line that does not
// fit is left out, and a shorter one after it may still go in.
class ToolTipLines {
  public:
    bool Fits(const QString& line) const {
        return Length() + Separator() + line.size() <= kTrayToolTipMax;
    }
    bool Add(const QString& line) {
        if (line.isEmpty() || !Fits(line)) {
            return false;
        }
        lines_ << line;
        return true;
    }
    // Room left for one more line.
    int Room() const { return kTrayToolTipMax - Length() - Separator(); }
    QString Text() const { return lines_.join(QLatin1Char('\n')); }

  private:
    int Length() const { return static_cast<int>(Text().size()); }
    int Separator() const { return lines_.isEmpty() ? 0 : 1; }
    QStringList lines_;
};

// "Сегодня: ходки 7, энергия 15, ...": as many whole items as there is room for.
QString TodayItems(const TodayTotals& today, int room) {
    const std::pair<const char*, int> items[] = {
        {"ходки", today.missions},  {"энергия", today.energySpent},
        {"наезды", today.duels},    {"папиросы", today.cigarettes},
        {"прибыль", today.rewards}, {"подогревы", today.presentsCollected},
        {"голоса", today.votes}};
    QString line = QStringLiteral("Сегодня:");
    QString separator = QStringLiteral(" ");
    for (const auto& [name, count] : items) {
        const QString item =
            separator + QString::fromUtf8(name) + QLatin1Char(' ') + QString::number(count);
        if (line.size() + item.size() > room) {
            break;
        }
        line += item;
        separator = QStringLiteral(", ");
    }
    return separator == QStringLiteral(" ") ? QString() : line;
}

// The newest log line, whole, or cut at a word with "…" when only part fits.
// Shorter than this (the time takes up to ten), a cut line says too little
// to be worth its room.
constexpr int kShortestCut = 24;

QString LastLineFitting(const QString& line, int room) {
    if (line.size() <= room) {
        return line;
    }
    if (room < kShortestCut) {
        return {};
    }
    QString cut = line.left(room - 1);
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '));
    if (space >= kShortestCut / 2) {
        cut.truncate(space);
    }
    return cut + QChar(0x2026);
}

}  // namespace

QString TrayToolTip(const StatusFacts& facts) {
    ToolTipLines tip;
    // Trays that show only the start keep the account: it tells the bots of
    // several folders apart.
    tip.Add(facts.login.isEmpty() ? facts.caption.trimmed() : facts.login);
    if (facts.signingIn) {
        tip.Add(QStringLiteral("Выполняется вход…"));
    }
    // While signed out, why auto sign-in did not or will not sign in says
    // more than since when no sign-in holds.
    tip.Add(facts.lastSignIn);
    tip.Add(facts.autoSignInNote);
    tip.Add(facts.health);
    tip.Add(CycleNoteText(facts));
    if (facts.energyKnown) {
        tip.Add(QStringLiteral("Энергия: %1").arg(facts.energy));
    }
    if (facts.nextCycle.isValid()) {
        tip.Add(QStringLiteral("Следующий цикл: %1").arg(NextCycleText(facts)));
    }
    // The newest line whole when it fits; one too long for that is cut short
    // so that today's missions still fit after it. Then as many of today's
    // figures as there is room for.
    const QString firstOfToday = TodayItems(facts.today, tip.Room());
    const int missionsRoom = static_cast<int>(firstOfToday.section(u',', 0, 0).size()) + 1;
    const int lineRoom = tip.Room() - missionsRoom;
    if (facts.lastLine.size() <= lineRoom || lineRoom >= kShortestCut) {
        tip.Add(LastLineFitting(facts.lastLine, lineRoom));
    } else {
        tip.Add(facts.lastLine);
    }
    tip.Add(TodayItems(facts.today, tip.Room()));
    return tip.Text();
}

}  // namespace kamora
