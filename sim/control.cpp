#include "sim/control.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "sim/bot_api.h"
#include "sim/wire.h"

namespace kamora::sim {

namespace {

constexpr std::array<std::pair<const char*, FaultKind>, 11> kFaultKinds = {{
    {"ErrorStatus", FaultKind::ErrorStatus},
    {"Drop", FaultKind::Drop},
    {"Delay", FaultKind::Delay},
    {"Hang", FaultKind::Hang},
    {"Garbage", FaultKind::Garbage},
    {"Truncated", FaultKind::Truncated},
    {"Gzip", FaultKind::Gzip},
    {"Deflate", FaultKind::Deflate},
    {"RawDeflate", FaultKind::RawDeflate},
    {"BrokenGzip", FaultKind::BrokenGzip},
    {"WebPage", FaultKind::WebPage},
}};

// Built by appending: a literal prepended to a temporary string is where
// GCC 12 at -O2 sees an overlapping copy that cannot happen (-Wrestrict).
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    out += JsonEscape(text);
    out += '"';
    return out;
}

// Writes an array of pairs, not an object, so order and repeated names survive: a=1 and a=2 become
// [["a","1"],["a","2"]].
std::string PairsJson(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out = "[";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        out += i == 0 ? "[" : ",[";
        out += Quoted(pairs[i].first) + "," + Quoted(pairs[i].second) + "]";
    }
    return out + "]";
}

Reply Text(int status, std::string body) {
    return Reply{status, "text/plain; charset=utf-8", std::move(body), {}};
}

// The fallback covers a missing or empty field only. Text that does not start with a number reads
// as 0, and "12x" reads as 12.
int IntField(const RecordedRequest& r, const std::string& name, int fallback) {
    const std::string value = r.Field(name);
    return value.empty() ? fallback : std::atoi(value.c_str());
}

// Tells an absent field from an empty one, which Field(name).empty() cannot. In ChangeWorld,
// "energy=" sets the energy to 0, while a form without energy leaves it alone.
bool HasField(const RecordedRequest& r, const std::string& name) {
    for (const auto& field : r.fields) {
        if (field.first == name) {
            return true;
        }
    }
    return false;
}

Reply InjectFromForm(SimServer& sim, const RecordedRequest& r) {
    const std::optional<Service> service = ServiceFromName(r.Field("service"));
    // A missing kind means ErrorStatus, but a misspelt one is refused and does not fall back to
    // it.
    const std::optional<FaultKind> kind =
        FaultKindFromName(r.Field("kind").empty() ? "ErrorStatus" : r.Field("kind"));
    if (!service || !kind) {
        return Text(400, "unknown service or fault kind\n");
    }
    Fault fault;
    fault.service = *service;
    fault.match = r.Field("match");
    fault.kind = *kind;
    fault.count = IntField(r, "count", 1);
    fault.status = IntField(r, "status", 500);
    fault.delayMs = IntField(r, "delayMs", 0);
    sim.InjectFault(fault);
    return Text(200, "ok\n");
}

Reply SetRandomFaultsFromForm(SimServer& sim, const RecordedRequest& r) {
    RandomFaults faults;
    // A missing or unreadable rate becomes 0, which switches random faults off.
    faults.rate = std::atof(r.Field("rate").c_str());
    faults.seed = static_cast<std::uint32_t>(IntField(r, "seed", 1));
    faults.status = IntField(r, "status", 500);
    faults.hangMs = IntField(r, "hangMs", faults.hangMs);
    sim.SetRandomFaults(faults);
    return Text(200, "ok\n");
}

Reply ChangeWorld(SimServer& sim, const RecordedRequest& r) {
    const std::string viewer = r.Field("viewer");
    // The regeneration time is set without a viewer, so a form that carries regen passes this
    // check without one.
    if (viewer.empty() && !HasField(r, "regen")) {
        return Text(400, "viewer missing\n");
    }
    World& world = sim.TheWorld();
    if (HasField(r, "energy")) {
        world.SetEnergy(viewer, IntField(r, "energy", 0));
    }
    if (HasField(r, "ideas")) {
        world.SetIdeasCount(viewer, IntField(r, "ideas", 0));
    }
    if (HasField(r, "timetoprofit")) {
        world.SetTimeToProfit(viewer, IntField(r, "timetoprofit", 0));
    }
    if (HasField(r, "regen")) {
        world.SetEnergyRegenSeconds(IntField(r, "regen", 0));
    }
    return Text(200, "ok\n");
}

