#pragma once
// The configuration values: every outside address and signing secret of the
// program. Built-in defaults, overridden by a UTF-8 INI file ("--config FILE",
// else "kamora.ini" in the current directory when it exists).

#include <QString>
#include <QStringList>
#include <QUrl>
#include <stdexcept>

#include "common/name_value.h"

namespace kamora {

// Set to "1" by every test, benchmark and soak: the program then reaches only
// this machine. Configured services elsewhere refuse the start
// (FromArguments), and a request elsewhere (a built-in address, a redirect)
// is refused before anything is sent.
constexpr char kLoopbackOnlyVariable[] = "KAMORA_LOOPBACK_ONLY";

class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ServiceConfig {
    // [Services]
    QString Domen0;       // game server 0 base URL, no trailing '/'
    QString Domen1;       // game server 1 base URL
    QString VkHost;       // host values may carry a scheme and port;
    QString VkLoginHost;  // without a scheme https:// is meant
    QString MoiMirHost;
    QString MoiMirAuthHost;
    QString VkApiUrl;        // full URL of the VKontakte REST endpoint
    QString MoiMirApiUrl;    // full URL of the Moi Mir REST endpoint
    QString ProbeUrl;        // connectivity probe page
    QString ServiceBaseUrl;  // publisher's service, ends in '/'
    QString Brand;           // publisher's brand text
    // Telegram's Bot API root (no trailing '/'): https, or plain http to a
    // loopback address only (the test world); the token makes it a secret
    // in use, so it never goes out unencrypted.
    QString BotApiUrl;
    // A PEM file of the certificate authorities https answers are checked
    // against in place of the system's: a test world's own. Empty: the
    // system's. Relative to the file that names it.
    QString CaFile;
    // [Secrets]
    QString SocialSecret[2];
    QString GameSecretA;
    QString GameSecretB;
    // Where the values came from (file path, or empty for built-in only).
    QString SourceFile;

    static ServiceConfig Defaults();
    // Defaults overridden by the keys present in `path`. Throws ConfigError
    // naming the file, the key and what is expected.
    static ServiceConfig LoadFile(const QString& path);
    // "--config FILE" from the arguments, else ./kamora.ini when it exists,
    // else the defaults. Throws ConfigError, naming them, when a service is
    // outside this machine while LoopbackOnly().
    static ServiceConfig FromArguments(const QStringList& arguments);

    // kLoopbackOnlyVariable is set to anything but "" or "0".
    static bool LoopbackOnly();
    // "localhost" or a loopback address (127.0.0.0/8, ::1).
    static bool IsLoopback(const QUrl& url);
    // Whether this run may send `url` anything.
    // Loopback, or a name under the reserved "test" top-level domain (no
    // resolver on the internet knows one: only this machine's hosts file or a
    // proxy of a test's own can give it an address).
    static bool StaysOnThisMachine(const QUrl& url);
    static bool MayReach(const QUrl& url) { return !LoopbackOnly() || StaysOnThisMachine(url); }
    // "Key (value)" for every service that is not on this machine.
    QStringList OutsideLoopback() const;

    // Base URL of a host value: "vk.com" -> "https://vk.com",
    // "http://127.0.0.1:8001" stays. No trailing '/'.
    static QString HostBase(const QString& hostValue);
    // Bare host name (and port, when one is given) of a host value, e.g. for
    // "from_host" and the game client's Referer.
    static QString HostName(const QString& hostValue);

    // Whether `url` may carry a Bot API token: https, or http to 127.0.0.1,
    // ::1 or localhost.
    static bool IsSafeBotApiUrl(const QUrl& url);

    // "Domen0", "Domen1", "GameWeb0", "GameWeb1", "GameName" in that order.
    NameValueList GameConfig() const;
};

}  // namespace kamora
