#include "common/day_time.h"

#include <QRegularExpression>
#include <cmath>

namespace kamora {

namespace {

const QDate& Epoch() {
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

}  // namespace

DayTime ToDayTime(const QDate& date) {
    return static_cast<double>(Epoch().daysTo(date));
}

DayTime ToDayTime(const QDateTime& local) {
    const QDateTime inLocal = local.toLocalTime();
    const DayTime day = ToDayTime(inLocal.date());
    const double fraction = inLocal.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the whole part is negative and the fraction's size is
    // still the time of day (as FromDayTime reads it): -1.25 is 06:00 of the
    // day before the epoch.
    return day < 0 ? day - fraction : day + fraction;
}

QDateTime FromDayTime(DayTime days) {
    // The whole part counts days, the fraction's size is the time of day, also
    // for dates before the epoch (where the whole part is negative).
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        ms -= static_cast<qint64>(kMsPerDay);
        whole += days < 0 ? -1 : 1;
    }
    const QDate date = Epoch().addDays(static_cast<qint64>(whole));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString DateText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString TimeText(const QTime& time) {
    return time.toString(QStringLiteral("H:mm:ss"));
}

QString DateTimeText(const QDateTime& dateTime) {
    if (dateTime.time().msecsSinceStartOfDay() == 0) {
        return DateText(dateTime.date());
    }
    return DateText(dateTime.date()) + u' ' + TimeText(dateTime.time());
}

std::optional<QDate> ParseDateText(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(),
                     match.captured(1).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

}  // namespace kamora
