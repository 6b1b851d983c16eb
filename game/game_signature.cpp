/*
 * Turns a method text into the sorted, signed lines of a game call and then into its form body.
 * Sorting comes first, because the signature depends on line order. The signature covers the
 * values as they stand; percent-encoding happens only in the body.
 */
#include "game/game_signature.h"

#include <QUrl>
#include <algorithm>

#include "common/delimited_text.h"
#include "common/name_value.h"
#include "game/md5.h"

namespace kamora {

namespace {

constexpr QChar kSeparator = QLatin1Char('&');

}  // namespace

// The identity lines join before the sort: "method=a&uid=5" with viewer 7 and key k gives key=k,
// method=a, uid=5, user=7.
QStringList SortedGameLines(const QString& methodText, const GameIdentity& identity) {
    QStringList lines = CutDelimited(methodText, kSeparator);
    lines.append(QStringLiteral("user=") + identity.viewerId);
    lines.append(QStringLiteral("key=") + identity.authKey);
    SortLinesIgnoringCase(lines);
    return lines;
}

QString GameSignatureBase(const QStringList& sortedLines, const GameIdentity& identity,
                          const GameSecrets& secrets) {
    QString base = identity.viewerId;
    for (const QString& line : sortedLines) {
        // No separator goes between the items, so their order and quoting alone shape the base.
        base += QuoteDelimitedItem(line, kSeparator);
    }
    return base + secrets.gameSecretA + secrets.socialSecret + secrets.gameSecretB;
}

QStringList SignGameLines(const QStringList& sortedLines, const GameIdentity& identity,
                          const GameSecrets& secrets) {
    QStringList signedLines = sortedLines;
    // Hashed from the lines without "sig=", which goes last, outside the sorted order.
    signedLines.append(QStringLiteral("sig=") +
                       Md5Hex(GameSignatureBase(sortedLines, identity, secrets)));
    return signedLines;
}

QString GameMethodOf(const QStringList& lines) {
    return NameValueList(lines).Value(QStringLiteral("method"));
}

QByteArray GameFormBody(const QStringList& lines) {
    QByteArrayList fields;
    fields.reserve(lines.size());
    for (const QString& line : lines) {
        // Only the first '=' splits, so "a=b=c" becomes "a=b%3Dc"; an '&' inside a value becomes
        // %26 and cannot pass for a separator.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            fields.append(line.toUtf8());  // all name, no value to encode
            continue;
        }
        fields.append(line.left(eq).toUtf8() + '=' + QUrl::toPercentEncoding(line.mid(eq + 1)));
    }
    return fields.join('&');
}

}  // namespace kamora
