#pragma once
// kamora-sim: the substitute world on loopback. One HTTP server per outside
// service, each on a port of its own on 127.0.0.1: game server 0 and 1, the
// publisher's service, the connectivity probe, VKontakte (site, login service,
// REST) and Moi Mir (site, auth service, REST). Every request is recorded;
// faults are injected on demand. Thread-safe: the servers run on threads of
// their own, tests call in from the test thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/world.h"

namespace kamora::sim {

class BotApiWorld;

enum class Service {
    Game0,
    Game1,
    Publisher,
    Probe,
    VkSite,
    VkLogin,
    VkApi,
    MoiMirSite,
    MoiMirAuth,
    MoiMirApi,
    BotApi,  // Telegram's Bot API
};
const char* ServiceName(Service service);
// Inverse of ServiceName; nullopt for an unknown name.
std::optional<Service> ServiceFromName(const std::string& name);
inline constexpr int kServiceCount = 11;

enum class FaultKind {
    ErrorStatus,  // answer `status` (default 500)
    Drop,         // close the connection without a complete response: after
                  // headers that promise a body. A HEAD is cut before anything,
                  // and Qt re-sends such a request once by itself, so take the
                  // probe down with ErrorStatus or with count -1.
    Delay,        // answer normally after delayMs
    Hang,         // no answer; at Stop or after delayMs (two minutes when 0)
                  // the reply is cut as for Drop
    Garbage,      // a 200 with a body of random bytes
    Truncated,    // a 200 whose Content-Length promises more than is sent
    Gzip,         // answer normally, body gzip-compressed
    Deflate,      // zlib-wrapped deflate
    RawDeflate,   // raw deflate stream (Content-Encoding: deflate)
    BrokenGzip,   // a complete 200 marked gzip whose stream stops halfway
    WebPage,      // a 200 with a web page instead of the service's answer, as a
                  // server under maintenance or a captive portal sends
};

struct RecordedRequest {
    std::int64_t realMs = 0;  // steady-clock ms since the sim started
    Service service{};
    std::string verb;   // "GET", "POST", "HEAD"
    std::string path;   // without the query
    std::string query;  // raw, without '?'
    // As received, minus the library's own pseudo-headers. The HTTP library
    // hands them over ordered by name (case-insensitively), not in wire order;
    // repeated headers keep their wire order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // raw bytes
    // Form fields in body order, percent-decoded (bytes as sent).
    std::vector<std::pair<std::string, std::string>> fields;
    int status = 0;  // status the sim answered (0 for a dropped connection)
    // The client's end of the connection (a proxy's, when one brought it).
    int remotePort = 0;
    // The fault applied to the answer, if any (Delay and the three sound
    // encodings still deliver the real answer).
    std::optional<FaultKind> fault;

