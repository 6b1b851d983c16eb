#!/usr/bin/env python3
"""A loopback HTTPS server of another make than schannel (Python's OpenSSL),
for the Windows build's TLS client test under Wine. Answers every GET with a
short page over HTTP/1.1, keeping the connection open as web servers do.
Prints "ACCEPT 127.0.0.1:PORT" once it listens.

Usage: tls-server.py CERT.pem KEY.pem
"""
import http.server
import ssl
import sys


class Page(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        body = b"Ciphers: " + self.connection.cipher()[0].encode() + b"\n"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % (format % args))


def main():
    server = http.server.HTTPServer(("127.0.0.1", 0), Page)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("ACCEPT 127.0.0.1:%d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
