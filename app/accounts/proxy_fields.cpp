#include "app/accounts/proxy_fields.h"

#include "store/password_vault.h"
#include "store/settings.h"

namespace kamora {

namespace {

const QString kSection = QStringLiteral("Proxy");
const QString kType = QStringLiteral("Type");
const QString kHost = QStringLiteral("Host");
const QString kPort = QStringLiteral("Port");
const QString kUser = QStringLiteral("User");
const QString kPassword = QStringLiteral("Password");

QString TypeWord(ProxyFields::Type type) {
    switch (type) {
        case ProxyFields::Type::Http:
            return QStringLiteral("HTTP");
        case ProxyFields::Type::Socks5:
            return QStringLiteral("SOCKS5");
        case ProxyFields::Type::None:
            break;
    }
    return {};
}

}  // namespace

QString ProxyFieldsProblem(const ProxyFields& fields) {
    if (!fields.Active()) {
        return {};
    }
    const QString host = fields.host.trimmed();
    if (host.isEmpty()) {
        return QStringLiteral("Укажите адрес прокси.");
    }
    for (const QChar c : host) {
        if (c.unicode() <= 32 || QStringLiteral("/@?#\\").contains(c)) {
            return QStringLiteral("Адрес прокси — только имя или IP-адрес, без схемы и пути.");
        }
    }
    if (fields.port < 1 || fields.port > 65535) {
        return QStringLiteral("Порт прокси — число от 1 до 65535.");
    }
    if (fields.user.isEmpty() && !fields.password.isEmpty()) {
        return QStringLiteral("Пароль прокси задан без имени пользователя.");
    }
    return {};
}

ProxyFields ReadProxyFields(const Settings& settings) {
    ProxyFields fields;
    const QString type = settings.ReadString(kSection, kType, {}).trimmed();
    if (type.compare(QLatin1String("HTTP"), Qt::CaseInsensitive) == 0) {
        fields.type = ProxyFields::Type::Http;
    } else if (type.compare(QLatin1String("SOCKS5"), Qt::CaseInsensitive) == 0) {
        fields.type = ProxyFields::Type::Socks5;
    }
    fields.host = settings.ReadString(kSection, kHost, {}).trimmed();
    fields.port = settings.ReadInteger(kSection, kPort, 0);
    fields.user = settings.ReadString(kSection, kUser, {});
    fields.hasSavedPassword = !settings.ReadString(kSection, kPassword, {}).isEmpty();
    return fields;
}

void WriteProxyFields(Settings& settings, PasswordVault& vault, const ProxyFields& fields) {
    const bool active = fields.Active();
    const bool keepsUser = active && !fields.user.isEmpty();
    // Protected before anything is written: a vault that fails changes nothing.
    QString stored;
    if (keepsUser && !fields.password.isEmpty()) {
        stored = vault.Protect(fields.password);
    } else if (keepsUser) {
        stored = settings.ReadString(kSection, kPassword, {});
    }
    settings.WriteString(kSection, kPassword, stored);
    settings.WriteString(kSection, kType, TypeWord(fields.type));
    settings.WriteString(kSection, kHost, active ? fields.host.trimmed() : QString());
    settings.WriteString(kSection, kPort, active ? QString::number(fields.port) : QString());
    settings.WriteString(kSection, kUser, active ? fields.user : QString());
}

}  // namespace kamora
