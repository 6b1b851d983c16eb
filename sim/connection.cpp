/*
 * Shuts down accepted connections chosen by port. Both public functions pass a test to
 * ShutDownWhere, which visits the accepted sockets, reads the two ports of each and shuts down
 * those that match. Nothing is closed here.
 */
#include "sim/connection.h"

#include "sim/accepted_sockets.h"

namespace kamora::sim {

namespace {

int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    // Any other address family yields -1, which ConnectedPorts then rejects with its check for
    // positive ports.
    return -1;
}

// Local and peer port of a connected socket; false for anything else (a
// listening socket, a file on Linux's descriptor list).
bool ConnectedPorts(socket_t sock, int& local, int& peer) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    local = PortOf(address);
    // getsockname has overwritten size with the length of the address it stored, so the full
    // buffer size is set again.
    size = sizeof address;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    peer = PortOf(address);
    return local > 0 && peer > 0;
}

template <typename Match>
void ShutDownWhere(Match match) {
    ForEachAcceptedSocket([&](socket_t sock) {
        int local = 0;
        int peer = 0;
        if (ConnectedPorts(sock, local, peer) && match(local, peer)) {
            ShutDownSocket(sock);
        }
    });
}

}  // namespace

void DropConnection(int localPort, int remotePort) {
    ShutDownWhere([&](int local, int peer) { return local == localPort && peer == remotePort; });
}

void DropServerConnections(int localPort) {
    ShutDownWhere([&](int local, int) { return local == localPort; });
}

}  // namespace kamora::sim
