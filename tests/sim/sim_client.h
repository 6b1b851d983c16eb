#pragma once
// What the sim's own tests need to talk to it like the program does: signed
// game forms, signed REST forms, form encoding over raw bytes, the version
// request with every encoding accepted, and inflating what comes back.

#include <httplib.h>
#include <zlib.h>

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_server.h"

namespace kamora::testing {

inline std::string Md5(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

inline std::string Encode(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (std::isalnum(c) || c == '_' || c == '.' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

inline std::vector<std::string> SortNoCase(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) <
               0;
    });
    return lines;
}

// The form body of a game call as the program sends it: the method text's
// pairs plus user and key, sorted, then sig.
inline std::string GameForm(const std::string& methodText, const std::string& viewerId,
                            const std::string& authKey, const std::string& socialSecret,
                            const sim::Secrets& secrets) {
    std::vector<std::string> lines;
    for (const QString& part : QString::fromStdString(methodText).split(u'&')) {
        lines.push_back(part.toStdString());
    }
    lines.push_back("user=" + viewerId);
    lines.push_back("key=" + authKey);
    lines = SortNoCase(lines);
    std::string base = viewerId;
    std::string body;
    for (const std::string& line : lines) {
        base += line;
        const std::size_t eq = line.find('=');
        body += line.substr(0, eq) + "=" + Encode(line.substr(eq + 1)) + "&";
    }
    base += secrets.gameSecretA + socialSecret + secrets.gameSecretB;
    return body + "sig=" + Md5(base);
}

// A signed social REST form: sorted fields, then sig.
inline std::string RestForm(std::vector<std::string> fields, const std::string& viewerId,
                            const std::string& socialSecret) {
    fields = SortNoCase(fields);
    std::string base = viewerId;
    std::string body;
    for (const std::string& f : fields) {
        base += f;
        body += f + "&";
    }
    return body + "sig=" + Md5(base + socialSecret);
}

// The method's bare value, for the URL query.
inline std::string MethodOf(const std::string& methodText) {
    for (const QString& part : QString::fromStdString(methodText).split(u'&')) {
        if (part.startsWith(QStringLiteral("method="))) {
            return part.mid(7).toStdString();
        }
    }
    return {};
}

// The publisher's version file, the body left as sent.
inline httplib::Result GetVersion(const sim::SimServer& sim, int readTimeoutSeconds) {
    httplib::Client client(sim.BaseUrl(sim::Service::Publisher));
    client.set_decompress(false);
    client.set_read_timeout(readTimeoutSeconds, 0);
    return client.Get("/kamora/curver.php", {{"Accept-Encoding", "deflate, gzip, identity"}});
}

// `bytes` inflated as one whole stream of the form `windowBits` selects
// (zlib's: 15 zlib, 16 + 15 gzip, -15 raw); nullopt when it is not one.
inline std::optional<std::string> Inflate(const std::string& bytes, int windowBits) {
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK) {
        return std::nullopt;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out(1 << 16, '\0');
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

}  // namespace kamora::testing
