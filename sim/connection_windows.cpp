#include <httplib.h>

#include <mutex>
#include <set>

#include "sim/connection.h"

namespace kamora::sim {

namespace {

std::mutex g_mutex;
std::set<socket_t> g_accepted;

// The library's own handling of an accepted connection, with the socket noted
// while it is open. It leaves the set before it is closed, under the same
// lock a drop holds, so a drop never shuts down a handle that Windows has
// meanwhile given to something else.
class TrackedServer : public httplib::Server {
  private:
    bool process_and_close_socket(socket_t sock) override {
        {
            std::lock_guard lock(g_mutex);
            g_accepted.insert(sock);
        }
        const bool done = httplib::detail::process_server_socket(
            svr_sock_, sock, keep_alive_max_count_, keep_alive_timeout_sec_, read_timeout_sec_,
            read_timeout_usec_, write_timeout_sec_, write_timeout_usec_,
            [this](httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
                return process_request(stream, closeConnection, connectionClosed, nullptr);
            });
        {
            std::lock_guard lock(g_mutex);
            g_accepted.erase(sock);
        }
        httplib::detail::shutdown_socket(sock);
        httplib::detail::close_socket(sock);
        return done;
    }
};

int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

bool ConnectedPorts(socket_t sock, int& local, int& peer) {
    sockaddr_storage address{};
    int size = sizeof address;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    local = PortOf(address);
    size = sizeof address;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    peer = PortOf(address);
    return local > 0 && peer > 0;
}

template <typename Match>
void ShutDownWhere(Match match) {
    std::lock_guard lock(g_mutex);
    for (const socket_t sock : g_accepted) {
        int local = 0;
        int peer = 0;
        if (ConnectedPorts(sock, local, peer) && match(local, peer)) {
            shutdown(sock, SD_BOTH);
        }
    }
}

}  // namespace

std::unique_ptr<httplib::Server> NewServer() {
    return std::make_unique<TrackedServer>();
}

void IgnoreBrokenPipes() {
    // Windows raises no signal for a write to a closed connection.
}

void DropConnection(int localPort, int remotePort) {
    ShutDownWhere([&](int local, int peer) { return local == localPort && peer == remotePort; });
}

void DropServerConnections(int localPort) {
    ShutDownWhere([&](int local, int) { return local == localPort; });
}

}  // namespace kamora::sim
