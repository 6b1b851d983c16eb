/*
 * Holds the state of every simulated player and answers game calls with short XML texts. Handle is
 * the way in: it finds or creates the player, logs the call, and returns either a prepared answer
 * or the one built by the matching On method. The remaining public methods arrange the same state
 * or read it back. No timer runs: energy and ideas are brought up to date whenever PlayerLocked is
 * asked for a player. One mutex guards players, log and prepared answers; PlayerLocked, Settle and
 * the On methods take no lock and rely on their caller holding it.
 */
#include "sim/world.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace kamora::sim {

// Energy and ideas are true only as of their stamps, so they should be read through PlayerLocked,
// which settles them first.
struct World::Player {
    int energy = 0;
    int maxEnergy = 0;
    std::int64_t energyStampMs = 0;  // regeneration counts from here
    int ideas = 0;
    std::int64_t ideasStampMs = 0;
    // A point in time, not a duration; the remaining seconds are worked out when asked for.
    std::int64_t profitDueMs = 0;
    int receivedPresents = 0;
    std::vector<City> cities;
    int ideasCollected = 0;
    int rewardsCollected = 0;
    int presentsUsed = 0;
    int missionSteps = 0;
    // Running totals of what time gave and missions took. SetEnergy changes the energy without
    // touching them, so they need not add up to the current value.
    std::int64_t energyRegenerated = 0;
    std::int64_t energySpent = 0;
    // This list, duels and votes grow only while keepHistory is on.
    std::vector<SentPresent> presentsSent;
    std::vector<std::string> duels;
    std::vector<std::string> votes;
    // Calls by method name for this player. It outlives TakeCalls but goes with the player on
    // ResetPlayer.
    std::map<std::string, int> counts;
};

namespace {

// The value is inserted as it is, which lets tags be nested; free text has to pass through XmlText
// first.
std::string Tag(const std::string& name, const std::string& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

std::string Tag(const std::string& name, long long value) {
    return Tag(name, std::to_string(value));
}

// Escapes what element text needs. Quotes stay as they are, so the result is not meant for
// attribute values.
std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Gives nothing for empty text or when something follows the number: "12" is 12, "12x" and "abc"
// are refused. Leading spaces and a sign are accepted, as strtol accepts them.
std::optional<int> ToInt(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0') {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Empty text means no items, but empty places between commas count: "a,,b" gives three items, the
// middle one empty.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty()) {
        return items;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the length comes out huge, and substr cuts it to the rest of the
        // text.
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) {
            return items;
        }
        start = comma + 1;
    }
}

// Accrues whole periods since `stamp` onto `value`, up to `cap`; returns
// what was added.
int Accrue(int& value, std::int64_t& stamp, int cap, int periodSeconds, std::int64_t now) {
    // While full, or with regeneration off, the stamp follows the clock. Otherwise waiting time
    // would pile up and pay out at once after the next spending.
    if (periodSeconds <= 0 || value >= cap) {
        stamp = now;
        return 0;
    }
    const std::int64_t periodMs = static_cast<std::int64_t>(periodSeconds) * 1000;
    // Only whole periods count and the remainder is kept: with a 60 s period and 150 s gone, 2 are
    // gained and the stamp moves on by 120 s, leaving 30 s towards the next.
    const std::int64_t gained = (now - stamp) / periodMs;
    // Also covers a clock that reads earlier than the stamp.
    if (gained <= 0) {
        return 0;
    }
    const int before = value;
    // The sum is limited in 64 bits before the cast, so a very long wait cannot overflow the int.
    value = static_cast<int>(std::min<std::int64_t>(cap, value + gained));
    stamp = value >= cap ? now : stamp + gained * periodMs;
    // What was really added, not what was earned: at 9 of 10 with 5 periods gone, this is 1.
    return value - before;
}

}  // namespace

World::World(WorldOptions options) : options_(options) {}

// Defined here because Player is a complete type only in this file, and destroying the players
// needs that.
World::~World() = default;

// Built anew at each call, so progress in one player's missions does not show in another's.
std::vector<City> World::DefaultCities() {
    return {
        City{1, "Бутырка", false, {{1, 2, 10, 10}, {2, 2, 5, 3}, {3, 3, 8, 0}}},
        City{2, "Матросская Тишина", true, {}},
        City{3, "Кресты", false, {{4, 1, 6, 0}, {5, 4, 12, 2}}},
    };
}

