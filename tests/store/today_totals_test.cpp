// Reading today's log file back and counting the results in it: the files are
// real ones, written by ActivityLog or byte for byte as other writers leave them.
#include "store/today_totals.h"

#include <gtest/gtest.h>

#include "common/cp1251.h"
#include "store/activity_log.h"
#include "support/file_bytes.h"
#include "support/scoped_current_dir.h"

namespace kamora {
namespace {

using test::WriteBytes;

// The temporary folder is entered before a test body runs, so the relative "log" folder is created
// inside it, both by ActivityLog and by WriteDayFile.
class DayLogTest : public ::testing::Test {
  protected:
    // Fixed to 5 January 2011; tests that use a clock must stay on that day, or the log goes to
    // another file.
    QString DayFile() const { return DayLogPath(QStringLiteral("log"), QDate(2011, 1, 5)); }
    // ASSERT macros end only the function they stand in, so after a failure here the calling test
    // still runs on.
    void WriteDayFile(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("log")));
        WriteBytes(DayFile(), bytes);
    }
    test::ScopedCurrentDir dir_;
};

TEST_F(DayLogTest, ReadsBackWhatTheLogWroteWithTimesAndTexts) {
    VirtualClock clock(QDateTime(QDate(2011, 1, 5), QTime(9, 5, 7)));
    ActivityLog log(clock);
    log.WriteLog(QStringLiteral("Собрали прибыль."));
    // 43,200,000 ms is 12 hours: 9:05:07 becomes 21:05:07 on the same day, so both messages go to
    // one file.
    clock.Advance(3600 * 1000 * 12);
    // The break inside the message makes a second line in the file, which has no time of its own.
    // Two messages therefore read back as three lines.
    log.WriteLog(QStringLiteral("Сервер не доступен!\nвторая строка"));

    EXPECT_EQ(DayFile(), QStringLiteral("log/log2011-01-05.txt"));
    const QList<DayLogLine> lines = ReadDayLog(DayFile());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].time, QStringLiteral("9:05:07"));
    EXPECT_EQ(lines[0].text, QStringLiteral("Собрали прибыль."));
    EXPECT_EQ(ListLine(lines[0]), QStringLiteral("9:05:07: Собрали прибыль."));
    EXPECT_EQ(lines[1].time, QStringLiteral("21:05:07"));
    EXPECT_EQ(lines[1].text, QStringLiteral("Сервер не доступен!"));
    EXPECT_TRUE(lines[2].time.isEmpty());
    // Without a time, ListLine gives the bare text with no ": " in front.
    EXPECT_EQ(ListLine(lines[2]), QStringLiteral("вторая строка"));
}

