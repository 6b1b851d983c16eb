#pragma once
// The day-based local date-time: a double counting days since 30 Dec 1899
// (local time), the fraction giving the time of day; one second is 1/86400.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace kamora {

using DayTime = double;

constexpr double kMsPerDay = 86400000.0;

DayTime ToDayTime(const QDateTime& local);
QDateTime FromDayTime(DayTime days);
DayTime ToDayTime(const QDate& date);  // midnight of that day

// Text forms of the settings file and the log: "dd.MM.yyyy", "H:mm:ss", and
// "dd.MM.yyyy H:mm:ss" with the time left out at exactly midnight.
QString DateText(const QDate& date);
QString TimeText(const QTime& time);
QString DateTimeText(const QDateTime& dateTime);
// Parses "d.M.yyyy" with points (the form existing files hold); nullopt when
// empty or not a date.
std::optional<QDate> ParseDateText(const QString& text);

}  // namespace kamora
