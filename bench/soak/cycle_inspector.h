#pragma once
// What the soak checks after every cycle: options.ini still parses and keeps
// every key it had; each once-a-day date written in the cycle stands on a
// request of its action that the server answered; the log holds only whole
// windows-1251 lines ending in CR LF. It also gathers the figures of the run:
// requests and faults, and which daily actions reached the world on which day.

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/sim_server.h"
#include "sim/world.h"
#include "world_growth.h"

namespace kamora::soak {

// The once-a-day actions: settings key, game method, the hour after which the
// next day's gate opens.
struct DailyAction {
    const char* key;
    const char* method;
    int gateHour;
};
inline constexpr std::array<DailyAction, 5> kDailyActions = {{
    {"getUsersTasks", "getUsersTasks", 1},
    {"Duel", "challengeToDuel", 4},
    {"TakeFood", "useAllPresents", 4},
    {"GiveFood", "sendPresent", 4},
    {"FrStr", "voteForFriend", 4},
}};
static_assert(kDailyActions.size() <= 8, "one bit per action in a byte a day");

struct Finding {
    qint64 cycle = 0;
    QString what;
};

class CycleInspector {
  public:
    CycleInspector(sim::SimServer& sim, const WorldGrowth& growth, QString settingsPath,
                   QString logFolder, QDateTime worldStart);

    // Reads the state before the first cycle (the keys options.ini holds).
    void Begin();
    // Checks the cycle that just ended on `day`; `friendsKnown` tells whether
    // the bot had friends (without any, the duel date is written with no
    // request).
    void AfterCycle(bool friendsKnown, const QDate& day);

    qint64 Cycles() const { return cycle_; }
    qint64 Requests() const { return requests_; }
    qint64 Faults() const { return faults_; }
    qint64 BrokenCycles() const { return brokenCycles_; }
    const std::map<sim::FaultKind, qint64>& FaultsByKind() const { return faultsByKind_; }
    const std::map<QString, qint64>& BrokenByCheck() const { return brokenByCheck_; }
    const std::vector<Finding>& Findings() const { return findings_; }
    // Whether daily action `action` (an index into kDailyActions) reached the
    // world on `day` (a call the world handled, whatever the client then
    // received).
    bool DoneOn(const QDate& day, std::size_t action) const;
    // Gates written on a garbage answer (the world never saw the call).
    qint64 GatesOnGarbage() const { return gatesOnGarbage_; }

    // One day as the report tells it: the mission steps that reached the
    // world, and the friends the player had when the day began whose present
    // or vote did not reach it. A missed friend whose request was answered
    // with garbage (a complete answer the world never made) is marked so.
    struct Missed {
        std::string id;
        bool onGarbage = false;
    };
    struct DayResult {
        qint64 missionSteps = 0;
        std::size_t friends = 0;
        std::vector<Missed> presentsMissed;
        std::vector<Missed> votesMissed;
    };
    DayResult DayOf(const QDate& day) const;

  private:
    using Options = QMap<QString, QString>;  // "section/key" lower case -> value

    bool ReadOptions(Options* out, QString* problem) const;
    void CheckOptions();
    void CheckGates(const Options& before, const Options& after,
                    const std::vector<sim::RecordedRequest>& game, bool friendsKnown);
    void CheckLog();
    void CheckLogBytes(const QString& name, const QByteArray& bytes);
    // What reached the world on a day that is not over yet: the friends who
    // got a present and a vote, and those whose request got garbage.
    struct FriendDay {
        qint64 missionSteps = 0;
        std::set<std::string> presented;
        std::set<std::string> voted;
        std::set<std::string> garbageAnswered;
    };
    DayResult Fold(qint64 day, const FriendDay& done) const;
    // Days before `today` are over: only their result is kept.
    void FoldDaysBefore(qint64 today);

    void TallyWorldCalls();
    void TallyFriendDay(qint64 day, const sim::GameCall& call);
    void NoteGarbage(qint64 day, const sim::RecordedRequest& r);
    void Break(const QString& check, const QString& what);

    sim::SimServer& sim_;
    const WorldGrowth& growth_;
    QString settingsPath_;
    QString logFolder_;
    QDateTime worldStart_;

    qint64 cycle_ = 0;
    qint64 requests_ = 0;
    qint64 faults_ = 0;
    qint64 brokenCycles_ = 0;
    bool cycleBroken_ = false;
    qint64 gatesOnGarbage_ = 0;
    std::map<sim::FaultKind, qint64> faultsByKind_;
    std::map<QString, qint64> brokenByCheck_;
    std::vector<Finding> findings_;
    Options options_;
    QMap<QString, qint64> logOffsets_;
    QStringList cycleLogLines_;
    // One byte a day from the world's first day, a bit per daily action:
    // the record grows with the run, so it stays small beside what the
    // memory figures are meant to show.
    std::vector<std::uint8_t> doneByDay_;
    // The ids of every friend reached grow with the friends, day by day: kept
    // for the days not over yet only, so that the soak's own records stay far
    // below what its memory check is to tell about the bot.
    std::map<qint64, FriendDay> friendDays_;
    std::map<qint64, DayResult> dayResults_;
};

// The resident set of this process, in kB.
long ResidentKb();
// Heap bytes in use over all malloc arenas, in kB: a leak raises it, while
// fragmentation raises only the resident set.
long HeapInUseKb();

}  // namespace kamora::soak
