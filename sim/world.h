#pragma once
// The playable game world behind the two game servers: one state per player,
// keyed by viewer id, created with the default scenario on first use. Energy
// regenerates and ideas accumulate with the world's time; building rewards
// count down. Tests shape exact scenarios through the setters and read what
// the bot did through the counters and histories. Thread-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/wire.h"

namespace kamora::sim {

struct Mission {
    int id = 0;
    int necessaryEnergy = 0;
    int allTick = 0;
    int completeTick = 0;
};

struct City {
    int id = 0;
    std::string name;            // UTF-8
    bool noMasteryData = false;  // answered with "<!-- no data in 'mastery' -->"
    std::vector<Mission> missions;
};

struct SentPresent {
    std::vector<std::string> recipients;  // as sent, split at ','
    std::string presentId;
};

// One game call that reached the world (signature already verified).
struct GameCall {
    std::string viewerId;
    std::string method;
    Fields fields;          // every field but user, key and sig, in body order
    std::int64_t atMs = 0;  // the world's time when it arrived
};

struct WorldOptions {
    int energyRegenSeconds = 300;  // 0 or less: no regeneration
    int startEnergy = 20;
    int maxEnergy = 30;     // regeneration stops here
    int ideaSeconds = 600;  // one idea per this many seconds; 0: none
    int startIdeas = 5;
    int maxIdeas = 50;
    int startTimeToProfit = 0;  // seconds until the first building rewards
    int profitPeriodSeconds = 3600;
    int startReceivedPresents = 3;
    // When every mission of a city is complete, getCityInfo starts them over
    // (the next mastery level), so a long demo never runs dry.
    bool renewMissions = false;
    // Keep every present sent, duel and vote for PresentsSent, Duels and
    // Votes. A run of months turns that off so that its memory shows the
    // program under test, not the world's history.
    bool keepHistory = true;
};

class World {
  public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Milliseconds of the world's time; defaults to the steady clock. The
    // function is called on server threads: it must be thread-safe.
    void SetTimeSource(std::function<std::int64_t()> nowMs);
    void SetEnergyRegenSeconds(int seconds);  // 0 disables regeneration
    void SetRenewMissions(bool renew);

    // The answer body for one verified call (game answers are plain text).
    std::string Handle(const std::string& viewerId, const std::string& method,
                       const Fields& fields);

    // Scenario setters. Each creates the player with the defaults first when
    // it does not exist yet.
    void ResetPlayer(const std::string& viewerId);
    void SetEnergy(const std::string& viewerId, int energy);
    void SetMaxEnergy(const std::string& viewerId, int maxEnergy);
    void SetCities(const std::string& viewerId, std::vector<City> cities);
    // Unlocks one more city (appended to the player's cities; a city with the
    // same id is replaced).
    void AddCity(const std::string& viewerId, City city);
    // Replaces the missions of one city (the city is added when missing).
    void SetMissions(const std::string& viewerId, int cityId, std::vector<Mission> missions);
    void SetIdeasCount(const std::string& viewerId, int ideas);
    void SetTimeToProfit(const std::string& viewerId, int seconds);
    void SetReceivedPresents(const std::string& viewerId, int count);
    // The next `count` calls of `method` (-1: all) answer `body` verbatim, for
    // every player; they are still counted and recorded.
    void SetAnswer(const std::string& method, std::string body, int count = -1);
    void ClearAnswers();

    // Readers.
    int Energy(const std::string& viewerId);
    std::vector<City> Cities(const std::string& viewerId);
    std::optional<Mission> FindMission(const std::string& viewerId, int cityId, int missionId);
    int IdeasCount(const std::string& viewerId);
    int TimeToProfit(const std::string& viewerId);
    int IdeasCollected(const std::string& viewerId);
    int RewardsCollected(const std::string& viewerId);
    int PresentsUsed(const std::string& viewerId);
    std::vector<SentPresent> PresentsSent(const std::string& viewerId);
    std::vector<std::string> Duels(const std::string& viewerId);  // enemy ids in order
    std::vector<std::string> Votes(const std::string& viewerId);  // friend ids in order
    int MissionSteps(const std::string& viewerId);                // performed doCityAction steps
    // Energy points the player gained by regeneration, and spent on mission
    // steps, since the player was created.
    std::int64_t EnergyRegenerated(const std::string& viewerId);
    std::int64_t EnergySpent(const std::string& viewerId);
    // How many calls of `method` reached the world (all players / one player).
    int CallCount(const std::string& method) const;
    int CallCount(const std::string& viewerId, const std::string& method) const;
    std::vector<GameCall> Calls() const;
    // The calls so far, forgotten by the world so that a long run stays flat
    // (the all-player CallCount then counts only later calls).
    std::vector<GameCall> TakeCalls();

    static std::vector<City> DefaultCities();
    // The world's time in ms (its time source).
    std::int64_t NowMs() const { return Now(); }

  private:
    struct Player;
    Player& PlayerLocked(const std::string& viewerId);
    std::int64_t Now() const;
    void Settle(Player& p);

    std::string OnGetInfo(Player& p);
    std::string OnGetCities(Player& p);
    std::string OnGetCityInfo(Player& p, const Fields& fields);
    std::string OnDoCityAction(Player& p, const Fields& fields);
    std::string OnOffice(Player& p, const Fields& fields);
    std::string OnRewardsInfo(Player& p);
    std::string OnRewards(Player& p);
    std::string OnUseAllPresents(Player& p);
    std::string OnSendPresent(Player& p, const Fields& fields);
    std::string OnDuel(Player& p, const Fields& fields);
    std::string OnVote(Player& p, const Fields& fields);
    std::string OnUsersTasks(Player& p);

    struct Override {
        std::string body;
        int count = -1;
    };

    mutable std::mutex mutex_;
    WorldOptions options_;
    std::function<std::int64_t()> nowMs_;
    std::map<std::string, std::unique_ptr<Player>> players_;
    std::map<std::string, Override> overrides_;
    std::vector<GameCall> calls_;
};

}  // namespace kamora::sim
