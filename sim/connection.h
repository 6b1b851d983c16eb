#pragma once
// Cutting TCP connections the HTTP library owns. The library gives handlers no
// socket, so the socket is found by its loopback port pair and shut down; the
// library then fails its own writes and closes the socket itself. Linux finds
// the sockets among the process's open descriptors (connection_unix.cpp);
// Windows has no such list, so there the servers note each socket they accept
// (connection_windows.cpp).

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace kamora::sim {

// A server whose accepted connections the functions below can find.
std::unique_ptr<httplib::Server> NewServer();
// The same over TLS with this certificate chain and key (PEM files). Throws
// std::runtime_error where the files cannot be used or this build has no TLS.
std::unique_ptr<httplib::Server> NewTlsServer(const std::string& certificatePath,
                                              const std::string& keyPath);

// A client that goes away while a reply is written must not end the process
// that hosts the sim (the HTTP library writes without MSG_NOSIGNAL).
void IgnoreBrokenPipes();

// Shuts down the accepted connection with this local (server) port and remote
// (client) port, so the client sees the connection closed without a reply.
void DropConnection(int localPort, int remotePort);
// Shuts down every accepted connection of a listening port.
void DropServerConnections(int localPort);

}  // namespace kamora::sim
