#include "app/outage_watch.h"

namespace kamora {

bool OutageWatch::IsFailure(const QString& message) {
    return message == QStringLiteral("Сервер не доступен!") ||
           message == QStringLiteral("Нет доступа к интернету!") ||
           message == QStringLiteral("Игровой сервер не доступен!");
}

bool OutageWatch::Note(const QDateTime& when, const QString& message) {
    if (!IsFailure(message)) {
        since_ = {};
        last_ = {};
        reported_ = false;
        return false;
    }
    if (!since_.isValid() || last_.msecsTo(when) > kSameOutageMs) {
        since_ = when;
        reported_ = false;
    }
    last_ = when;
    if (reported_ || since_.msecsTo(when) < kReportAfterMs) {
        return false;
    }
    reported_ = true;
    return true;
}

}  // namespace kamora