    std::string Header(const std::string& name) const;  // case-insensitive, first
    std::string Field(const std::string& name) const;   // first, exact name
    std::string GameMethod() const;                     // the "method" field
};

struct Account {
    int portal = 0;  // 0 VKontakte, 1 Moi Mir
    std::string login;
    std::string password;
    std::string viewerId;
    std::string authKey;
    std::string sessionKey;  // Moi Mir
    std::vector<std::string> friends;
};

struct Secrets {
    std::string socialSecret0 = "kQpLmZrTxW";
    std::string socialSecret1 = "3f6b1c9e0a4d7e2b8c5f1a6d9e3b7c40";
    std::string gameSecretA = "x7Kp2";
    std::string gameSecretB = "Qz4mN8";
};

// The two list requests a test can make fail on purpose, and how.
enum class ListRequest {
    GetCities,  // the game method "getCities", on either game server
    Friends,    // the friends request of either network's REST interface
};
enum class ListFailure {
    NoAnswer,     // status 500, as from a server that is down
    ErrorAnswer,  // a complete answer in the service's own error shape
};

struct Fault {
    Service service{};
    // Empty matches every request of the service; otherwise the game method
    // ("getInfo") or the request path ("/kamora/curver.php").
    std::string match;
    FaultKind kind = FaultKind::ErrorStatus;
    int count = 1;  // how many matching requests it affects; -1 for all
    int status = 500;
    int delayMs = 0;
};

// Faults drawn at random for every request that no injected fault takes:
// each is faulted with probability `rate`, its kind drawn uniformly from
// `kinds`. A hang holds the request for `hangMs` (then cuts it as Drop does).
struct RandomFaults {
    double rate = 0;
    std::uint32_t seed = 1;
    std::vector<FaultKind> kinds = {FaultKind::ErrorStatus, FaultKind::Drop,
                                    FaultKind::Hang,        FaultKind::Garbage,
                                    FaultKind::Truncated,   FaultKind::BrokenGzip};
    int status = 500;
    int hangMs = 120000;
};

// The social networks' services over https, as the real ones are reached
// (sim/test_ca.h makes the files at run time).
struct TlsFiles {
    std::string certificate;  // the services' certificate chain, PEM
    std::string key;          // its private key, PEM
    std::string authority;    // the authority a client must trust: kamora.ini's CaFile
};

struct SimOptions {
    Secrets secrets;
    // Set: the six social-network services speak https; game servers, the
    // publisher and the probe stay on http.
    std::optional<TlsFiles> tls;
    std::vector<Account> accounts;  // defaults to one demo account per network
    std::string notice;             // beta.txt
    std::string currentVersion = "1.1.3";
    std::string brand = "BotMaster";  // [Services] Brand of the kamora.ini
    // Energy regeneration: one point per this many seconds of the sim's clock.
    // Overrides world.energyRegenSeconds.
    int energyRegenSeconds = 300;
    WorldOptions world;
    // The Bot API's token and chats (sim/bot_api.h); defaults when empty.
    std::string botToken;
};

class SimServer {
  public:
    explicit SimServer(SimOptions options = {});
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds every service to a free port on 127.0.0.1 and starts serving.
    void Start();
    void Stop();

    int Port(Service service) const;
    // "http://127.0.0.1:PORT", "https://" for a social service with TLS.
    std::string BaseUrl(Service service) const;
    // The text of a kamora.ini that points the program at this sim.
    std::string KamoraIni() const;

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> Requests(Service service) const;
    void ClearRequests();

    void InjectFault(const Fault& fault);
    void ClearFaults();
    // Replaces the random faults (rate 0 switches them off). Probe control
    // requests are never faulted.
    void SetRandomFaults(const RandomFaults& faults);

    World& TheWorld();
    const SimOptions& Options() const;

    // The accounts with their issued viewer ids, auth keys and session keys.
    // Their friends are those the sim started with plus AddFriend's: read
    // them here only while no AddFriend can run, or take AccountsNow.
    const std::vector<Account>& Accounts() const;
    // A copy taken under the accounts' lock, safe beside AddFriend.
    std::vector<Account> AccountsNow() const;
    // The first account of `portal` (0 VKontakte, 1 Moi Mir).
    const Account& DemoAccount(int portal) const;
    // Publisher resources can change while the sim runs.
    void SetNotice(const std::string& notice);
    void SetCurrentVersion(const std::string& version);

    // The next `count` requests of `request` fail as `failure` says (each
    // attempt of a retrying client is one request). Replaces what was left of
    // an earlier call for the same request.
    void FailNext(ListRequest request, ListFailure failure, int count = 1);
    // A friend who plays, added to the account of `viewerId` while the sim
    // runs; false when no account has that viewer id.
    bool AddFriend(const std::string& viewerId, const std::string& friendId);
    // Moi Mir session keys handed out from now on expire this many seconds of
    // the world's time after their sign-in (0: never); then the friends
    // request answers the network's error 102.
    void SetMoiMirSessionLifetime(int seconds);
    // Telegram's Bot API: what it was sent, updates to hand out, limits.
    BotApiWorld& BotApi();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kamora::sim
