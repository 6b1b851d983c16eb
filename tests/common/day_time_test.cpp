/*
 * Checks the conversion between Qt dates and a day number, whose whole part counts days from 30
 * December 1899 and whose fraction is the time of day, along with the text forms of dates and
 * times. Values are converted there and back, because a moment has to survive the trip to the
 * millisecond. Text that is no valid date yields nullopt.
 */
#include "common/day_time.h"

#include <gtest/gtest.h>

#include <optional>

namespace kamora {
namespace {

TEST(DayTime, CountsDaysSinceTheEpochWithTimeAsFraction) {
    EXPECT_EQ(ToDayTime(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(ToDayTime(QDate(2011, 1, 5)), 40548.0);
    // 18:00 is 18/24 = 0.75 of a day, added to day 40548.
    EXPECT_DOUBLE_EQ(ToDayTime(QDateTime(QDate(2011, 1, 5), QTime(18, 0))), 40548.75);
    EXPECT_EQ(FromDayTime(40548.75), QDateTime(QDate(2011, 1, 5), QTime(18, 0)));
    // Before the epoch the fraction still counts forward into the day.
    EXPECT_EQ(FromDayTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    const QDateTime t(QDate(2023, 7, 14), QTime(9, 5, 7, 250));
    EXPECT_EQ(FromDayTime(ToDayTime(t)), t);
    // 1/86400 has no exact binary form, so this equality holds only if the conversion rounds to
    // the nearest millisecond.
    EXPECT_EQ(FromDayTime(ToDayTime(t) + 1.0 / 86400), t.addSecs(1));
}

TEST(DayTime, DateTimesBeforeTheEpochReadBack) {
    // Below zero the whole part and the fraction are read separately: -29.75 goes 29 days back to
    // 1 December, then 0.75 of a day forward to 18:00. Plain arithmetic would give 30 November,
    // 6:00.
    struct Case {
        QDateTime local;
        std::optional<double> days;  // when the figure is worth spelling out
    };
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(1899, 12, 1), QTime(18, 0)), -29.75},
        {QDateTime(QDate(1899, 12, 30), QTime(12, 0)), 0.5},
        {QDateTime(QDate(1700, 3, 1), QTime(23, 59, 59, 999)), std::nullopt},
        {QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1)), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local.toString(Qt::ISODateWithMs).toStdString());
        if (c.days) {
            EXPECT_DOUBLE_EQ(ToDayTime(c.local), *c.days);
        }
        EXPECT_EQ(FromDayTime(ToDayTime(c.local)), c.local);
    }
}

TEST(DayTime, TextForms) {
    EXPECT_EQ(DateText(QDate(2011, 1, 5)), "05.01.2011");
    EXPECT_EQ(TimeText(QTime(9, 5, 7)), "9:05:07");
    // Milliseconds are cut off, not rounded, so the last moment of the day does not turn into
    // 0:00:00.
    EXPECT_EQ(TimeText(QTime(23, 59, 59, 999)), "23:59:59");
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2011, 1, 5), QTime(9, 5, 7))), "05.01.2011 9:05:07");
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2011, 1, 5), QTime(0, 0))), "05.01.2011");
    // Only exact midnight drops the time.
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2011, 1, 5), QTime(0, 0, 0, 1))), "05.01.2011 0:00:00");
}

TEST(DayTime, ParsesDayMonthYearWithPointsOnly) {
    EXPECT_EQ(ParseDateText("05.01.2011"), QDate(2011, 1, 5));
    EXPECT_EQ(ParseDateText("5.1.2011"), QDate(2011, 1, 5));
    EXPECT_EQ(ParseDateText(" 31.12.1999 "), QDate(1999, 12, 31));
    EXPECT_EQ(ParseDateText(DateText(QDate(2024, 2, 29))), QDate(2024, 2, 29));
    // The year needs four digits, the day must exist in its month, and nothing may follow the
    // date, so a DateTimeText result that includes a time is refused.
    for (const char* bad : {"", "   ", "garbage", "2011-01-05", "01/05/2011", "05.01.11",
                            "31.02.2011", "05.13.2011", "05.01.2011 9:05:07", "5..2011"}) {
        EXPECT_EQ(ParseDateText(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace kamora
