#pragma once
// The soak's summary: how the run went (faults, findings, memory) and how
// well the bot played (energy into missions, daily actions per day).

#include <QDateTime>
#include <QStringList>
#include <cstdio>

#include "cycle_inspector.h"
#include "world_growth.h"

namespace kamora::soak {

struct RunFigures {
    QDateTime start;
    QDateTime end;
    int signInAttempts = 0;
    qsizetype cities = 0;
    qsizetype friends = 0;
    qint64 longestCycleMs = 0;
    long rssPeakKb = 0;
    long heapStartKb = 0;  // heap in use after the warm-up
    long heapEndKb = 0;
    int startEnergy = 0;
    int regenSeconds = 300;
    qint64 energyRegenerated = 0;
    qint64 energySpent = 0;
    int energyLeft = 0;
    int missionSteps = 0;
    int startOutageSeconds = 0;
    qsizetype citiesEnd = 0;  // what the bot knew at the end
    qsizetype friendsEnd = 0;
    QStringList notes;
};

// Memory counts as flat when it grew by at most 4 MiB after the warm-up.
bool RssFlat(long startKb, long endKb);

void PrintReport(FILE* to, const CycleInspector& inspector, const RunFigures& figures,
                 const WorldGrowth& growth, bool rssFlat);

}  // namespace kamora::soak
