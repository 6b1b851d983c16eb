#include "sim/connection.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace kamora::sim {

namespace {

std::vector<int> OpenDescriptors() {
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return fds;
    }
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            fds.push_back(std::atoi(entry->d_name));
        }
    }
    closedir(dir);
    return fds;
}

int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

// Local and peer port of a connected socket; false for anything else.
bool ConnectedPorts(int fd, int& local, int& peer) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    local = PortOf(address);
    size = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    peer = PortOf(address);
    return local > 0 && peer > 0;
}

template <typename Match>
void ShutDownWhere(Match match) {
    for (int fd : OpenDescriptors()) {
        int local = 0;
        int peer = 0;
        if (ConnectedPorts(fd, local, peer) && match(local, peer)) {
            shutdown(fd, SHUT_RDWR);
        }
    }
}

}  // namespace

std::unique_ptr<httplib::Server> NewServer() {
    return std::make_unique<httplib::Server>();
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

void DropConnection(int localPort, int remotePort) {
    ShutDownWhere([&](int local, int peer) { return local == localPort && peer == remotePort; });
}

void DropServerConnections(int localPort) {
    ShutDownWhere([&](int local, int) { return local == localPort; });
}

}  // namespace kamora::sim
