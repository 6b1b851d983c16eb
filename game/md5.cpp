#include "game/md5.h"

#include <QCryptographicHash>

namespace kamora {

QString Md5Hex(const QString& text) {
    // Every signed text is ASCII; Latin-1 keeps "one character, one byte" for
    // anything else too.
    const QByteArray digest = QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex());
}

}  // namespace kamora
