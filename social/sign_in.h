#pragma once
// Signing in to VKontakte or Moi Mir, the launch parameters of the game's
// application page, and the friends who play.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "common/service_config.h"
#include "common/state_record.h"
#include "net/network.h"

namespace kamora {

// The three sign-in form bodies, each value form-encoded over its
// windows-1251 bytes, fields in the specified order.
QString VkLoginServiceForm(const QString& vkHostName, const QString& login,
                           const QString& password);
QString VkClassicForm(const QString& login, const QString& password);
// nullopt when the login has no at sign.
std::optional<QString> MoiMirForm(const QString& moiMirHomeUrl, const QString& login,
                                  const QString& password);

struct LaunchParams {
    QString ViewerId;
    QString AuthKey;
    QString SessionKey;
};

// Finds the launch parameters in the page text for `portal`; nullopt when
// viewer id or auth key is missing.
std::optional<LaunchParams> FindLaunchParams(const QString& pageText, int portal);
// "Не найден viewer_id или auth_key!\n Возможно Вы ввели не верный логин или пароль!"
QString LaunchParamsMissingMessage(int portal);

// Signs "name=value&..." for the social REST interface: sorted fields, then
// "sig=" + Md5Hex(ViewerId + sorted fields run together + SocialSecret[portal]).
QString SignSocialRequest(const QString& request, const QString& viewerId,
                          const QString& socialSecret);
// Ids from a friends answer: an array under "response" or a bare array, of
// numbers or strings; nullopt (with the network's error text in `error` when
// it has one) for anything else. Only ids made of the digits 0-9 are kept; every
// other id is listed once in `skipped`.
std::optional<QStringList> ParseFriendsAnswer(const QString& answer, QString* error = nullptr,
                                              QStringList* skipped = nullptr);
// The log line for a skipped friend id: the id on one line and cut short, as it
// comes from outside.
QString SkippedFriendIdLine(const QString& id);
// Whether a friends answer is Moi Mir refusing the session key (error 102:
// expired or invalid), which a new sign-in mends.
bool IsSessionRefusedAnswer(const QString& answer);

// How one load of the friends list went.
enum class FriendsLoad {
    Loaded,          // FriendIds holds the ids of the answer
    Failed,          // no list came back; FriendIds unchanged, one log line
    SessionRefused,  // Moi Mir refused the session key; FriendIds unchanged, not logged
};

class SocialSignIn {
  public:
    SocialSignIn(Network& network, const ServiceConfig& config, StateRecord& state);

    // Posts the network's sign-in form(s) and returns the application page.
    // Preconditions: login/password trimmed and non-empty; for Moi Mir the
    // login holds an at sign (without one nothing is sent and the empty text
    // comes back). Flips VkLoginVariant on every VKontakte sign-in. A request
    // the network refused for good (RequestRefused) ends the sign-in at once
    // with the empty text, and the next ParseLaunchParams reports why.
    QString SignInAndFetchAppPage(const QString& login, const QString& password);

    // ParseLaunchParams: on success fills ViewerId, AuthKey (and SessionKey for
    // Moi Mir) and returns true; on failure leaves the state and returns false
    // with the message box text in `message` (the refusal's own text when
    // the last sign-in was refused).
    bool ParseLaunchParams(const QString& pageText, QString* message);

    // LoadFriends: replaces FriendIds by the ids of the answer and marks the
    // list as loaded. An answer that is no list of ids (an error, or no
    // answer) is not a list of no friends: FriendIds keeps what it had.
    // `attempts` 0 asks until an answer comes, as the start does; a cycle
    // gives up after that many failed attempts rather than wait for the
    // network for hours.
    FriendsLoad LoadFriends(int attempts = 0);

    bool VkLoginVariant() const { return vkLoginVariant_; }

  private:
    // nullopt when `attempts` attempts went unanswered.
    std::optional<QString> PostFriendsRequest(const QString& url, const QString& body,
                                              int attempts);
    QString PostFormAndFetchAppPage(const QString& login, const QString& password);

    Network& network_;
    const ServiceConfig& config_;
    StateRecord& state_;
    bool vkLoginVariant_ = false;
    QString refusal_;  // why the last sign-in was refused; empty when it was not
};

}  // namespace kamora