Reply FailNextFromForm(SimServer& sim, const RecordedRequest& r) {
    const std::string request = r.Field("request");
    const std::string failure = r.Field("failure");
    // An empty failure is accepted here and becomes NoAnswer below, because only the exact text
    // "ErrorAnswer" selects the other kind.
    if ((request != "getCities" && request != "friends") ||
        (!failure.empty() && failure != "NoAnswer" && failure != "ErrorAnswer")) {
        return Text(400, "request must be getCities or friends, failure NoAnswer or ErrorAnswer\n");
    }
    sim.FailNext(request == "getCities" ? ListRequest::GetCities : ListRequest::Friends,
                 failure == "ErrorAnswer" ? ListFailure::ErrorAnswer : ListFailure::NoAnswer,
                 IntField(r, "count", 1));
    return Text(200, "ok\n");
}

Reply UnlockCityFromForm(SimServer& sim, const RecordedRequest& r) {
    const std::string viewer = r.Field("viewer");
    const int id = IntField(r, "id", 0);
    if (viewer.empty() || id <= 0) {
        return Text(400, "viewer or id missing\n");
    }
    // Without a name, the city is called after its id, so id 7 gives "Город 7".
    City city{
        id, r.Field("name").empty() ? "Город " + std::to_string(id) : r.Field("name"), false, {}};
    int mission[3] = {1, 1, 10};
    // Numbers that sscanf does not reach keep their defaults: "5,2" gives 5, 2, 10, and a missing
    // field gives 1, 1, 10.
    std::sscanf(r.Field("mission").c_str(), "%d,%d,%d", &mission[0], &mission[1], &mission[2]);
    city.missions.push_back(Mission{mission[0], mission[1], mission[2], 0});
    sim.TheWorld().AddCity(viewer, std::move(city));
    return Text(200, "ok\n");
}

Reply ListRequests(SimServer& sim, const RecordedRequest& r) {
    std::string filter;
    // The filter comes from the query string, not from the form fields; if service is repeated,
    // the last one counts. A name that matches no service gives an empty list with status 200, not
    // an error.
    for (const auto& [name, value] : ParseForm(r.query)) {
        if (name == "service") {
            filter = value;
        }
    }
    std::string out;
    for (const RecordedRequest& request : sim.Requests()) {
        if (filter.empty() || filter == ServiceName(request.service)) {
            out += RequestJson(request) + "\n";
        }
    }
    return Reply{200, "application/x-ndjson", out, {}};
}

std::int64_t Int64Field(const RecordedRequest& r, const std::string& name, std::int64_t fallback) {
    const std::string value = r.Field(name);
    return value.empty() ? fallback : std::atoll(value.c_str());
}

// The Bot API's record and what a test hands it: the player's (or a
// stranger's) messages, a limit, a fresh record.
Reply HandleTelegramControl(BotApiWorld& api, bool post, const RecordedRequest& r) {
    if (!post && r.path == "/__sim/telegram-messages") {
        std::string out;
        for (const SentMessage& m : api.Messages()) {
            out += "{\"time\":" + std::to_string(m.realMs) +
                   ",\"chat\":" + std::to_string(m.chatId) + ",\"text\":" + Quoted(m.text) + "}\n";
        }
        return Reply{200, "application/x-ndjson", out, {}};
    }
    if (post && r.path == "/__sim/telegram-update") {
        const std::int64_t chat = Int64Field(r, "chat", api.Options().playerChat);
        api.AddUpdate(BotUpdateIn{chat, Int64Field(r, "from", chat), r.Field("text"),
                                  Int64Field(r, "date", 0)});
        return Text(200, "ok\n");
    }
    if (post && r.path == "/__sim/telegram-limit") {
        api.LimitNext(IntField(r, "count", 1), IntField(r, "retryAfter", 5));
        return Text(200, "ok\n");
    }
    if (post && r.path == "/__sim/telegram-clear") {
        api.ClearMessages();
        return Text(200, "ok\n");
    }
    return Text(404, "unknown control\n");
}

}  // namespace

bool IsControlPath(const std::string& path) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that does not scan the rest of the path.
    return path.rfind("/__sim/", 0) == 0;
}

