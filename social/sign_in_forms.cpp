// The sign-in form bodies. Values are encoded here, not by the client: the
// social client posts the body text as it stands (as windows-1251 bytes), so
// the body must already be plain ASCII.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "common/cp1251.h"
#include "social/sign_in.h"

namespace kamora {
namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// Compares against explicit ASCII ranges, so the result does not depend on the locale.
// Windows-1251 letters above 0x7F match no range, whether char is signed or not, and therefore get
// escaped.
bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

// application/x-www-form-urlencoded over the windows-1251 bytes: unreserved
// characters as they are, space as "+", every other byte as %XX.
QString FormEncodeCp1251(const QString& value) {
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = ToCp1251(value);
    QString out;
    // Three characters per byte is the worst case (%XX), so appending never outgrows the
    // reservation.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (IsUnreserved(c)) {
            out.append(QLatin1Char(c));
        } else if (c == ' ') {
            out.append(QLatin1Char('+'));
        } else {
            // Where char is signed, a byte such as 0xCF is negative and shifting it would index
            // before kHex. As unsigned it splits into 12 and 15, giving "%CF" for the Cyrillic
            // capital "П".
            const auto byte = static_cast<unsigned char>(c);
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(kHex[byte >> 4]));
            out.append(QLatin1Char(kHex[byte & 0x0F]));
        }
    }
    return out;
}

QString JoinFields(const Fields& fields) {
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(fields.size()));
    for (const auto& [name, value] : fields) {
        // Only the value is encoded, so names must already be plain ASCII without "&" or "=".
        // Those characters inside a password become %26 and %3D and cannot split the body. An
        // empty value still yields "name=".
        parts.append(name + QLatin1Char('=') + FormEncodeCp1251(value));
    }
    return parts.join(QLatin1Char('&'));
}

}  // namespace

QString VkLoginServiceForm(const QString& vkHostName, const QString& login,
                           const QString& password) {
    return JoinFields({
        {QStringLiteral("act"), QStringLiteral("login")},
        {QStringLiteral("q"), QStringLiteral("1")},
        {QStringLiteral("al_frame"), QStringLiteral("1")},
        {QStringLiteral("expire"), QString()},
        {QStringLiteral("captcha_sid"), QString()},
        {QStringLiteral("captcha_key"), QString()},
        {QStringLiteral("from_host"), vkHostName},
        {QStringLiteral("email"), login},
        {QStringLiteral("pass"), password},
    });
}

QString VkClassicForm(const QString& login, const QString& password) {
    return JoinFields({
        {QStringLiteral("expire"), QString()},
        {QStringLiteral("email"), login},
        {QStringLiteral("pass"), password},
        {QStringLiteral("vk"), QString()},
    });
}

std::optional<QString> MoiMirForm(const QString& moiMirHomeUrl, const QString& login,
                                  const QString& password) {
    const qsizetype at = login.indexOf(QLatin1Char('@'));
    if (at < 0) {
        return std::nullopt;
    }
    const QString user = login.left(at);
    const qsizetype nextAt = login.indexOf(QLatin1Char('@'), at + 1);
    const QString domain = nextAt < 0 ? login.mid(at + 1) : login.mid(at + 1, nextAt - at - 1);
    return JoinFields({
        {QStringLiteral("page"), moiMirHomeUrl},
        {QStringLiteral("Login"), user},
        {QStringLiteral("Domain"), domain},
        {QStringLiteral("Password"), password},
    });
}

}  // namespace kamora
