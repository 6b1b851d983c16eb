#pragma once
// The world of a player who goes on playing while the bot runs for weeks:
// every few simulated days, at noon, one more friend who plays and one more
// city. It remembers when each friend came, so the report can tell which
// friends a day's presents and votes had to reach.

#include <QDate>
#include <QDateTime>
#include <string>
#include <utility>
#include <vector>

#include "sim/sim_server.h"

namespace kamora::soak {

class WorldGrowth {
  public:
    WorldGrowth(sim::SimServer& sim, std::string viewerId, const QDateTime& start, int everyDays);

    // Adds what is due by `now`.
    void At(const QDateTime& now);
    // The friends the player had when `day` began (the start's for its first
    // day): the ones that day's presents and votes must reach.
    std::vector<std::string> FriendsAtStartOf(const QDate& day) const;
    int FriendsAdded() const { return added_; }
    int CitiesAdded() const { return added_; }

  private:
    sim::SimServer& sim_;
    std::string viewerId_;
    QDateTime start_;
    int everyDays_;
    QDateTime next_;
    int added_ = 0;
    std::vector<std::pair<std::string, QDateTime>> friends_;  // id, since
};

}  // namespace kamora::soak
