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
    // else the defaults.
    static ServiceConfig FromArguments(const QStringList& arguments);

    // Base URL of a host value: "vk.com" -> "https://vk.com",
    // "http://127.0.0.1:8001" stays. No trailing '/'.
    static QString HostBase(const QString& hostValue);
    // Bare host name (and port, when one is given) of a host value, e.g. for
    // "from_host" and the game client's Referer.
    static QString HostName(const QString& hostValue);

    // "Domen0", "Domen1", "GameWeb0", "GameWeb1", "GameName" in that order.
    NameValueList GameConfig() const;
};

}  // namespace kamora
