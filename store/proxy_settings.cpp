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

QString ProblemText(ProxySettingFault fault, const QString& host, const QString& portText) {
    switch (fault) {
        case ProxySettingFault::NoHost:
            return QStringLiteral("не задан адрес прокси (Host).");
        case ProxySettingFault::UnsoundHost:
            return QStringLiteral("адрес «%1» неверен.").arg(Quoted(host));
        case ProxySettingFault::PortOutOfRange:
            return QStringLiteral("порт «%1» неверен, нужен номер от 1 до 65535.")
                .arg(Quoted(portText));
        case ProxySettingFault::PasswordWithoutUser:
            return QStringLiteral("пароль задан без имени пользователя (User).");
    }
    return {};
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

QString ProxyTypeWord(AccountProxy::Type type) {
    switch (type) {
        case AccountProxy::Type::Http:
            return kProxyHttpWord;
        case AccountProxy::Type::Socks5:
            return kProxySocks5Word;
        case AccountProxy::Type::None:
            break;
    }
    return {};
}

std::optional<AccountProxy::Type> ProxyTypeOfWord(const QString& word) {
    if (word.isEmpty() || word.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        return AccountProxy::Type::None;
    }
    if (word.compare(kProxyHttpWord, Qt::CaseInsensitive) == 0) {
        return AccountProxy::Type::Http;
    }
    if (word.compare(kProxySocks5Word, Qt::CaseInsensitive) == 0) {
        return AccountProxy::Type::Socks5;
    }
    return std::nullopt;
}

std::optional<ProxySettingFault> CheckProxyFields(const QString& host, qint64 port,
                                                  const QString& user, bool hasPassword) {
    if (host.isEmpty()) {
        return ProxySettingFault::NoHost;
    }
    if (!HostLooksSound(host)) {
        return ProxySettingFault::UnsoundHost;
    }
    if (port < 1 || port > 65535) {
        return ProxySettingFault::PortOutOfRange;
    }
    if (user.isEmpty() && hasPassword) {
        return ProxySettingFault::PasswordWithoutUser;
    }
    return std::nullopt;
}

ProxyReading ReadAccountProxy(const Settings& settings, PasswordVault& vault) {
    const QString typeText = settings.ReadString(kProxySection, kProxyTypeKey, {}).trimmed();
    const QString host =
        Unbracketed(settings.ReadString(kProxySection, kProxyHostKey, {}).trimmed());
    const std::optional<AccountProxy::Type> type = ProxyTypeOfWord(typeText);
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
    const QString portText = settings.ReadString(kProxySection, kProxyPortKey, {}).trimmed();
    bool portOk = false;
    const uint port = portText.toUInt(&portOk, 10);
    const QString user = settings.ReadString(kProxySection, kProxyUserKey, {});
    const QString stored = settings.ReadString(kProxySection, kProxyPasswordKey, {});
    if (const std::optional<ProxySettingFault> fault =
            CheckProxyFields(host, portOk ? port : 0, user, !stored.isEmpty())) {
        return Failed(ProblemText(*fault, host, portText));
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

void WriteAccountProxy(Settings& settings, PasswordVault& vault, const AccountProxy& proxy,
                       EmptyProxyPassword empty) {
    const bool active = proxy.Active();
    const bool keepsPassword = active && !proxy.user.isEmpty();
    QString storedPassword;
    if (keepsPassword && !proxy.password.isEmpty()) {
        storedPassword = vault.Protect(proxy.password);
    } else if (keepsPassword && empty == EmptyProxyPassword::KeepSaved) {
        storedPassword = settings.ReadString(kProxySection, kProxyPasswordKey, {});
    }
    // First, so that a clear password written by hand is gone before anything else.
    settings.WriteString(kProxySection, kProxyPasswordKey, storedPassword);
    settings.WriteString(kProxySection, kProxyTypeKey, ProxyTypeWord(proxy.type));
    settings.WriteString(kProxySection, kProxyHostKey, active ? proxy.host : QString());
    settings.WriteString(kProxySection, kProxyPortKey,
                         active ? QString::number(proxy.port) : QString());
    settings.WriteString(kProxySection, kProxyUserKey, active ? proxy.user : QString());
}

}  // namespace kamora
