// The sign-in, the launch parameters and the friends list against the state
// record. Nothing here writes a password, key or cookie to the log.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "common/cp1251.h"
#include "common/service_config.h"
#include "net/single_line.h"
#include "social/sign_in.h"
#include "store/activity_log.h"

namespace kamora {
namespace {

bool IsVk(int portal) {
    return portal == 0;
}

QString GameWebKey(int portal) {
    return QStringLiteral("GameWeb") + QString::number(portal);
}

QString FriendsRequest(const StateRecord& state) {
    if (IsVk(state.Portal)) {
        return QStringLiteral("format=JSON&api_id=1979194&method=getAppFriends&v=2.0");
    }
    return QStringLiteral("format=JSON&api_id=552078&method=friends.getAppUsers&session_key=") +
           state.SessionKey;
}

}  // namespace

SocialSignIn::SocialSignIn(Network& network, const ServiceConfig& config, StateRecord& state)
    : network_(network), config_(config), state_(state) {}

QString SocialSignIn::SignInAndFetchAppPage(const QString& login, const QString& password) {
    refusal_.clear();
    try {
        return PostFormAndFetchAppPage(login, password);
    } catch (const RequestRefused& refused) {
        // The sign-in ends here; ParseLaunchParams tells the user why.
        refusal_ = refused.Message();
        return {};
    }
}

QString SocialSignIn::PostFormAndFetchAppPage(const QString& login, const QString& password) {
    const int portal = state_.Portal;
    if (IsVk(portal)) {
        // The two forms alternate from one VKontakte sign-in to the next,
        // whatever the outcome, so a retry after a failure tries the other.
        const bool classicForm = vkLoginVariant_;
        vkLoginVariant_ = !vkLoginVariant_;
        if (!classicForm) {
            network_.HttpGet(ServiceConfig::HostBase(config_.VkHost));
            network_.HttpPost(
                ServiceConfig::HostBase(config_.VkLoginHost) + QStringLiteral("/?act=login"),
                VkLoginServiceForm(ServiceConfig::HostName(config_.VkHost), login, password));
        } else {
            network_.HttpPost(
                ServiceConfig::HostBase(config_.VkHost) + QStringLiteral("/login.php"),
                VkClassicForm(login, password));
        }
    } else {
        const std::optional<QString> form = MoiMirForm(
            ServiceConfig::HostBase(config_.MoiMirHost) + QLatin1Char('/'), login, password);
        // Without a domain there is nothing to send; the empty page then fails
        // the launch parameters like any other unsuccessful sign-in.
        if (!form) {
            return {};
        }
        network_.HttpPost(
            ServiceConfig::HostBase(config_.MoiMirAuthHost) + QStringLiteral("/cgi-bin/auth"),
            *form);
    }
    return network_.HttpGet(state_.GameConfig.Value(GameWebKey(portal)));
}

bool SocialSignIn::ParseLaunchParams(const QString& pageText, QString* message) {
    if (!refusal_.isEmpty()) {
        if (message) {
            *message = refusal_;
        }
        return false;
    }
    const std::optional<LaunchParams> params = FindLaunchParams(pageText, state_.Portal);
    if (!params) {
        if (message) {
            *message = network_.InternetAvailable() ? LaunchParamsMissingMessage(state_.Portal)
                                                    : QStringLiteral("Нет доступа к интернету!");
        }
        return false;
    }
    state_.ViewerId = params->ViewerId;
    state_.AuthKey = params->AuthKey;
    if (!IsVk(state_.Portal)) {
        state_.SessionKey = params->SessionKey;
    }
    if (message) {
        message->clear();
    }
    return true;
}

std::optional<QString> SocialSignIn::PostFriendsRequest(const QString& url, const QString& body,
                                                        int attempts) {
    if (attempts <= 0) {
        return network_.HttpPost(url, body);
    }
    const QUrl target(url);
    const QByteArray bytes = ToCp1251(body);
    for (int attempt = 1;; ++attempt) {
        network_.IdHTTP2().Disconnect();
        const HttpResult result = network_.IdHTTP2().Post(target, bytes);
        if (result.ok) {
            return result.text;
        }
        if (result.insecureRedirect || result.outsideLoopback) {
            // Asking again cannot mend it; the resilient request says why in
            // the log and refuses, as at start.
            return network_.HttpPost(url, body);
        }
        network_.ReportFailure(QStringLiteral("Сервер не доступен!"), result);
        if (attempt >= attempts) {
            return std::nullopt;
        }
        network_.PumpWait(1000);
    }
}

FriendsLoad SocialSignIn::LoadFriends(int attempts) {
    const int portal = state_.Portal;
    const QString body = SignSocialRequest(FriendsRequest(state_), state_.ViewerId,
                                           config_.SocialSecret[IsVk(portal) ? 0 : 1]);
    std::optional<QString> answer;
    try {
        answer = PostFriendsRequest(IsVk(portal) ? config_.VkApiUrl : config_.MoiMirApiUrl, body,
                                    attempts);
    } catch (const RequestRefused&) {
        // Already logged; counts as a list that could not be loaded.
        answer = QString();
    }
    QString error;
    QStringList skipped;
    std::optional<QStringList> ids =
        answer ? ParseFriendsAnswer(*answer, &error, &skipped) : std::nullopt;
    for (const QString& id : skipped) {
        network_.Log().WriteLogIgnoringFailure(SkippedFriendIdLine(id));
    }
    if (ids) {
        state_.FriendIds = std::move(*ids);
        state_.FriendsLoaded = true;
        return FriendsLoad::Loaded;
    }
    if (!IsVk(portal) && answer && IsSessionRefusedAnswer(*answer)) {
        return FriendsLoad::SessionRefused;
    }
    // An unreadable answer must not turn into "friends" that the presents,
    // votes and duels would then address, nor into "no friends" that they
    // would count as the day's work done. An unwritable log file must not end
    // the start sequence.
    network_.Log().WriteLogIgnoringFailure(
        error.isEmpty()
            ? QStringLiteral("Не удалось получить список друзей.")
            : QStringLiteral("Не удалось получить список друзей: ") + SingleLine(error));
    return FriendsLoad::Failed;
}

}  // namespace kamora
