#include "common/service_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <functional>
#include <optional>

namespace kamora {

namespace {

// A bundle of every authority a system trusts is about 200 kB.
constexpr qint64 kMaxCaFileBytes = 4 * 1024 * 1024;

// What a value must look like: a check, and the words that tell the user.
struct ValueForm {
    // A std::function and not a plain function pointer, because the lambda in PatternForm captures
    // its pattern.
    std::function<bool(const QString&)> accepts;
    QString expected;
};

struct ConfigKey {
    const char* section;
    const char* key;
    QString& (*field)(ServiceConfig&);
    // Only a reference, so the form must outlive the table; the form functions below return
    // function-local statics.
    const ValueForm& form;
};

bool IsWebUrl(const QUrl& url) {
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

bool IsWebUrlText(const QString& value) {
    return !value.contains(u' ') && IsWebUrl(QUrl(value, QUrl::StrictMode));
}

// A server root: scheme, host, optional port, nothing after.
bool IsRootUrl(const QUrl& url) {
    return IsWebUrl(url) && (url.path().isEmpty() || url.path() == u"/") && !url.hasQuery() &&
           !url.hasFragment();
}

// Anchoring makes the pattern cover the whole value: with {5} a text of six letters fails, though
// five of them would match.
bool MatchesWhole(const QString& value, const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)))
        .match(value)
        .hasMatch();
}

// A path is allowed here, unlike in HostForm, and so are closing slashes, which LoadFile cuts off
// later.
const ValueForm& GameServerForm() {
    static const ValueForm form{
        [](const QString& v) { return v.contains(u"://") && IsWebUrlText(v); },
        QStringLiteral("an http:// or https:// URL with a host, e.g. http://95.163.84.21")};
    return form;
}

const ValueForm& HostForm() {
    static const ValueForm form{
        [](const QString& v) {
            // The check runs on HostBase's result, so a bare name is judged as an https URL and
            // closing slashes do not matter: "vk.com/" passes, "vk.com/app" fails on its path.
            return !v.isEmpty() && !v.contains(u' ') &&
                   IsRootUrl(QUrl(ServiceConfig::HostBase(v), QUrl::StrictMode));
        },
        QStringLiteral("a host name with an optional port, or an http:// or https:// URL of a "
                       "host with nothing after it, e.g. vk.com or http://127.0.0.1:8001")};
    return form;
}

const ValueForm& UrlForm() {
    static const ValueForm form{IsWebUrlText,
                                QStringLiteral("an http:// or https:// URL with a host")};
    return form;
}

const ValueForm& ServiceBaseForm() {
    static const ValueForm form{
        [](const QString& v) { return IsWebUrlText(v) && v.endsWith(u'/'); },
        QStringLiteral("an http:// or https:// URL with a host, ending in '/'")};
    return form;
}

const ValueForm& BrandForm() {
    static const ValueForm form{[](const QString& v) { return !v.isEmpty(); },
                                QStringLiteral("a text that is not empty")};
    return form;
}

const ValueForm& BotApiForm() {
    static const ValueForm form{
        [](const QString& v) {
            const QUrl url(v, QUrl::StrictMode);
            return !v.contains(u' ') && IsRootUrl(url) && ServiceConfig::IsSafeBotApiUrl(url);
        },
        QStringLiteral("an https:// URL of a host with nothing after it, e.g. "
                       "https://api.telegram.org (http:// only to 127.0.0.1, ::1 or localhost)")};
    return form;
}

// The lambda keeps only the pointer, so the pattern must live as long as the form; the callers
// pass string literals.
ValueForm PatternForm(const char* pattern, const char* expected) {
    return ValueForm{[pattern](const QString& v) { return MatchesWhole(v, pattern); },
                     QLatin1String(expected)};
}

const ValueForm& SocialSecret0Form() {
    static const ValueForm form = PatternForm("[A-Za-z]{10}", "10 Latin letters");
    return form;
}
const ValueForm& SocialSecret1Form() {
    static const ValueForm form = PatternForm("[0-9a-f]{32}", "32 lowercase hexadecimal digits");
    return form;
}
const ValueForm& GameSecretAForm() {
    static const ValueForm form = PatternForm("[A-Za-z0-9]{5}", "5 Latin letters or digits");
    return form;
}
const ValueForm& GameSecretBForm() {
    static const ValueForm form = PatternForm("[A-Za-z0-9]{6}", "6 Latin letters or digits");
    return form;
}

