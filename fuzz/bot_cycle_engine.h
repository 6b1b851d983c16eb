#pragma once
// The whole bot against servers that answer from memory: the real Bot with the
// headless front end on virtual time runs its start sequence and a few cycles
// while every answer (game server, social REST interface, publisher, probe)
// comes from an AnswerSource. Each request is checked against the protocol as
// it is sent; the files and the numbers shown are checked after the run.
// Used by the fuzz target bot_cycle and by the seed writer.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <functional>

namespace kamora::fuzz {

enum class Service { Game, Social, Publisher, Probe, Unknown };

struct OutgoingRequest {
    Service service = Service::Unknown;
    QNetworkAccessManager::Operation operation = QNetworkAccessManager::GetOperation;
    QUrl url;
    QByteArray body;
    QString method;  // the game's method or the REST method; the file for the publisher
};

struct Answer {
    enum class Kind { Body, Status, Cut, TimeOut };
    Kind kind = Kind::Body;
    int status = 200;
    QByteArray body;
};

class AnswerSource {
  public:
    virtual ~AnswerSource() = default;
    virtual Answer Next(const OutgoingRequest& request) = 0;
};

// The fixed identity and the secrets the run signs with.
inline constexpr char kViewerId[] = "100200";
inline constexpr char kAuthKey[] = "a1b2c3d4e5f6";
inline constexpr char kVersion[] = "1.1.3";
// Cycles after the start's own first one.
inline constexpr int kExtraCycles = 1;

// One run in the scratch folder `folder` (emptied first). A broken property
// aborts the process with "property broken: ...".
void RunBotCycles(AnswerSource& source, const QString& folder);

}  // namespace kamora::fuzz
