#include <dirent.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "sim/accepted_sockets.h"
#include "sim/connection.h"

namespace kamora::sim {

// Linux lists the process's open descriptors; those that are not accepted
// connections have no peer, and the caller passes them by.
void ForEachAcceptedSocket(const std::function<void(socket_t)>& visit) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return;
    }
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            visit(std::atoi(entry->d_name));
        }
    }
    closedir(dir);
}

void ShutDownSocket(socket_t sock) {
    shutdown(sock, SHUT_RDWR);
}

std::unique_ptr<httplib::Server> NewServer() {
    return std::make_unique<httplib::Server>();
}

// Debian's HTTP library is built with OpenSSL.
std::unique_ptr<httplib::Server> NewTlsServer(const std::string& certificatePath,
                                              const std::string& keyPath) {
    auto server = std::make_unique<httplib::SSLServer>(certificatePath.c_str(), keyPath.c_str());
    if (!server->is_valid()) {
        throw std::runtime_error("kamora-sim: cannot serve TLS with " + certificatePath);
    }
    return server;
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kamora::sim