const ValueForm& CaFileForm() {
    static const ValueForm form{[](const QString& v) { return !v.isEmpty(); },
                                QStringLiteral("the path of a PEM file of certificates")};
    return form;
}

#define KAMORA_FIELD(member) [](ServiceConfig& c) -> QString& { return c.member; }

const std::vector<ConfigKey>& Keys() {
    static const std::vector<ConfigKey> keys = {
        {"Services", "Domen0", KAMORA_FIELD(Domen0), GameServerForm()},
        {"Services", "Domen1", KAMORA_FIELD(Domen1), GameServerForm()},
        {"Services", "VkHost", KAMORA_FIELD(VkHost), HostForm()},
        {"Services", "VkLoginHost", KAMORA_FIELD(VkLoginHost), HostForm()},
        {"Services", "MoiMirHost", KAMORA_FIELD(MoiMirHost), HostForm()},
        {"Services", "MoiMirAuthHost", KAMORA_FIELD(MoiMirAuthHost), HostForm()},
        {"Services", "VkApiUrl", KAMORA_FIELD(VkApiUrl), UrlForm()},
        {"Services", "MoiMirApiUrl", KAMORA_FIELD(MoiMirApiUrl), UrlForm()},
        {"Services", "ProbeUrl", KAMORA_FIELD(ProbeUrl), UrlForm()},
        {"Services", "ServiceBaseUrl", KAMORA_FIELD(ServiceBaseUrl), ServiceBaseForm()},
        {"Services", "Brand", KAMORA_FIELD(Brand), BrandForm()},
        {"Services", "BotApiUrl", KAMORA_FIELD(BotApiUrl), BotApiForm()},
        {"Services", "CaFile", KAMORA_FIELD(CaFile), CaFileForm()},
        {"Secrets", "SocialSecret0", KAMORA_FIELD(SocialSecret[0]), SocialSecret0Form()},
        {"Secrets", "SocialSecret1", KAMORA_FIELD(SocialSecret[1]), SocialSecret1Form()},
        {"Secrets", "GameSecretA", KAMORA_FIELD(GameSecretA), GameSecretAForm()},
        {"Secrets", "GameSecretB", KAMORA_FIELD(GameSecretB), GameSecretBForm()},
    };
    return keys;
}

#undef KAMORA_FIELD

bool IsKnownSection(const QString& section) {
    for (const ConfigKey& k : Keys()) {
        if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Case is ignored: "vkhost" under [services] finds VkHost. The result points into the static table
// and stays valid; null means no such key in that section.
const ConfigKey* FindKey(const QString& section, const QString& key) {
    for (const ConfigKey& k : Keys()) {
        if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) == 0 &&
            key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0) {
            return &k;
        }
    }
    return nullptr;
}

// Callers rely on this not returning: ApplyValue, for one, uses the looked-up key right after the
// null check.
[[noreturn]] void Fail(const QString& path, const QString& what) {
    throw ConfigError(
        (QStringLiteral("Configuration file ") + path + QStringLiteral(": ") + what).toStdString());
}

QString ReadUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(path, QStringLiteral("cannot be read (") + file.errorString() + u')');
    }
    // Stateless makes a sequence cut off at the end of the file an error; otherwise the decoder
    // would hold it back, waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(file.readAll());
    if (utf8.hasError()) {
        Fail(path, QStringLiteral("expected UTF-8 text"));
    }
    // A mark left in place would not be trimmed as a blank, and a first line "[Services]" would no
    // longer begin with '['.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return text;
}

// Applies one "key=value" line of `section`; the value is checked at once so
// the message can name the key.
void ApplyValue(ServiceConfig& config, const QString& path, int lineNo, const QString& section,
                const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (section.isEmpty()) {
        Fail(path,
             QStringLiteral("line %1: key %2 stands before any [section]").arg(lineNo).arg(key));
    }
    const ConfigKey* known = FindKey(section, key);
    if (known == nullptr) {
        Fail(path, QStringLiteral("line %1: unknown key %2 in section [%3]")
                       .arg(lineNo)
                       .arg(key, section));
    }
    if (!known->form.accepts(value)) {
        // Names the key as the table spells it and leaves the refused value out, so a mistyped
        // secret does not show up in the message.
        Fail(path, QStringLiteral("[%1] %2: expected %3")
                       .arg(QLatin1String(known->section), QLatin1String(known->key),
                            known->form.expected));
    }
    // A key given twice keeps its last value, though each one had to pass the check.
    known->field(config) = value;
}

