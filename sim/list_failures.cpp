// Failures of the city and friends requests made on purpose, so that a test
// or the demo can show a bot that recovers from them.
#include <string>

#include "sim/services.h"
#include "sim/sim_server.h"

namespace kamora::sim {

Reply ServerDown(int status) {
    return Reply{status,
                 "text/html",
                 "<html><body><h1>" + std::to_string(status) + "</h1></body></html>",
                 {}};
}

std::optional<ListFailure> ServiceContext::TakeFailure(ListRequest request) {
    std::lock_guard lock(failureMutex);
    Pending& pending = pendingFailures.at(static_cast<std::size_t>(request));
    if (pending.count <= 0) {
        return std::nullopt;
    }
    --pending.count;
    return pending.failure;
}

void ServiceContext::SetFailures(ListRequest request, ListFailure failure, int count) {
    std::lock_guard lock(failureMutex);
    pendingFailures.at(static_cast<std::size_t>(request)) = Pending{failure, count};
}

}  // namespace kamora::sim
