#include "store/proxy_settings.h"

namespace kamora {

namespace {

// A value quoted back to the player: one short line.
QString Quoted(const QString& value) {
    constexpr qsizetype kLongest = 60;
    const QString line = value.simplified();
    return line.size() > kLongest ? line.left(kLongest) + QStringLiteral("…") : line;
}

QString Problem(const QString& what) {
    return QStringLiteral("Прокси в options.ini: ") + what +
           QStringLiteral(" Бот не выходит в сеть, пока это не исправлено.");
}

std::optional<AccountProxy::Type> TypeOf(const QString& text) {
    if (text.isEmpty() || text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        return AccountProxy::Type::None;
    }
    if (text.compare(kProxyHttpWord, Qt::CaseInsensitive) == 0) {
        return AccountProxy::Type::Http;
    }
    if (text.compare(kProxySocks5Word, Qt::CaseInsensitive) == 0) {
        return AccountProxy::Type::Socks5;
    }
    return std::nullopt;
}

// A host name or an address, with or without the brackets of an IPv6 one;
// nothing that would make it a URL.
bool HostLooksSound(const QString& host) {
    for (const QChar c : host) {
        if (c.unicode() <= 32 || QStringLiteral("/@?#\\").contains(c)) {
            return false;
        }
    }
    return !host.isEmpty();
}

QString Unbracketed(const QString& host) {
    return host.startsWith(u'[') && host.endsWith(u']') ? host.mid(1, host.size() - 2) : host;
}

ProxyReading Failed(const QString& what) {
    ProxyReading reading;
    reading.problem = Problem(what);
    return reading;
}

}  // namespace

ProxyReading ReadAccountProxy(const Settings& settings, PasswordVault& vault) {
    const QString typeText = settings.ReadString(kProxySection, kProxyTypeKey, {}).trimmed();
    const QString host =
        Unbracketed(settings.ReadString(kProxySection, kProxyHostKey, {}).trimmed());
    const std::optional<AccountProxy::Type> type = TypeOf(typeText);
    if (!type) {
        return Failed(
            QStringLiteral("тип «%1» неизвестен, нужен HTTP или SOCKS5.").arg(Quoted(typeText)));
    }
    if (*type == AccountProxy::Type::None) {
        if (!host.isEmpty()) {
            return Failed(QStringLiteral("задан адрес (Host), но не тип (Type): HTTP или SOCKS5."));
        }
        return {};
    }
    if (host.isEmpty()) {
        return Failed(QStringLiteral("не задан адрес прокси (Host)."));
    }
    if (!HostLooksSound(host)) {
        return Failed(QStringLiteral("адрес «%1» неверен.").arg(Quoted(host)));
    }
    const QString portText = settings.ReadString(kProxySection, kProxyPortKey, {}).trimmed();
    bool portOk = false;
    const uint port = portText.toUInt(&portOk, 10);
    if (!portOk || port == 0 || port > 65535) {
        return Failed(
            QStringLiteral("порт «%1» неверен, нужен номер от 1 до 65535.").arg(Quoted(portText)));
    }
    const QString user = settings.ReadString(kProxySection, kProxyUserKey, {});
    const QString stored = settings.ReadString(kProxySection, kProxyPasswordKey, {});
    if (user.isEmpty() && !stored.isEmpty()) {
        return Failed(QStringLiteral("пароль задан без имени пользователя (User)."));
    }
    const QString password = vault.Unprotect(stored);
    if (!stored.isEmpty() && password.isEmpty()) {
        return Failed(
            QStringLiteral("сохранённый пароль прокси не удаётся расшифровать (он сохранён "
                           "другим пользователем или на другом компьютере): задайте его заново."));
    }

    ProxyReading reading;
    reading.proxy.type = *type;
    reading.proxy.host = host;
    reading.proxy.port = static_cast<quint16>(port);
    reading.proxy.user = user;
    reading.proxy.password = password;
    reading.passwordInClear = !stored.isEmpty() && !PasswordVault::LooksProtected(stored);
    return reading;
}

void WriteAccountProxy(Settings& settings, PasswordVault& vault, const AccountProxy& proxy) {
    const bool active = proxy.Active();
    const QString storedPassword =
        active && !proxy.password.isEmpty() ? vault.Protect(proxy.password) : QString();
    QString type;
    if (proxy.type == AccountProxy::Type::Http) {
        type = kProxyHttpWord;
    } else if (proxy.type == AccountProxy::Type::Socks5) {
        type = kProxySocks5Word;
    }
    // First, so that a clear password written by hand is gone before anything else.
    settings.WriteString(kProxySection, kProxyPasswordKey, storedPassword);
    settings.WriteString(kProxySection, kProxyTypeKey, type);
    settings.WriteString(kProxySection, kProxyHostKey, active ? proxy.host : QString());
    settings.WriteString(kProxySection, kProxyPortKey,
                         active ? QString::number(proxy.port) : QString());
    settings.WriteString(kProxySection, kProxyUserKey, active ? proxy.user : QString());
}

}  // namespace kamora
