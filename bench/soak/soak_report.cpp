/*
 * Turns the results of a finished soak into its readable report. The exported printer calls the
 * others in a fixed order: run and fault figures first, then energy, the daily actions, the
 * friends' presents and votes, memory and notes. Nothing is kept between calls; the numbers come
 * from the inspector, the growth record and the run's figures, so the start and end times must be
 * set beforehand. Both day tables walk the calendar between those times and share one rule for
 * whether a day counts for an action.
 */
#include "soak_report.h"

namespace kamora::soak {

namespace {

constexpr long kRssToleranceKb = 4096;
// Limits the rows printed, not the days counted: the totals below the table still cover the whole
// run.
constexpr int kDetailDays = 7;
constexpr int kListedMisses = 12;
// After its gate opens an action is due at the next cycle, at most an hour
// and a second later; a day counts for the action once the run covered two
// hours of it from that moment.
constexpr int kCoverageSeconds = 2 * 3600;

// The enum's value is the index, so the names must stand in the order of sim::FaultKind, and a new
// kind needs its name here too. The eleven names cover the values 0 to 10.
const char* FaultName(sim::FaultKind kind) {
    static const char* const names[] = {"ErrorStatus", "Drop",       "Delay",  "Hang",
                                        "Garbage",     "Truncated",  "Gzip",   "Deflate",
                                        "RawDeflate",  "BrokenGzip", "WebPage"};
    return names[static_cast<int>(kind)];
}

bool Allowed(const QDate& day, const DailyAction& action, const RunFigures& f) {
    // The later of the gate and the run's start. With a start at 05:00, a gate at hour 0 opens at
    // 05:00 on the first day, and the run must last until 07:00 for that day to count. For a day
    // before the start, max gives the start itself, which the date test then rejects.
    const QDateTime opens = std::max(QDateTime(day, QTime(action.gateHour, 0)), f.start);
    return opens.date() == day && opens.addSecs(kCoverageSeconds) <= f.end;
}

void PrintDays(FILE* to, const CycleInspector& inspector, const RunFigures& f) {
    std::fprintf(to, "daily actions (+ done, - missed, . not due within the run):\n");
    std::fprintf(to, "  %-16s", "day");
    for (const DailyAction& a : kDailyActions) {
        std::fprintf(to, " %-13s", a.key);
    }
    std::fprintf(to, "\n");
    int allowedTotal[kDailyActions.size()] = {};
    int doneTotal[kDailyActions.size()] = {};
    QStringList misses;
    int dayIndex = 0;
    // Both end dates are included, so a run from Monday 05:00 to Wednesday 01:00 has three rows.
    // After the loop dayIndex is the number of days.
    for (QDate day = f.start.date(); day <= f.end.date(); day = day.addDays(1), ++dayIndex) {
        QString row;
        for (std::size_t i = 0; i < kDailyActions.size(); ++i) {
            const DailyAction& a = kDailyActions[i];
            const bool allowed = Allowed(day, a, f);
            const bool wasDone = inspector.DoneOn(day, i);
            allowedTotal[i] += allowed ? 1 : 0;
            // An action done on a day that doesn't count is left out here as well, so the done
            // figure can't exceed the allowed one.
            doneTotal[i] += allowed && wasDone ? 1 : 0;
            if (allowed && !wasDone && misses.size() < kListedMisses) {
                misses.append(day.toString(Qt::ISODate) + u' ' + QString::fromLatin1(a.key));
            }
            // The negative width pads on the right, matching the header's %-13s; change both
            // together or the columns drift apart.
            row += QStringLiteral(" %1").arg(allowed ? (wasDone ? "+" : "-") : ".", -13);
        }
        if (dayIndex < kDetailDays) {
            std::fprintf(to, "  %-16s%s\n",
                         qPrintable(day.toString(QStringLiteral("yyyy-MM-dd ddd"))),
                         qPrintable(row));
        }
    }
    std::fprintf(to, "  all %d days: done on the days its gate allows:\n", dayIndex);
    for (std::size_t i = 0; i < kDailyActions.size(); ++i) {
        std::fprintf(to, "    %-14s %d of %d\n", kDailyActions[i].key, doneTotal[i],
                     allowedTotal[i]);
    }
    if (!misses.isEmpty()) {
        std::fprintf(to, "  first missed: %s\n", qPrintable(misses.join(QStringLiteral("; "))));
    }
    std::fprintf(to, "  daily dates written on a garbage answer (the world never saw them): %lld\n",
                 inspector.GatesOnGarbage());
}

// "all N", or the ids missed; an id whose request was answered with garbage
// is marked with a "g".
QString Reached(std::size_t friends, const std::vector<CycleInspector::Missed>& missedIds,
                QStringList* missed, QStringList* unexplained) {
    // Only the shown text carries the mark; the caller's lists get the bare id. With 11 missed on
    // garbage and 22 missed without it, the text is "missed 11g,22", missed gains both and
    // unexplained gains 22 alone.
    QStringList shown;
    for (const CycleInspector::Missed& m : missedIds) {
        const QString id = QString::fromStdString(m.id);
        shown.append(m.onGarbage ? id + u'g' : id);
        missed->append(id);
        if (!m.onGarbage) {
            unexplained->append(id);
        }
    }
    if (shown.isEmpty()) {
        return QStringLiteral("all %1").arg(friends);
    }
    return QStringLiteral("missed %1").arg(shown.join(u','));
}

// Per day: were missions played, and did every friend the player had when
// the day began get the day's present and vote.
void PrintFriendDays(FILE* to, const CycleInspector& inspector, const RunFigures& f) {
    // Taken by position: entries 3 and 4 of the table must stay the present and the vote, because
    // their gate hours decide below which days count.
    const DailyAction& give = kDailyActions[3];
    const DailyAction& vote = kDailyActions[4];
    std::fprintf(to,
                 "per day: mission steps; present and vote for every friend the player had when "
                 "the day began (. not due within the run; a missed id marked g: its request was "
                 "answered with garbage, which the world never saw):\n");
    int days = 0;
    int missionDays = 0;
    QStringList missedDays;
    QStringList unexplainedDays;
    for (QDate day = f.start.date(); day <= f.end.date(); day = day.addDays(1), ++days) {
        const CycleInspector::DayResult done = inspector.DayOf(day);
        missionDays += done.missionSteps > 0 ? 1 : 0;
        QStringList missed;
        QStringList unexplained;
        // On a day that isn't due, Reached isn't called, so that day's misses stay out of both
        // lists.
        const auto reached = [&](const DailyAction& action,
                                 const std::vector<CycleInspector::Missed>& ids) {
            return Allowed(day, action, f) ? Reached(done.friends, ids, &missed, &unexplained)
                                           : QStringLiteral(".");
        };
        const QString presents = reached(give, done.presentsMissed);
        const QString votes = reached(vote, done.votesMissed);
        // The two calls above fill the lists, so this test has to follow them. A day is listed
        // once however many friends were missed.
        if (!missed.isEmpty()) {
            missedDays.append(day.toString(Qt::ISODate));
        }
        if (!unexplained.isEmpty()) {
            unexplainedDays.append(day.toString(Qt::ISODate));
        }
        std::fprintf(to, "  %s  missions %4lld  friends %2zu  presents %-12s votes %s\n",
                     qPrintable(day.toString(QStringLiteral("yyyy-MM-dd ddd"))), done.missionSteps,
                     done.friends, qPrintable(presents), qPrintable(votes));
    }
    const auto list = [](const QStringList& days) {
        return days.isEmpty() ? QStringLiteral("none") : days.join(QStringLiteral(", "));
    };
    std::fprintf(to,
                 "  missions played on %d of %d days; days on which a friend of that day was "
                 "missed: %s\n",
                 missionDays, days, qPrintable(list(missedDays)));
    std::fprintf(to, "  of them, days with a miss that no garbage answer explains: %s\n",
                 qPrintable(list(unexplainedDays)));
}

void PrintEnergy(FILE* to, const RunFigures& f) {
    const double hours = static_cast<double>(f.start.secsTo(f.end)) / 3600.0;
    // Whole regeneration steps only: 24 hours at 300 seconds each give 288. regenSeconds must not
    // be zero.
    const qint64 possible = f.start.secsTo(f.end) / f.regenSeconds;
    const double regenerated = static_cast<double>(f.energyRegenerated);
    const double spent = static_cast<double>(f.energySpent);
    std::fprintf(to,
                 "energy over %.1f h: started with %d, regenerated %lld (at most %lld without the "
                 "cap), spent %lld on %d mission steps, %d left\n",
                 hours, f.startEnergy, f.energyRegenerated, possible, f.energySpent, f.missionSteps,
                 f.energyLeft);
    // Guards the division when nothing was regenerated. The first share can pass 100 %, since the
    // starting energy is spent too: 210 spent with 200 regenerated and 50 at the start gives 105.0
    // % and 84.0 %.
    if (regenerated > 0) {
        std::fprintf(to,
                     "  spent on missions: %.1f %% of the regenerated energy, %.1f %% of all "
                     "energy had (yardstick: at least 95 %%)\n",
                     100.0 * spent / regenerated, 100.0 * spent / (regenerated + f.startEnergy));
    }
}

}  // namespace

// Exactly 4096 kB of growth still passes, and a process that shrank gives a negative difference
// and passes too.
bool RssFlat(long startKb, long endKb) {
    return endKb - startKb <= kRssToleranceKb;
}

// The caller passes the memory verdict in because it also adds a failed one to its broken total.
// The broken cycles printed here are the inspector's alone, so they can be one fewer than in the
// last line.
void PrintReport(FILE* to, const CycleInspector& inspector, const RunFigures& f,
                 const WorldGrowth& growth, bool rssFlat) {
    std::fprintf(to, "virtual time: %s .. %s; sign-in attempts %d; %lld friends, %lld cities\n",
                 qPrintable(f.start.toString(Qt::ISODate)), qPrintable(f.end.toString(Qt::ISODate)),
                 f.signInAttempts, static_cast<long long>(f.friends),
                 static_cast<long long>(f.cities));
    std::fprintf(to,
                 "game server down for the first %d s; the world added %d friends and %d cities; "
                 "the bot knew %lld friends and %lld cities at the end\n",
                 f.startOutageSeconds, growth.FriendsAdded(), growth.CitiesAdded(),
                 static_cast<long long>(f.friendsEnd), static_cast<long long>(f.citiesEnd));
    std::fprintf(to, "requests %lld, faulted %lld:", inspector.Requests(), inspector.Faults());
    for (const auto& [kind, count] : inspector.FaultsByKind()) {
        std::fprintf(to, " %s=%lld", FaultName(kind), count);
    }
    std::fprintf(to, "\nlongest cycle: %lld s of virtual time\n", f.longestCycleMs / 1000);
    std::fprintf(to, "broken cycles %lld:", inspector.BrokenCycles());
    for (const auto& [check, count] : inspector.BrokenByCheck()) {
        std::fprintf(to, " %s=%lld", qPrintable(check), count);
    }
    std::fprintf(to, "\n");
    for (const Finding& finding : inspector.Findings()) {
        std::fprintf(to, "  cycle %lld: %s\n", finding.cycle, qPrintable(finding.what));
    }
    PrintEnergy(to, f);
    PrintDays(to, inspector, f);
    PrintFriendDays(to, inspector, f);
    std::fprintf(to,
                 "memory: peak rss %ld kB; %s after the warm-up; heap in use %ld kB after the "
                 "warm-up, %ld kB at the end\n",
                 f.rssPeakKb, rssFlat ? "flat" : "GROWING", f.heapStartKb, f.heapEndKb);
    for (const QString& note : f.notes) {
        std::fprintf(to, "note: %s\n", qPrintable(note));
    }
}

}  // namespace kamora::soak
