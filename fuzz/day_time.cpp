// The date and date-time text forms of the settings file and the log, and
// the day-based date-time.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdlib>
#include <ctime>

#include "common/day_time.h"
#include "fuzz/fuzz_support.h"

namespace {

using kamora::DateText;
using kamora::ParseDateText;

// The day-based form counts local time: a zone without daylight saving keeps
// every date-time of the checks in existence.
struct FixedZone {
    FixedZone() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
} const kFixedZone;

QDate DateOf(FuzzedDataProvider& in) {
    return QDate::fromJulianDay(
        in.ConsumeIntegralInRange(QDate(1, 1, 1).toJulianDay(), QDate(9999, 12, 31).toJulianDay()));
}

void CheckText(const QString& text) {
    if (const std::optional<QDate> date = ParseDateText(text)) {
        KAMORA_FUZZ_CHECK(date->isValid());
        KAMORA_FUZZ_CHECK(ParseDateText(DateText(*date)) == date);
    }
}

void CheckWritten(const QDate& date, const QTime& time) {
    KAMORA_FUZZ_CHECK(ParseDateText(DateText(date)) == date);

    // The date-time form: the date, then the time to the second unless it is
    // midnight.
    const QString text = kamora::DateTimeText(QDateTime(date, time));
    const QTime seconds = QTime(time.hour(), time.minute(), time.second());
    if (time.msecsSinceStartOfDay() == 0) {
        KAMORA_FUZZ_CHECK(text == DateText(date));
    } else {
        const qsizetype space = text.indexOf(u' ');
        KAMORA_FUZZ_CHECK(space > 0);
        KAMORA_FUZZ_CHECK(ParseDateText(text.left(space)) == date);
        KAMORA_FUZZ_CHECK(QTime::fromString(text.mid(space + 1), QStringLiteral("H:mm:ss")) ==
                          seconds);
    }
}

void CheckDayTime(const QDate& date, const QTime& time) {
    const QDateTime local(date, time);
    KAMORA_FUZZ_CHECK(kamora::FromDayTime(kamora::ToDayTime(local)) == local);
    KAMORA_FUZZ_CHECK(kamora::FromDayTime(kamora::ToDayTime(date)) == QDateTime(date, QTime(0, 0)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const QDate date = DateOf(in);
    const QTime time = QTime::fromMSecsSinceStartOfDay(in.ConsumeIntegralInRange(0, 86399999));
    CheckText(kamora::fuzz::Utf8(in.ConsumeRemainingBytesAsString()));
    CheckWritten(date, time);
    CheckDayTime(date, time);
    return 0;
}
