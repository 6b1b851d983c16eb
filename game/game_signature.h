#pragma once
// The signed parameter set of one game call: the lines, their order, the
// signature base and the form body.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kamora {

struct GameIdentity {
    QString viewerId;
    QString authKey;
};

struct GameSecrets {
    QString gameSecretA;
    QString socialSecret;  // the one of the player's portal
    QString gameSecretB;
};

// The method text cut at '&' (delimited-text rule), "user=" and "key=" lines
// appended, all sorted by whole line ignoring case.
QStringList SortedGameLines(const QString& methodText, const GameIdentity& identity);

// ViewerId, the sorted lines run together (each quoted as a delimited item),
// then the three secrets.
QString GameSignatureBase(const QStringList& sortedLines, const GameIdentity& identity,
                          const GameSecrets& secrets);

// The sorted lines followed by "sig=" + MD5 of their signature base.
QStringList SignGameLines(const QStringList& sortedLines, const GameIdentity& identity,
                          const GameSecrets& secrets);

// Bare value of the first line named "method" (any case); empty when none.
QString GameMethodOf(const QStringList& lines);

// The lines joined by '&' with every value percent-encoded, names as they are.
QByteArray GameFormBody(const QStringList& lines);

}  // namespace kamora
