#include "app/accounts/proxy_fields.h"

#include "store/password_vault.h"
#include "store/proxy_settings.h"
#include "store/settings.h"

namespace kamora {

QString ProxyFieldsProblem(const ProxyFields& fields) {
    if (!fields.Active()) {
        return {};
    }
    const std::optional<ProxySettingFault> fault = CheckProxyFields(
        fields.host.trimmed(), fields.port, fields.user, !fields.password.isEmpty());
    if (!fault) {
        return {};
    }
    switch (*fault) {
        case ProxySettingFault::NoHost:
            return QStringLiteral("Укажите адрес прокси.");
        case ProxySettingFault::UnsoundHost:
            return QStringLiteral("Адрес прокси — только имя или IP-адрес, без схемы и пути.");
        case ProxySettingFault::PortOutOfRange:
            return QStringLiteral("Порт прокси — число от 1 до 65535.");
        case ProxySettingFault::PasswordWithoutUser:
            return QStringLiteral("Пароль прокси задан без имени пользователя.");
    }
    return {};
}

ProxyFields ReadProxyFields(const Settings& settings) {
    ProxyFields fields;
    // A word that names no type shows as none: the player picks one again.
    fields.type = ProxyTypeOfWord(settings.ReadString(kProxySection, kProxyTypeKey, {}).trimmed())
                      .value_or(ProxyFields::Type::None);
    fields.host = settings.ReadString(kProxySection, kProxyHostKey, {}).trimmed();
    fields.port = settings.ReadInteger(kProxySection, kProxyPortKey, 0);
    fields.user = settings.ReadString(kProxySection, kProxyUserKey, {});
    fields.hasSavedPassword = !settings.ReadString(kProxySection, kProxyPasswordKey, {}).isEmpty();
    return fields;
}

void WriteProxyFields(Settings& settings, PasswordVault& vault, const ProxyFields& fields) {
    AccountProxy proxy;
    proxy.type = fields.type;
    proxy.host = fields.host.trimmed();
    proxy.port = static_cast<quint16>(fields.port);
    proxy.user = fields.user;
    proxy.password = fields.password;
    WriteAccountProxy(settings, vault, proxy, EmptyProxyPassword::KeepSaved);
}

}  // namespace kamora
