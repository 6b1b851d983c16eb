#include "store/whole_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace kamora {

QString FileErrorReason(const QFileDevice& file) {
    if (file.error() == QFileDevice::ResourceError) {
        return QStringLiteral("нет места на диске");
    }
    const QString text = file.errorString();
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка") : text;
}

std::optional<QString> ReplaceWholeFile(const QString& path, const QByteArray& bytes,
                                        bool inPlaceWhereNoFileCanBeMade) {
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    file.setDirectWriteFallback(inPlaceWhereNoFileCanBeMade);
    // Unbuffered: a buffered write meets a full disk only in commit(), which
    // then still puts the short temporary file in the old one's place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return FileErrorReason(file);
    }
    if (!existed) {
        file.setPermissions(kOwnerOnly);
    }
    qint64 written = 0;
    while (written < bytes.size()) {
        // A full disk first shortens a write; the next one says why.
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = FileErrorReason(file);
            file.cancelWriting();
            return reason;
        }
        written += n;
    }
    if (!file.commit()) {
        return FileErrorReason(file);
    }
    return std::nullopt;
}

}  // namespace kamora
