#pragma once
// Signed calls of the game server's HTTP interface.

#include <QString>
#include <QStringList>

#include "common/service_config.h"
#include "common/state_record.h"
#include "game/md5.h"
#include "net/network.h"

namespace kamora {

class GameApi {
  public:
    GameApi(Network& network, const ServiceConfig& config, const StateRecord& state);

    // Posts the signed method text to game server "Domen" + Portal; the answer
    // body, or "-1" when three attempts failed. Two calls never use the game
    // client at once: a call that would start while another's request is in
    // flight waits for it.
    QString CallGame(const QString& methodText, int attempt = 0);

    // The signed form lines for one attempt (sorted lines, then "sig=...").
    QStringList SignedLines(const QString& methodText) const;
    QString SignatureBase(const QString& methodText) const;
    // Where an attempt for these signed lines posts to.
    QString GameUrl(const QStringList& lines) const;

    // Calls made so far, and how many of them came back with the game's
    // answer (IsGameAnswer): whether the game was reached over a stretch of
    // calls is the difference of two readings.
    qint64 Calls() const { return calls_; }
    qint64 GameAnswers() const { return gameAnswers_; }

  private:
    Network& network_;
    const ServiceConfig& config_;
    const StateRecord& state_;
    qint64 calls_ = 0;
    qint64 gameAnswers_ = 0;
};

}  // namespace kamora