// Stamps already stored are not converted. A source with another starting point therefore belongs
// in a world that has no players yet. The function is called while the mutex is held.
void World::SetTimeSource(std::function<std::int64_t()> nowMs) {
    std::lock_guard lock(mutex_);
    nowMs_ = std::move(nowMs);
}

void World::SetEnergyRegenSeconds(int seconds) {
    std::lock_guard lock(mutex_);
    // Everyone is settled at the old rate first. Otherwise a change from 60 s to 10 s would turn a
    // minute already waited into 6 units instead of 1.
    for (auto& [id, p] : players_) {
        Settle(*p);
    }
    options_.energyRegenSeconds = seconds;
}

void World::SetRenewMissions(bool renew) {
    std::lock_guard lock(mutex_);
    options_.renewMissions = renew;
}

// The steady clock is not moved by changes of the system time, but its origin is arbitrary, so the
// values serve for differences and not as dates.
std::int64_t World::Now() const {
    if (nowMs_) {
        return nowMs_();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void World::Settle(Player& p) {
    // One reading serves both counters, so they are settled to the same moment. Only the energy
    // gained is added to a total.
    const std::int64_t now = Now();
    p.energyRegenerated +=
        Accrue(p.energy, p.energyStampMs, p.maxEnergy, options_.energyRegenSeconds, now);
    Accrue(p.ideas, p.ideasStampMs, options_.maxIdeas, options_.ideaSeconds, now);
}

// The caller must hold the mutex. An unknown id gets a fresh player, so even a plain read through
// this method creates one.
World::Player& World::PlayerLocked(const std::string& viewerId) {
    auto& slot = players_[viewerId];
    if (!slot) {
        slot = std::make_unique<Player>();
        // The stamps start at the present; left at zero, the clock's whole reading would count as
        // time waited.
        const std::int64_t now = Now();
        slot->energy = options_.startEnergy;
        slot->maxEnergy = options_.maxEnergy;
        slot->energyStampMs = now;
        slot->ideas = options_.startIdeas;
        slot->ideasStampMs = now;
        slot->profitDueMs = now + static_cast<std::int64_t>(options_.startTimeToProfit) * 1000;
        slot->receivedPresents = options_.startReceivedPresents;
        slot->cities = DefaultCities();
    }
    Settle(*slot);
    return *slot;
}

std::string World::Handle(const std::string& viewerId, const std::string& method,
                          const Fields& fields) {
    // Held for the entire call, so calls are answered one at a time and none sees a half-changed
    // player.
    std::lock_guard lock(mutex_);
    Player& p = PlayerLocked(viewerId);
    // Counted and logged before anything can turn the call aside, so prepared answers and unknown
    // methods show up in the counts too.
    ++p.counts[method];
    calls_.push_back(GameCall{viewerId, method, fields, Now()});

    // A prepared answer replaces the method's own work, so no energy is spent and nothing is
    // collected.
    if (auto it = overrides_.find(method); it != overrides_.end()) {
        std::string body = it->second.body;
        // A positive count runs down and the entry goes at zero: with 2, two calls get the body
        // and the third is answered normally. A negative count is never lowered. The body was
        // copied beforehand because erase destroys it.
        if (it->second.count > 0 && --it->second.count == 0) {
            overrides_.erase(it);
        }
        return body;
    }

    if (method == "getInfo") {
        return OnGetInfo(p);
    }
    if (method == "getCities") {
        return OnGetCities(p);
    }
    if (method == "getCityInfo") {
        return OnGetCityInfo(p, fields);
    }
    if (method == "doCityAction") {
        return OnDoCityAction(p, fields);
    }
    if (method == "office") {
        return OnOffice(p, fields);
    }
    if (method == "getAllBuildingsRewardsInfo") {
        return OnRewardsInfo(p);
    }
    if (method == "getAllBuildingsRewards") {
        return OnRewards(p);
    }
    if (method == "useAllPresents") {
        return OnUseAllPresents(p);
    }
    if (method == "sendPresent") {
        return OnSendPresent(p, fields);
    }
    if (method == "challengeToDuel") {
        return OnDuel(p, fields);
    }
    if (method == "voteForFriend") {
        return OnVote(p, fields);
    }
    if (method == "getUsersTasks") {
        return OnUsersTasks(p);
    }
    return Tag("error", "unknown method");
}

// Only the two energy values come from the player; level, money and authority are fixed.
std::string World::OnGetInfo(Player& p) {
    return "<info>" + Tag("level", 7) + Tag("money", 1500) + Tag("energy", p.energy) +
           Tag("energyMax", p.maxEnergy) + Tag("authority", 42) + "</info>";
}

std::string World::OnGetCities(Player& p) {
    std::string out = "<cities>";
    for (const City& c : p.cities) {
        out += "<city>" + Tag("id", c.id) + Tag("name", XmlText(c.name));
        // Such a city has a comment where the mastery element would be, so a client must cope with
        // its absence.
        out += c.noMasteryData ? "<!-- no data in 'mastery' -->" : Tag("mastery", Tag("level", 1));
        out += "</city>";
    }
    return out + "</cities>";
}

std::string World::OnGetCityInfo(Player& p, const Fields& fields) {
    const std::optional<int> cityId = ToInt(FieldValue(fields, "city"));
    auto city = std::find_if(p.cities.begin(), p.cities.end(),
                             [&](const City& c) { return cityId && c.id == *cityId; });
    if (city == p.cities.end()) {
        return Tag("error", "unknown city");
    }
    // The empty check is needed because all_of is true for an empty list.
    const bool allDone = !city->missions.empty() &&
                         std::all_of(city->missions.begin(), city->missions.end(),
                                     [](const Mission& m) { return m.completeTick >= m.allTick; });
    // Renewal happens when the city is looked at, before the answer is built, so the same answer
    // already shows zero progress. OnDoCityAction does not renew and refuses until then.
    if (allDone && options_.renewMissions) {
        for (Mission& m : city->missions) {
            m.completeTick = 0;
        }
    }
    std::string out = "<city>" + Tag("id", city->id) + "<missions>";
    for (const Mission& m : city->missions) {
        out += "<mission>" + Tag("id", m.id) + Tag("necessaryEnergy", m.necessaryEnergy) +
               Tag("allTick", m.allTick) + Tag("completeTick", m.completeTick) + "</mission>";
    }
    return out + "</missions></city>";
}

std::string World::OnDoCityAction(Player& p, const Fields& fields) {
    const std::optional<int> cityId = ToInt(FieldValue(fields, "city"));
    const std::optional<int> missionId = ToInt(FieldValue(fields, "action_id"));
    // Points into the player's own vector, which nothing resizes while the mutex is held, so the
    // changes below reach the stored mission.
    Mission* mission = nullptr;
    for (City& c : p.cities) {
        for (Mission& m : c.missions) {
            if (cityId && missionId && c.id == *cityId && m.id == *missionId) {
                mission = &m;
            }
        }
    }
    if (mission == nullptr) {
        return Tag("error", "unknown mission");
    }
    // The energy goes with every refusal, so a client that counted its own
    // energy too high learns the true value.
    if (mission->completeTick >= mission->allTick) {
        return Tag("error", "mission complete") + Tag("energy", p.energy);
    }
    if (p.energy < mission->necessaryEnergy) {
        return Tag("error", "not enough energy") + Tag("energy", p.energy);
    }
    // Taken before the energy drops. A full player starts a new period at this moment, while one
    // already regenerating keeps the part of a period waited so far.
    const bool wasFull = p.energy >= p.maxEnergy;
    p.energy -= mission->necessaryEnergy;
    p.energySpent += mission->necessaryEnergy;
    if (wasFull) {
        p.energyStampMs = Now();
    }
    ++mission->completeTick;
    ++p.missionSteps;
    // The money is a fixed figure for show; no balance is kept.
    return "<result>" + Tag("energy", p.energy) + Tag("completeTick", mission->completeTick) +
           Tag("allTick", mission->allTick) + Tag("money", 10) + "</result>";
}

// Without a getidea value this only reports the count and changes nothing.
std::string World::OnOffice(Player& p, const Fields& fields) {
    const std::string asked = FieldValue(fields, "getidea");
    int collected = 0;
    if (!asked.empty()) {
        // Text that is no number, or a negative one, counts as 0, and a request above the stock
        // gets what is there: asking 5 with 3 held collects 3.
        const int n = std::max(0, ToInt(asked).value_or(0));
        collected = std::min(n, p.ideas);
        const bool wasFull = p.ideas >= options_.maxIdeas;
        p.ideas -= collected;
        p.ideasCollected += collected;
        if (wasFull) {
            p.ideasStampMs = Now();
        }
    }
    std::string out = "<office>" + Tag("ideascount", p.ideas);
    if (!asked.empty()) {
        out += Tag("collected", collected);
    }
    return out + "</office>";
}

std::string World::OnRewardsInfo(Player& p) {
    // Rounded up, so that 0 is shown only when the reward can really be taken: 1 ms left gives 1,
    // and 1500 ms give 2.
    const std::int64_t leftMs = std::max<std::int64_t>(0, p.profitDueMs - Now());
    return "<rewards>" + Tag("timetoprofit", (leftMs + 999) / 1000) + "</rewards>";
}

std::string World::OnRewards(Player& p) {
    const std::int64_t now = Now();
    if (now < p.profitDueMs) {
        return Tag("error", "too early");
    }
    ++p.rewardsCollected;
    // The next period runs from the moment of collecting, not from the old due time, so periods
    // missed by coming late are not made up.
    p.profitDueMs = now + static_cast<std::int64_t>(options_.profitPeriodSeconds) * 1000;
    return "<rewards>" + Tag("money", 250) + Tag("collected", 1) + "</rewards>";
}

std::string World::OnUseAllPresents(Player& p) {
    // Read before the counter is cleared; a second call in a row therefore reports 0.
    const int used = p.receivedPresents;
    p.presentsUsed += used;
    p.receivedPresents = 0;
    return "<presents>" + Tag("used", used) + "</presents>";
}

std::string World::OnSendPresent(Player& p, const Fields& fields) {
    SentPresent sent{SplitCommas(FieldValue(fields, "recipients")),
                     FieldValue(fields, "present_id")};
    // Counted before the move below, which may leave the list empty. The answer gives the number
    // whether or not history is kept.
    const auto count = static_cast<long long>(sent.recipients.size());
    if (options_.keepHistory) {
        p.presentsSent.push_back(std::move(sent));
    }
    return "<presents>" + Tag("sent", count) + "</presents>";
}

// The duel is won every time. History keeps the enemy's id as it was sent, while the answer
// carries it escaped.
std::string World::OnDuel(Player& p, const Fields& fields) {
    const std::string enemy = FieldValue(fields, "enemy");
    if (options_.keepHistory) {
        p.duels.push_back(enemy);
    }
    return "<duel>" + Tag("enemy", XmlText(enemy)) + Tag("win", 1) + "</duel>";
}

std::string World::OnVote(Player& p, const Fields& fields) {
    if (options_.keepHistory) {
        p.votes.push_back(FieldValue(fields, "friend_uid"));
    }
    return "<vote>" + Tag("result", "ok") + "</vote>";
}

std::string World::OnUsersTasks(Player&) {
    return "<tasks><task>" + Tag("id", 1) + Tag("done", 0) + "</task><task>" + Tag("id", 2) +
           Tag("done", 1) + "</task></tasks>";
}

// Recreated at once, so its clocks start now and not at the next call. Its history and counts are
// gone, but the shared call log and the prepared answers stay.
void World::ResetPlayer(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    players_.erase(viewerId);
    PlayerLocked(viewerId);
}

// Not limited to the maximum: a higher value stands, and regeneration adds nothing until it falls
// below. The new stamp makes the next unit a full period away.
void World::SetEnergy(const std::string& viewerId, int energy) {
    std::lock_guard lock(mutex_);
    Player& p = PlayerLocked(viewerId);
    p.energy = energy;
    p.energyStampMs = Now();
}

// Time passed so far is settled against the old maximum first. Lowering it does not cut energy
// already held.
void World::SetMaxEnergy(const std::string& viewerId, int maxEnergy) {
    std::lock_guard lock(mutex_);
    PlayerLocked(viewerId).maxEnergy = maxEnergy;
}

void World::SetCities(const std::string& viewerId, std::vector<City> cities) {
    std::lock_guard lock(mutex_);
    PlayerLocked(viewerId).cities = std::move(cities);
}

// A city with the same id is replaced where it stands, missions included, so the order of the list
// is kept.
void World::AddCity(const std::string& viewerId, City city) {
    std::lock_guard lock(mutex_);
    std::vector<City>& cities = PlayerLocked(viewerId).cities;
    const auto same =
        std::find_if(cities.begin(), cities.end(), [&](const City& c) { return c.id == city.id; });
    if (same != cities.end()) {
        *same = std::move(city);
    } else {
        cities.push_back(std::move(city));
    }
}

void World::SetMissions(const std::string& viewerId, int cityId, std::vector<Mission> missions) {
    std::lock_guard lock(mutex_);
    Player& p = PlayerLocked(viewerId);
    auto city = std::find_if(p.cities.begin(), p.cities.end(),
                             [&](const City& c) { return c.id == cityId; });
    if (city == p.cities.end()) {
        p.cities.push_back(City{cityId, "Город " + std::to_string(cityId), false, {}});
        // push_back may move the vector's storage, so the iterator has to be taken again.
        city = p.cities.end() - 1;
    }
    city->missions = std::move(missions);
}

void World::SetIdeasCount(const std::string& viewerId, int ideas) {
    std::lock_guard lock(mutex_);
    Player& p = PlayerLocked(viewerId);
    p.ideas = ideas;
    p.ideasStampMs = Now();
}

void World::SetTimeToProfit(const std::string& viewerId, int seconds) {
    std::lock_guard lock(mutex_);
    // Zero or a negative number makes the reward due at once.
    PlayerLocked(viewerId).profitDueMs = Now() + static_cast<std::int64_t>(seconds) * 1000;
}

void World::SetReceivedPresents(const std::string& viewerId, int count) {
    std::lock_guard lock(mutex_);
    PlayerLocked(viewerId).receivedPresents = count;
}

// Zero removes the prepared answer, a positive count limits its uses, and a negative one keeps it
// until removed. It is stored by method alone, so it applies to every player and replaces an
// earlier one.
void World::SetAnswer(const std::string& method, std::string body, int count) {
    std::lock_guard lock(mutex_);
    if (count == 0) {
        overrides_.erase(method);
        return;
    }
    overrides_[method] = Override{std::move(body), count};
}

void World::ClearAnswers() {
    std::lock_guard lock(mutex_);
    overrides_.clear();
}

// Regeneration up to this moment is included, since PlayerLocked settles the player before the
// value is read.
int World::Energy(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).energy;
}

// The copy is made under the lock, so the caller can go on using it while calls change the
// original.
std::vector<City> World::Cities(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).cities;
}