// The authorities' file, found from the folder of the file that names it, must
// hold at least one certificate: a bot that trusts nothing it was told to
// trust would only fail later, at its first https request.
void ResolveCaFile(ServiceConfig& config, const QString& path) {
    if (config.CaFile.isEmpty()) {
        return;
    }
    config.CaFile = QFileInfo(path).absoluteDir().absoluteFilePath(config.CaFile);
    QFile file(config.CaFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(path, QStringLiteral("[Services] CaFile: %1 cannot be read (%2)")
                       .arg(config.CaFile, file.errorString()));
    }
    if (!file.read(kMaxCaFileBytes).contains("-----BEGIN CERTIFICATE-----")) {
        Fail(path, QStringLiteral("[Services] CaFile: expected PEM certificates in %1")
                       .arg(config.CaFile));
    }
}

}  // namespace

ServiceConfig ServiceConfig::Defaults() {
    ServiceConfig c;
    c.Domen0 = QStringLiteral("http://95.163.84.21");
    c.Domen1 = QStringLiteral("http://95.163.84.22");
    c.VkHost = QStringLiteral("vk.com");
    c.VkLoginHost = QStringLiteral("login.vk.com");
    c.MoiMirHost = QStringLiteral("my.mail.ru");
    c.MoiMirAuthHost = QStringLiteral("auth.mail.ru");
    c.VkApiUrl = QStringLiteral("https://api.vk.com/api.php");
    c.MoiMirApiUrl = QStringLiteral("https://www.appsmail.ru/platform/api");
    c.ProbeUrl = QStringLiteral("https://ya.ru/");
    c.ServiceBaseUrl = QStringLiteral("https://botmaster.example/");
    c.Brand = QStringLiteral("BotMaster");
    c.BotApiUrl = QStringLiteral("https://api.telegram.org");
    c.SocialSecret[0] = QStringLiteral("kQpLmZrTxW");
    c.SocialSecret[1] = QStringLiteral("3f6b1c9e0a4d7e2b8c5f1a6d9e3b7c40");
    c.GameSecretA = QStringLiteral("x7Kp2");
    c.GameSecretB = QStringLiteral("Qz4mN8");
    return c;
}

ServiceConfig ServiceConfig::LoadFile(const QString& path) {
    ServiceConfig config = Defaults();
    config.SourceFile = path;
    const QStringList lines = ReadUtf8(path).split(u'\n');
    QString section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i + 1);
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            if (!IsKnownSection(section)) {
                Fail(path, QStringLiteral("line %1: unknown section [%2]; expected [Services] or "
                                          "[Secrets]")
                               .arg(lineNo)
                               .arg(section));
            }
            continue;
        }
        if (!line.contains(u'=')) {
            Fail(path, QStringLiteral("line %1: expected a [section], a key=value line, a comment "
                                      "or a blank line")
                           .arg(lineNo));
        }
        ApplyValue(config, path, lineNo, section, line);
    }
    ResolveCaFile(config, path);
    // A game server base is joined with paths that begin with '/'.
    while (config.Domen0.endsWith(u'/'))
        config.Domen0.chop(1);
    while (config.Domen1.endsWith(u'/'))
        config.Domen1.chop(1);
    while (config.BotApiUrl.endsWith(u'/'))
        config.BotApiUrl.chop(1);
    return config;
}

namespace {

ServiceConfig FindAndLoad(const QStringList& arguments) {
    static const QString option = QStringLiteral("--config");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option) {
            if (i + 1 >= arguments.size()) {
                throw ConfigError("--config: expected the path of a configuration file");
            }
            return ServiceConfig::LoadFile(arguments[i + 1]);
        }
        if (arguments[i].startsWith(option + u'=')) {
            return ServiceConfig::LoadFile(arguments[i].mid(option.size() + 1));
        }
    }
    const QString local = QStringLiteral("kamora.ini");
    if (QFileInfo::exists(local)) {
        return ServiceConfig::LoadFile(local);
    }
    return ServiceConfig::Defaults();
}

}  // namespace

