#include "app/accounts/proxy_fields.h"

#include "store/password_vault.h"
#include "store/proxy_settings.h"
#include "store/settings.h"

namespace kamora {

namespace {

QString TypeWord(ProxyFields::Type type) {
    switch (type) {
        case ProxyFields::Type::Http:
            return kProxyHttpWord;
        case ProxyFields::Type::Socks5:
            return kProxySocks5Word;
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
    const QString type = settings.ReadString(kProxySection, kProxyTypeKey, {}).trimmed();
    if (type.compare(kProxyHttpWord, Qt::CaseInsensitive) == 0) {
        fields.type = ProxyFields::Type::Http;
    } else if (type.compare(kProxySocks5Word, Qt::CaseInsensitive) == 0) {
        fields.type = ProxyFields::Type::Socks5;
    }
    fields.host = settings.ReadString(kProxySection, kProxyHostKey, {}).trimmed();
    fields.port = settings.ReadInteger(kProxySection, kProxyPortKey, 0);
    fields.user = settings.ReadString(kProxySection, kProxyUserKey, {});
    fields.hasSavedPassword = !settings.ReadString(kProxySection, kProxyPasswordKey, {}).isEmpty();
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
        stored = settings.ReadString(kProxySection, kProxyPasswordKey, {});
    }
    settings.WriteString(kProxySection, kProxyPasswordKey, stored);
    settings.WriteString(kProxySection, kProxyTypeKey, TypeWord(fields.type));
    settings.WriteString(kProxySection, kProxyHostKey, active ? fields.host.trimmed() : QString());
    settings.WriteString(kProxySection, kProxyPortKey,
                         active ? QString::number(fields.port) : QString());
    settings.WriteString(kProxySection, kProxyUserKey, active ? fields.user : QString());
}

}  // namespace kamora
