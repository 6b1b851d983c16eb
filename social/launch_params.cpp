// The launch parameters in the game's application page: VKontakte hands them
// over as members of a script object literal, Moi Mir as a URL query.

#include <QString>
#include <QStringList>
#include <optional>

#include "common/delimited_text.h"
#include "common/name_value.h"
#include "social/sign_in.h"

namespace kamora {
namespace {

struct ParamNames {
    QString viewerId;
    QString authKey;
};

// Any portal but VKontakte reads the Moi Mir way.
bool IsVk(int portal) {
    return portal == 0;
}

ParamNames NamesFor(int portal) {
    if (IsVk(portal)) {
        return {QStringLiteral("viewer_id"), QStringLiteral("auth_key")};
    }
    return {QStringLiteral("vid"), QStringLiteral("authentication_key")};
}

QStringList PageTokens(const QString& pageText, int portal) {
    if (!IsVk(portal)) {
        return CutDelimited(pageText, QLatin1Char('&'));
    }
    // "name":value and "name":"value" both become name=value.
    QString prepared = pageText;
    prepared.replace(QLatin1Char(':'), QLatin1Char('='));
    prepared.remove(QLatin1Char('"'));
    return CutDelimited(prepared, QLatin1Char(','));
}

}  // namespace

std::optional<LaunchParams> FindLaunchParams(const QString& pageText, int portal) {
    // The first token with an "=" whose name matches ignoring case wins; the
    // value is the whole rest after that first "=".
    const NameValueList tokens(PageTokens(pageText, portal));
    const ParamNames names = NamesFor(portal);
    LaunchParams params;
    params.ViewerId = tokens.Value(names.viewerId);
    params.AuthKey = tokens.Value(names.authKey);
    if (params.ViewerId.isEmpty() || params.AuthKey.isEmpty()) {
        return std::nullopt;
    }
    if (!IsVk(portal)) {
        params.SessionKey = tokens.Value(QStringLiteral("session_key"));
    }
    return params;
}

QString LaunchParamsMissingMessage(int portal) {
    const ParamNames names = NamesFor(portal);
    return QStringLiteral("Не найден ") + names.viewerId + QStringLiteral(" или ") + names.authKey +
           QStringLiteral("!\n Возможно Вы ввели не верный логин или пароль!");
}

}  // namespace kamora
