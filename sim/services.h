#pragma once
// The handlers of the individual services. Each turns one recorded request
// into a reply; the server core writes the reply (or a fault instead of it).

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/accounts.h"
#include "sim/sim_server.h"
#include "sim/world.h"

namespace kamora::sim {

struct Reply {
    int status = 200;
    std::string contentType = "text/html";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. Set-Cookie
};

Reply NotFound();

// What the handlers share: the accounts, the world, the secrets, the
// publisher's texts (changeable at run time) and the addresses of the others.
struct ServiceContext {
    ServiceContext(const SimOptions& o, AccountBook& a, World& w,
                   std::function<std::string(Service)> urls)
        : options(o),
          accounts(a),
          world(w),
          baseUrl(std::move(urls)),
          notice(o.notice),
          currentVersion(o.currentVersion) {}

    const SimOptions& options;
    AccountBook& accounts;
    World& world;
    std::function<std::string(Service)> baseUrl;

    std::string Notice() const;
    std::string CurrentVersion() const;
    void SetNotice(const std::string& notice);
    void SetCurrentVersion(const std::string& version);

    // Takes one pending failure of `request`, if any.
    std::optional<ListFailure> TakeFailure(ListRequest request);
    void SetFailures(ListRequest request, ListFailure failure, int count);

    mutable std::mutex publisherMutex;
    std::string notice;
    std::string currentVersion;

    std::mutex failureMutex;
    struct Pending {
        ListFailure failure = ListFailure::NoAnswer;
        int count = 0;
    };
    std::array<Pending, 2> pendingFailures{};
};

// The reply of a server that is down: what an ErrorStatus fault answers.
Reply ServerDown(int status = 500);

Reply HandleGame(ServiceContext& context, int portal, const RecordedRequest& request);
Reply HandlePublisher(ServiceContext& context, const RecordedRequest& request);
Reply HandleProbe(const RecordedRequest& request);
Reply HandleVkSite(ServiceContext& context, const RecordedRequest& request);
Reply HandleVkLogin(ServiceContext& context, const RecordedRequest& request);
Reply HandleVkApi(ServiceContext& context, const RecordedRequest& request);
Reply HandleMoiMirSite(ServiceContext& context, const RecordedRequest& request);
Reply HandleMoiMirAuth(ServiceContext& context, const RecordedRequest& request);
Reply HandleMoiMirApi(ServiceContext& context, const RecordedRequest& request);

// The signature base of a game call: user, the sorted non-sig lines run
// together, GameSecretA, SocialSecret[portal], GameSecretB.
std::string GameSignatureBase(const Fields& fields, const Secrets& secrets, int portal);
// The signature base of a social REST call: viewer id, sorted non-sig fields
// run together, SocialSecret[portal].
std::string SocialSignatureBase(const std::string& viewerId, const Fields& fields,
                                const Secrets& secrets, int portal);

}  // namespace kamora::sim
