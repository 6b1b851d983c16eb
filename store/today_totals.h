#pragma once
// Today at a glance: what the bot achieved today, counted from the result
// lines it logged, so that the figures survive a restart of the program.

#include <QList>
#include <QString>

#include "store/day_log.h"

namespace kamora {

struct TodayTotals {
    int missions = 0;           // "Выполнили задание на зоне."
    int energySpent = 0;        // "Потратили энергии на ходки: N."
    int duels = 0;              // "Наехали на случайного друга."
    int cigarettes = 0;         // the N of "Собрали папиросы(N)."
    int rewards = 0;            // "Собрали прибыль."
    int presentsCollected = 0;  // "Собрали подогревы."
    int votes = 0;  // the succeeded of "Прокачали бицуху друзьям(S из T)."

    // Counts one logged message; any other text changes nothing.
    void Count(const QString& message);

    bool operator==(const TodayTotals&) const = default;
};

TodayTotals CountTotals(const QList<DayLogLine>& lines);

// The text that the missions log after a run that spent energy.
QString EnergySpentMessage(int energy);

}  // namespace kamora