std::optional<Mission> World::FindMission(const std::string& viewerId, int cityId, int missionId) {
    std::lock_guard lock(mutex_);
    for (const City& c : PlayerLocked(viewerId).cities) {
        for (const Mission& m : c.missions) {
            if (c.id == cityId && m.id == missionId) {
                return m;
            }
        }
    }
    return std::nullopt;
}

int World::IdeasCount(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).ideas;
}

int World::TimeToProfit(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    const std::int64_t leftMs =
        std::max<std::int64_t>(0, PlayerLocked(viewerId).profitDueMs - Now());
    // The same rounding up as in OnRewardsInfo, so both report the same number for the same
    // moment.
    return static_cast<int>((leftMs + 999) / 1000);
}

int World::IdeasCollected(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).ideasCollected;
}

int World::RewardsCollected(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).rewardsCollected;
}

int World::PresentsUsed(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).presentsUsed;
}

std::vector<SentPresent> World::PresentsSent(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).presentsSent;
}

std::vector<std::string> World::Duels(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).duels;
}

std::vector<std::string> World::Votes(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).votes;
}

int World::MissionSteps(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).missionSteps;
}

std::int64_t World::EnergyRegenerated(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).energyRegenerated;
}

std::int64_t World::EnergySpent(const std::string& viewerId) {
    std::lock_guard lock(mutex_);
    return PlayerLocked(viewerId).energySpent;
}

// Counts over the shared log and all players, so calls already handed out by TakeCalls are no
// longer included.
int World::CallCount(const std::string& method) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                          [&](const GameCall& c) { return c.method == method; }));
}

// Uses the player's own counts, which TakeCalls leaves alone. It looks the player up with find, so
// asking about an unknown id gives 0 and creates nobody.
int World::CallCount(const std::string& viewerId, const std::string& method) const {
    std::lock_guard lock(mutex_);
    const auto it = players_.find(viewerId);
    if (it == players_.end()) {
        return 0;
    }
    const auto count = it->second->counts.find(method);
    return count == it->second->counts.end() ? 0 : count->second;
}

std::vector<GameCall> World::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<GameCall> World::TakeCalls() {
    std::lock_guard lock(mutex_);
    std::vector<GameCall> taken;
    // Taking and emptying the log is one step under the lock, so each logged call is handed out
    // once and none is lost between two takes.
    taken.swap(calls_);
    return taken;
}

}  // namespace kamora::sim