ServiceConfig ServiceConfig::FromArguments(const QStringList& arguments) {
    ServiceConfig config = FindAndLoad(arguments);
    if (LoopbackOnly()) {
        const QStringList outside = config.OutsideLoopback();
        if (!outside.isEmpty()) {
            const QString source = config.SourceFile.isEmpty()
                                       ? QStringLiteral("built in")
                                       : QStringLiteral("from ") + config.SourceFile;
            throw ConfigError((QLatin1String(kLoopbackOnlyVariable) +
                               QStringLiteral(" is set, but these services (%1) are not on this "
                                              "machine: %2")
                                   .arg(source, outside.join(QStringLiteral(", "))))
                                  .toStdString());
        }
    }
    return config;
}

bool ServiceConfig::LoopbackOnly() {
    const QByteArray value = qgetenv(kLoopbackOnlyVariable);
    return !value.isEmpty() && value != "0";
}

namespace {

// 127.0.0.0/8 written out in four decimal parts, as QUrl leaves an address.
bool IsIpv4Loopback(const QString& host) {
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4) {
        return false;
    }
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || part.size() > 3 || value < 0 || value > 255 || part.startsWith(u'+')) {
            return false;
        }
    }
    return parts.front() == u"127";
}

}  // namespace

bool ServiceConfig::IsLoopback(const QUrl& url) {
    // QUrl gives a host in its canonical form: lower case, IPv6 compressed.
    const QString host = url.host();
    static const QString mapped = QStringLiteral("::ffff:");
    return host == u"localhost" || host == u"::1" || IsIpv4Loopback(host) ||
           (host.startsWith(mapped) && IsIpv4Loopback(host.mid(mapped.size())));
}

bool ServiceConfig::StaysOnThisMachine(const QUrl& url) {
    return IsLoopback(url) || url.host().endsWith(QStringLiteral(".test"));
}

QStringList ServiceConfig::OutsideLoopback() const {
    const struct {
        const char* key;
        QString url;
    } services[] = {
        {"Domen0", Domen0},
        {"Domen1", Domen1},
        {"VkHost", HostBase(VkHost)},
        {"VkLoginHost", HostBase(VkLoginHost)},
        {"MoiMirHost", HostBase(MoiMirHost)},
        {"MoiMirAuthHost", HostBase(MoiMirAuthHost)},
        {"VkApiUrl", VkApiUrl},
        {"MoiMirApiUrl", MoiMirApiUrl},
        {"ProbeUrl", ProbeUrl},
        {"ServiceBaseUrl", ServiceBaseUrl},
    };
    QStringList outside;
    for (const auto& service : services) {
        if (!StaysOnThisMachine(QUrl(service.url))) {
            outside.append(QStringLiteral("%1 (%2)").arg(QLatin1String(service.key), service.url));
        }
    }
    return outside;
}

QString ServiceConfig::HostBase(const QString& hostValue) {
    QString base = hostValue.contains(u"://") ? hostValue : QStringLiteral("https://") + hostValue;
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    return base;
}

QString ServiceConfig::HostName(const QString& hostValue) {
    const QUrl url(HostBase(hostValue));
    const int port = url.port();
    return port < 0 ? url.host() : url.host() + u':' + QString::number(port);
}

bool ServiceConfig::IsSafeBotApiUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    if (url.scheme() == u"https") {
        return true;
    }
    const QString host = url.host().toLower();
    return url.scheme() == u"http" &&
           (host == u"127.0.0.1" || host == u"::1" || host == u"localhost");
}

NameValueList ServiceConfig::GameConfig() const {
    NameValueList config;
    config.Add(QStringLiteral("Domen0"), Domen0);
    config.Add(QStringLiteral("Domen1"), Domen1);
    // HostBase leaves no closing '/', so the path joins with a single slash whether the setting
    // was "vk.com" or "vk.com/".
    config.Add(QStringLiteral("GameWeb0"), HostBase(VkHost) + QStringLiteral("/app1979194"));
    config.Add(QStringLiteral("GameWeb1"), HostBase(MoiMirHost) + QStringLiteral("/apps/552078"));
    config.Add(QStringLiteral("GameName"), QStringLiteral("Kamora"));
    return config;
}

}  // namespace kamora
