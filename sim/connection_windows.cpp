#include <httplib.h>

#include <mutex>
#include <set>
#include <stdexcept>

#include "sim/accepted_sockets.h"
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

}  // namespace

void ForEachAcceptedSocket(const std::function<void(socket_t)>& visit) {
    std::lock_guard lock(g_mutex);
    for (const socket_t sock : g_accepted) {
        visit(sock);
    }
}

void ShutDownSocket(socket_t sock) {
    shutdown(sock, SD_BOTH);
}

std::unique_ptr<httplib::Server> NewServer() {
    return std::make_unique<TrackedServer>();
}

// The HTTP library is built here without a TLS library.
std::unique_ptr<httplib::Server> NewTlsServer(const std::string& certificatePath,
                                              const std::string&) {
    throw std::runtime_error("kamora-sim: this build cannot serve TLS (" + certificatePath + ")");
}

void IgnoreBrokenPipes() {
    // Windows raises no signal for a write to a closed connection.
}

}  // namespace kamora::sim