std::optional<FaultKind> FaultKindFromName(const std::string& name) {
    for (const auto& [text, kind] : kFaultKinds) {
        if (name == text) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string FaultKindName(FaultKind kind) {
    for (const auto& [text, k] : kFaultKinds) {
        if (k == kind) {
            return text;
        }
    }
    return "?";
}

std::string RequestJson(const RecordedRequest& r) {
    // The fragment brings its own leading comma, so the object stays valid JSON when no fault was
    // applied and the key is left out.
    const std::string fault = r.fault ? ",\"fault\":" + Quoted(FaultKindName(*r.fault)) : "";
    return "{\"time\":" + std::to_string(r.realMs) +
           ",\"service\":" + Quoted(ServiceName(r.service)) + ",\"verb\":" + Quoted(r.verb) +
           ",\"path\":" + Quoted(r.path) + ",\"query\":" + Quoted(r.query) +
           ",\"status\":" + std::to_string(r.status) + ",\"headers\":" + PairsJson(r.headers) +
           ",\"fields\":" + PairsJson(r.fields) + ",\"body\":" + Quoted(r.body) + fault + "}";
}

// Uses the same keys that ReadAccounts in sim/main.cpp looks up, so a key renamed here has to be
// renamed there too. Portal is written as a number, everything else as strings.
std::string AccountsJson(const std::vector<Account>& accounts) {
    std::string out = "[";
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const Account& a = accounts[i];
        std::string friends = "[";
        for (std::size_t f = 0; f < a.friends.size(); ++f) {
            friends += f == 0 ? "" : ",";
            friends += Quoted(a.friends[f]);
        }
        out += i == 0 ? "" : ",\n";
        out += "{\"portal\":" + std::to_string(a.portal) + ",\"login\":" + Quoted(a.login) +
               ",\"password\":" + Quoted(a.password) + ",\"viewerId\":" + Quoted(a.viewerId) +
               ",\"authKey\":" + Quoted(a.authKey) + ",\"sessionKey\":" + Quoted(a.sessionKey) +
               ",\"friends\":" + friends + "]}";
    }
    return out + "]\n";
}

Reply HandleControl(SimServer& sim, const RecordedRequest& r) {
    const bool post = r.verb == "POST";
    if (!post && r.path == "/__sim/requests") {
        return ListRequests(sim, r);
    }
    if (!post && r.path == "/__sim/ini") {
        return Text(200, sim.KamoraIni());
    }
    if (!post && r.path == "/__sim/accounts") {
        return Reply{200, "application/json", AccountsJson(sim.AccountsNow()), {}};
    }
    if (post && r.path == "/__sim/clear-requests") {
        sim.ClearRequests();
        return Text(200, "ok\n");
    }
    if (post && r.path == "/__sim/fault") {
        return InjectFromForm(sim, r);
    }
    if (post && r.path == "/__sim/random-faults") {
        return SetRandomFaultsFromForm(sim, r);
    }
    if (post && r.path == "/__sim/clear-faults") {
        sim.ClearFaults();
        return Text(200, "ok\n");
    }
    if (post && r.path == "/__sim/world") {
        return ChangeWorld(sim, r);
    }
    if (post && r.path == "/__sim/fail-next") {
        return FailNextFromForm(sim, r);
    }
    if (post && r.path == "/__sim/add-friend") {
        return sim.AddFriend(r.Field("viewer"), r.Field("id")) ? Text(200, "ok\n")
                                                               : Text(400, "no such viewer\n");
    }
    if (post && r.path == "/__sim/unlock-city") {
        return UnlockCityFromForm(sim, r);
    }
    if (r.path.rfind("/__sim/telegram-", 0) == 0) {
        return HandleTelegramControl(sim.BotApi(), post, r);
    }
    if (post && r.path == "/__sim/session-lifetime") {
        sim.SetMoiMirSessionLifetime(IntField(r, "seconds", 0));
        return Text(200, "ok\n");
    }
    if (post && r.path == "/__sim/publisher") {
        if (HasField(r, "notice")) {
            sim.SetNotice(r.Field("notice"));
        }
        if (HasField(r, "version")) {
            sim.SetCurrentVersion(r.Field("version"));
        }
        return Text(200, "ok\n");
    }
    return NotFound();
}

}  // namespace kamora::sim
