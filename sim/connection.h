#pragma once
// Cutting TCP connections the HTTP library owns. The library gives handlers no
// socket, so the socket is found by its loopback port pair and shut down; the
// library then fails its own writes and closes the descriptor itself.

namespace kamora::sim {

// Shuts down the accepted connection with this local (server) port and remote
// (client) port, so the client sees the connection closed without a reply.
void DropConnection(int localPort, int remotePort);
// Shuts down every accepted connection of a listening port.
void DropServerConnections(int localPort);

}  // namespace kamora::sim
