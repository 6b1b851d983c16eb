#pragma once
// The sockets the sim's servers have accepted and still hold open, as each
// operating system can list them (connection_unix.cpp, connection_windows.cpp).

#include <httplib.h>

#include <functional>

namespace kamora::sim {

// Calls `visit` for each accepted socket that is open now; the socket stays
// open for the call's duration.
void ForEachAcceptedSocket(const std::function<void(socket_t)>& visit);

// Ends both directions of a connection; the library closes the socket itself.
void ShutDownSocket(socket_t sock);

}  // namespace kamora::sim
