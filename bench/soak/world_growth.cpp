/*
 * Lets a simulated player's world grow on a fixed schedule and records since when each friend has
 * counted. The constructor takes in the friends the account already has, At adds whatever has
 * fallen due, and FriendsAtStartOf filters the record by day. One counter numbers both friends and
 * cities, so their totals are equal.
 */
#include "world_growth.h"

#include "sim/world.h"

namespace kamora::soak {

namespace {

constexpr int kFirstFriendId = 9001;
constexpr int kFirstCityId = 101;

}  // namespace

WorldGrowth::WorldGrowth(sim::SimServer& sim, std::string viewerId, const QDateTime& start,
                         int everyDays)
    : sim_(sim), viewerId_(std::move(viewerId)), start_(start), everyDays_(everyDays) {
    next_ = QDateTime(start.date().addDays(everyDays_), QTime(12, 0));
    for (const sim::Account& account : sim_.Accounts()) {
        // Compares with the member, because the parameter was moved from above.
        if (account.viewerId == viewerId_) {
            for (const std::string& id : account.friends) {
                friends_.emplace_back(id, start_);
            }
        }
    }
}

void WorldGrowth::At(const QDateTime& now) {
    // Also keeps the loop below finite: with a step of zero or less, next_ would never pass `now`.
    if (everyDays_ <= 0) {
        return;
    }
    while (next_ <= now) {
        const std::string friendId = std::to_string(kFirstFriendId + added_);
        sim_.AddFriend(viewerId_, friendId);
        // Stamped with `now`, not next_: after a late call the friend counts from when it really
        // appeared.
        friends_.emplace_back(friendId, now);
        const int cityId = kFirstCityId + added_;
        sim_.TheWorld().AddCity(viewerId_,
                                sim::City{cityId,
                                          "Город " + std::to_string(cityId),
                                          false,
                                          {{cityId * 10, 2, 20, 0}, {cityId * 10 + 1, 3, 10, 0}}});
        ++added_;
        next_ = next_.addDays(everyDays_);
    }
}

std::vector<std::string> WorldGrowth::FriendsAtStartOf(const QDate& day) const {
    const QDateTime begins = std::max(QDateTime(day, QTime(0, 0)), start_);
    std::vector<std::string> out;
    for (const auto& [id, since] : friends_) {
        if (since <= begins) {
            out.push_back(id);
        }
    }
    return out;
}

}  // namespace kamora::soak
