// The social REST request signature and the friends answer.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "common/delimited_text.h"
#include "common/name_value.h"
#include "game/game_api.h"
#include "net/single_line.h"
#include "social/sign_in.h"

namespace kamora {
namespace {

// Ids are integers, written without exponent or fraction; a number with a
// fraction is no id but is kept as written rather than silently truncated.
QString NumberText(const QJsonValue& value) {
    constexpr qint64 kNotInteger = std::numeric_limits<qint64>::min();
    const qint64 asInteger = value.toInteger(kNotInteger);
    if (asInteger != kNotInteger) {
        return QString::number(asInteger);
    }
    const double d = value.toDouble();
    if (std::isfinite(d) && std::trunc(d) == d) {
        return QString::number(d, 'f', 0);
    }
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Friend ids go into signed game requests as they are, unencoded: only ASCII
// digits can stand there without changing the request.
bool IsDigitId(const QString& id) {
    return !id.isEmpty() &&
           std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<QStringList> IdsOf(const QJsonArray& array, QStringList* skipped) {
    QStringList ids;
    ids.reserve(array.size());
    // Looked up in a set, not in the list: an answer can hold hundreds of
    // thousands of distinct bad ids.
    QSet<QString> skippedSeen;
    for (const QJsonValue& item : array) {
        QString id;
        if (item.isDouble()) {
            id = NumberText(item);
        } else if (item.isString()) {
            id = item.toString();
        } else {
            return std::nullopt;
        }
        if (IsDigitId(id)) {
            ids.append(id);
        } else if (skipped && !skippedSeen.contains(id)) {
            skippedSeen.insert(id);
            skipped->append(id);
        }
    }
    return ids;
}

// VKontakte: {"error":{"error_code":..,"error_msg":".."}}; Moi Mir names the
// text error_msg, at the top or inside "error", or gives "error" as a text.
QString ErrorTextOf(const QJsonObject& object) {
    const QJsonValue error = object.value(QLatin1String("error"));
    if (error.isObject()) {
        const QJsonValue message = error.toObject().value(QLatin1String("error_msg"));
        if (message.isString()) {
            return message.toString();
        }
    }
    if (error.isString()) {
        return error.toString();
    }
    const QJsonValue message = object.value(QLatin1String("error_msg"));
    return message.isString() ? message.toString() : QString();
}

}  // namespace

QString SignSocialRequest(const QString& request, const QString& viewerId,
                          const QString& socialSecret) {
    QStringList fields = CutDelimited(request, QLatin1Char('&'));
    SortLinesIgnoringCase(fields);
    const QString sig = Md5Hex(viewerId + fields.join(QString()) + socialSecret);
    fields.append(QStringLiteral("sig=") + sig);
    return fields.join(QLatin1Char('&'));
}

QString SkippedFriendIdLine(const QString& id) {
    constexpr qsizetype kShown = 40;
    QString shown;
    // Whole code points only, so that a cut never splits a surrogate pair.
    for (const char32_t c : id.toUcs4()) {
        if (shown.size() >= kShown) {
            shown += QChar(0x2026);
            break;
        }
        shown += QString::fromUcs4(&c, 1);
    }
    return QStringLiteral("Пропустили друга с недопустимым id \"") + SingleLine(shown) + u'"' +
           u'.';
}

bool IsSessionRefusedAnswer(const QString& answer) {
    constexpr int kSessionRefused = 102;
    const QJsonObject object = QJsonDocument::fromJson(answer.toUtf8()).object();
    const QJsonValue error = object.value(QLatin1String("error"));
    const QJsonValue code = error.isObject() ? error.toObject().value(QLatin1String("error_code"))
                                             : object.value(QLatin1String("error_code"));
    return code.toInt(-1) == kSessionRefused;
}

std::optional<QStringList> ParseFriendsAnswer(const QString& answer, QString* error,
                                              QStringList* skipped) {
    if (error) {
        error->clear();
    }
    if (skipped) {
        skipped->clear();
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    if (doc.isArray()) {
        return IdsOf(doc.array(), skipped);
    }
    const QJsonObject object = doc.object();
    const QJsonValue response = object.value(QLatin1String("response"));
    if (response.isArray()) {
        return IdsOf(response.toArray(), skipped);
    }
    if (error) {
        *error = ErrorTextOf(object);
    }
    return std::nullopt;
}

}  // namespace kamora