struct EncodingCase {
    const char* name;
    QByteArray bytes;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second Test base
// beside the one from DayLogTest.
class DayLogEncodingTest : public DayLogTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(DayLogEncodingTest, EveryFormOfTheFileGivesTheSameLines) {
    WriteDayFile(GetParam().bytes);
    const QList<DayLogLine> lines = ReadDayLog(DayFile());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(ListLine(lines[0]), QStringLiteral("9:05:07: Собрали подогревы."));
    EXPECT_EQ(ListLine(lines[1]), QStringLiteral("10:00:00: Собрали папиросы(3)."));
}

// Puts the FF FE mark before the text's 16-bit units, two bytes each. QString::utf16 gives them in
// the machine's byte order, so the result is little-endian on a little-endian machine.
QByteArray Utf16Le(const QString& text) {
    return QByteArray("\xFF\xFE") +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

const QString kTwoLines =
    QStringLiteral("9:05:07:\tСобрали подогревы.\r\n10:00:00:\tСобрали папиросы(3).\r\n");

// The same two lines in five forms. Without a mark the bytes are taken as windows-1251. There each
// character is one byte, so chopped(2) removes exactly the last CR LF. BareLf works on a copy
// because replace changes the string in place.
INSTANTIATE_TEST_SUITE_P(
    Forms, DayLogEncodingTest,
    ::testing::Values(EncodingCase{"Cp1251CrLf", ToCp1251(kTwoLines)},
                      EncodingCase{"NoFinalBreak", ToCp1251(kTwoLines).chopped(2)},
                      EncodingCase{"BareLf",
                                   ToCp1251(QString(kTwoLines).replace(QStringLiteral("\r\n"),
                                                                       QStringLiteral("\n")))},
                      EncodingCase{"Utf8WithMark", QByteArray("\xEF\xBB\xBF") + kTwoLines.toUtf8()},
                      EncodingCase{"Utf16LeWithMark", Utf16Le(kTwoLines)}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged UTF-16 file: the unpaired surrogate stays in its line, and the
// lines and times around it are read as usual.
TEST_F(DayLogTest, UnpairedSurrogateDoesNotJoinTheLines) {
    // The lone CR directly after 0xD800 is the point: a decoder that took the next unit as the
    // missing half of the pair would swallow the line break. A lone CR ends a line here just as a
    // lone LF does.
    WriteDayFile(Utf16Le(QStringLiteral("9:05:07:\tСобрали") + QChar(0xD800) +
                         QStringLiteral("\r10:00:00:\tСобрали папиросы(3).\n")));
    const QList<DayLogLine> lines = ReadDayLog(DayFile());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].time, QStringLiteral("9:05:07"));
    EXPECT_EQ(lines[0].text, QStringLiteral("Собрали") + QChar(0xD800));
    EXPECT_EQ(ListLine(lines[1]), QStringLiteral("10:00:00: Собрали папиросы(3)."));
}

TEST_F(DayLogTest, OnlyALeadingTimeAndTabMakeATimedLine) {
    // In order: a one-digit minute, a three-digit hour, no colon and tab, a letter before the
    // time, no tab, and last a proper time with an empty text.
    WriteDayFile(
        ToCp1251(QStringLiteral("9:5:07:\ta\r\n123:05:07:\tb\r\n9:05:07 c\r\n"
                                "x9:05:07:\td\r\n9:05:07:e\r\n21:05:07:\t\r\n")));
    const QList<DayLogLine> lines = ReadDayLog(DayFile());
    ASSERT_EQ(lines.size(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(lines[i].time.isEmpty()) << i;
    }
    // A line that fails the time check keeps its whole content as text, digits included.
    EXPECT_EQ(lines[2].text, QStringLiteral("9:05:07 c"));
    EXPECT_EQ(lines[5].time, QStringLiteral("21:05:07"));
    EXPECT_TRUE(lines[5].text.isEmpty());
}

TEST_F(DayLogTest, NoFileReadsAsNoLines) {
    // A day without a log is an ordinary state, not an error.
    EXPECT_TRUE(ReadDayLog(DayFile()).isEmpty());
}

TEST_F(DayLogTest, TotalsCountEveryResultOfTheDayAndNothingElse) {
    WriteDayFile(
        ToCp1251(QStringLiteral("5:00:01:\tВыполнили задание на зоне.\r\n"
                                "5:00:02:\tВыполнили задание на зоне.\r\n"
                                "5:00:03:\tПотратили энергии на ходки: 12.\r\n"
                                "5:00:04:\tНаехали на случайного друга.\r\n"
                                "5:00:05:\tНаехали на случайного друга.\r\n"
                                "5:00:06:\tСобрали папиросы(7).\r\n"
                                "5:00:07:\tСобрали прибыль.\r\n"
                                "5:00:08:\tСобрали подогревы.\r\n"
                                "5:00:09:\tКинули подогревы друзьям.\r\n"
                                "5:00:10:\tПрокачали бицуху друзьям(4 из 6).\r\n"
                                "6:10:00:\tВыполнили задание на зоне.\r\n"
                                "6:10:01:\tПотратили энергии на ходки: 5.\r\n"
                                "6:10:02:\tСобрали папиросы(11).\r\n"
                                "6:10:03:\tСобрали прибыль.\r\n"
                                // Not results: failures, a result's text inside another line, a
                                // continuation line without a time, a garbled figure.
                                "6:11:00:\tСервер не доступен!\r\n"
                                "6:11:01:\tНет доступа к интернету!\r\n"
                                "6:11:02:\tОшибка: Собрали прибыль.\r\n"
                                "Собрали прибыль.\r\n"
                                "6:11:03:\tСобрали папиросы(x).\r\n"
                                "6:11:04:\tПрокачали бицуху друзьям(99999999999 из 1).\r\n")));

    // Worked out from the lines above: energy 12 + 5 = 17, cigarettes 7 + 11 = 18, and votes take
    // the first figure of "4 из 6". The figures x and 99999999999 add nothing, nor does an untimed
    // line that otherwise reads like a result.
    TodayTotals expected;
    expected.missions = 3;
    expected.energySpent = 17;
    expected.duels = 2;
    expected.cigarettes = 18;
    expected.rewards = 2;
    expected.presentsCollected = 1;
    expected.votes = 4;
    const TodayTotals totals = CountTotals(ReadDayLog(DayFile()));
    // Single fields are compared first so that a failure names the figure; the whole-object
    // comparison then covers the remaining fields.
    EXPECT_EQ(totals.missions, expected.missions);
    EXPECT_EQ(totals.energySpent, expected.energySpent);
    EXPECT_EQ(totals.cigarettes, expected.cigarettes);
    EXPECT_EQ(totals.votes, expected.votes);
    EXPECT_EQ(totals, expected);
}

TEST_F(DayLogTest, CountingLiveMessagesMatchesCountingTheFileTheyWentTo) {
    VirtualClock clock(QDateTime(QDate(2011, 1, 5), QTime(8, 0)));
    ActivityLog log(clock);
    TodayTotals live;
    // The signal carries "time: text". The time has colons but no colon followed by a blank, so
    // the first ": " ends it, and section from 1 onward returns the rest whole, including a later
    // ": " inside the message.
    QObject::connect(&log, &ActivityLog::LineAdded, [&live](const QString& listLine) {
        live.Count(listLine.section(QStringLiteral(": "), 1));
    });
    for (const QString& message : {QStringLiteral("Собрали папиросы(2)."), EnergySpentMessage(40),
                                   QStringLiteral("Выполнили задание на зоне."),
                                   QStringLiteral("Прокачали бицуху друзьям(3 из 3).")}) {
        log.WriteLog(message);
        // One second on, so each message gets its own time.
        clock.Advance(1000);
    }
    const TodayTotals fromFile = CountTotals(ReadDayLog(DayFile()));
    EXPECT_EQ(fromFile, live);
    // Fixed figures as well, since two totals that both missed a message would still be equal.
    EXPECT_EQ(fromFile.energySpent, 40);
    EXPECT_EQ(fromFile.cigarettes, 2);
}

}  // namespace
}  // namespace kamora
