#pragma once
// A proxy of our own on loopback, for the accounts that must leave through
// one: an HTTP proxy (CONNECT tunnels and forwarding of plain http) or a SOCKS5
// proxy (RFC 1928, with the user and password of RFC 1929), either one asking
// for credentials or not. It records every request it was asked to carry and
// the port of its own end of each connection it opened, so that a test can
// match each request the sim received with the proxy that brought it (the
// sim's RecordedRequest::remotePort). Runs on a thread of its own.

#include <memory>
#include <string>
#include <vector>

namespace kamora::sim {

enum class ProxyKind { Http, Socks5 };

struct ProxyOptions {
    ProxyKind kind = ProxyKind::Http;
    std::string user;  // empty: no credentials asked
    std::string password;
    // Every host name a client asks for is taken to mean this address (the
    // sim's services all live on loopback), so that names no resolver here
    // knows prove the client left the lookup to the proxy. Empty: names are
    // looked up.
    std::string resolveNamesTo = "127.0.0.1";
    // Accepts connections and never says a word.
    bool silent = false;
};

struct ProxiedRequest {
    // "CONNECT" or "SOCKS5" for a tunnel, else the verb of a forwarded request.
    std::string how;
    std::string host;  // as the client named it (a name or an address)
    int port = 0;
    std::string url;        // a forwarded request's absolute URL
    bool admitted = false;  // its credentials were right (or none were asked)
    // Our end of the connection to the target; 0 when none was opened.
    int upstreamPort = 0;
};

class ProxyServer {
  public:
    explicit ProxyServer(ProxyOptions options = {});
    ~ProxyServer();
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    // Listens on a free port of 127.0.0.1; false when it cannot.
    bool Start();
    void Stop();

    int Port() const;
    const ProxyOptions& Options() const;
    std::vector<ProxiedRequest> Requests() const;
    // Connections accepted so far (a silent proxy records no request).
    int Connections() const;
    void ClearRequests();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

const char* ProxyKindName(ProxyKind kind);  // "http", "socks5"

}  // namespace kamora::sim
