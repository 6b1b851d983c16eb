#include "game/game_api.h"

#include "game/game_answer.h"
#include "game/game_signature.h"

namespace kamora {

namespace {

constexpr int kPauseBeforeAttemptMs = 1000;
constexpr int kPauseBetweenAttemptsMs = 10000;
constexpr int kLastAttempt = 2;  // attempts are counted from 0
const QString kGameServerDown = QStringLiteral("Игровой сервер не доступен!");

GameIdentity IdentityOf(const StateRecord& state) {
    return {state.ViewerId, state.AuthKey};
}

GameSecrets SecretsFor(const ServiceConfig& config, qint32 portal) {
    // Only portals 0 and 1 exist; anything else must not index past the pair.
    const int index = portal == 1 ? 1 : 0;
    return {config.GameSecretA, config.SocialSecret[index], config.GameSecretB};
}

}  // namespace

GameApi::GameApi(Network& network, const ServiceConfig& config, const StateRecord& state)
    : network_(network), config_(config), state_(state) {}

QStringList GameApi::SignedLines(const QString& methodText) const {
    const GameIdentity identity = IdentityOf(state_);
    return SignGameLines(SortedGameLines(methodText, identity), identity,
                         SecretsFor(config_, state_.Portal));
}

// Takes the same inputs as SignedLines, so while the state is unchanged this is the text its
// signature hashes.
QString GameApi::SignatureBase(const QString& methodText) const {
    const GameIdentity identity = IdentityOf(state_);
    return GameSignatureBase(SortedGameLines(methodText, identity), identity,
                             SecretsFor(config_, state_.Portal));
}

// The method's bare value becomes the query: Portal 1 with "method=abc" gives the Domen1 value
// followed by "/kamora/universal.php?abc".
QString GameApi::GameUrl(const QStringList& lines) const {
    return state_.GameConfig.Value(QStringLiteral("Domen") + QString::number(state_.Portal)) +
           QStringLiteral("/kamora/universal.php?") + GameMethodOf(lines);
}

QString GameApi::CallGame(const QString& methodText, int attempt) {
    ++calls_;
    for (;; ++attempt) {
        network_.PumpWait(kPauseBeforeAttemptMs);
        // Rebuilt on every attempt: a retry signs with the identity and
        // portal of that moment.
        const QStringList lines = SignedLines(methodText);
        const HttpResult result =
            network_.IdHTTP1().Post(QUrl(GameUrl(lines)), GameFormBody(lines));
        if (result.ok) {
            if (IsGameAnswer(result.text)) {
                ++gameAnswers_;
            }
            return result.text;
        }
        network_.ReportFailure(kGameServerDown, result, FailedService::Game);
        if (attempt >= kLastAttempt) {
            return QString::number(-1);
        }
        network_.PumpWait(kPauseBetweenAttemptsMs);
    }
}

}  // namespace kamora
