/*
 * Writes messages through ActivityLog under a virtual clock and compares both places they go: the
 * LineAdded signal, collected as the list, and the day's file, read back byte for byte. The list
 * entry has a space after the time and keeps its text as given; the file line has a tab, code page
 * 1251 and CR LF breaks. The signal comes before the file is written, which the midnight and
 * failure tests depend on. The parameterized suites put a file in place first and check what one
 * or two further lines make of it.
 */
#include "store/activity_log.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "common/cp1251.h"
#include "support/file_bytes.h"
#include "support/scoped_current_dir.h"

namespace kamora {
namespace {

// Relative, so it lies in the current folder that the fixture sets, and its date is the one clock_
// starts with. Change the two together.
const QString kDayFile = QStringLiteral("log/log2011-01-05.txt");

using test::ReadBytes;
using test::WriteBytes;

class ActivityLogTest : public ::testing::Test {
  protected:
    ActivityLogTest() {
        QObject::connect(&log_, &ActivityLog::LineAdded,
                         [this](const QString& line) { listLines_.append(line); });
    }
    // The order of these members matters: the current folder is set before the log exists and put
    // back after it is gone, and clock_ must be built before log_, which is given it.
    test::ScopedCurrentDir dir_;
    VirtualClock clock_{QDateTime(QDate(2011, 1, 5), QTime(9, 5, 7))};
    ActivityLog log_{clock_};
    QStringList listLines_;
};

TEST_F(ActivityLogTest, FirstLineOfTheDayMakesFolderAndFile) {
    log_.WriteLog("Собрали прибыль.");
    // The hour has no leading zero: 9:05:07, not 09:05:07.
    EXPECT_EQ(ReadBytes(kDayFile), ToCp1251("9:05:07:\tСобрали прибыль.\r\n"));
    EXPECT_EQ(listLines_, QStringList({"9:05:07: Собрали прибыль."}));
}

TEST_F(ActivityLogTest, EveryCallAddsOneLineToFileAndList) {
    for (int i = 1; i <= 21; ++i) {
        log_.WriteLog(QStringLiteral("Собрали папиросы(%1).").arg(i));
        clock_.Advance(1000);
    }
    const QStringList fileLines = FromCp1251(ReadBytes(kDayFile)).split("\r\n");
    // 21 lines that each end in CR LF split into 22 pieces, the last one empty. A missing final
    // break would give 21.
    ASSERT_EQ(fileLines.size(), 22);
    EXPECT_EQ(fileLines.front(), "9:05:07:\tСобрали папиросы(1).");
    EXPECT_EQ(fileLines[20], "9:05:27:\tСобрали папиросы(21).");
    EXPECT_EQ(fileLines.back(), "");
    ASSERT_EQ(listLines_.size(), 21);
    EXPECT_EQ(listLines_.back(), "9:05:27: Собрали папиросы(21).");
}

TEST_F(ActivityLogTest, LineBreakInAMessageIsOneListEntryAndTwoFileLines) {
    log_.WriteLog("первая\nвторая");
    EXPECT_EQ(listLines_, QStringList({"9:05:07: первая\nвторая"}));
    // Only the first file line carries a time; the rest of the message follows as it is, its LF
    // made CR LF.
    EXPECT_EQ(ReadBytes(kDayFile), ToCp1251("9:05:07:\tпервая\r\nвторая\r\n"));
}

TEST_F(ActivityLogTest, CharactersOutsideTheCodePageAreWrittenAsQuestionMarks) {
    log_.WriteLog("город 中");
    EXPECT_EQ(ReadBytes(kDayFile), ToCp1251("9:05:07:\tгород ?\r\n"));
}

TEST_F(ActivityLogTest, DateIsTakenOnceBeforeTheTimes) {
    clock_.SetNow(QDateTime(QDate(2011, 1, 5), QTime(23, 59, 59, 900)));
    // Midnight passes between the list line and the file line.
    QObject::connect(&log_, &ActivityLog::LineAdded, [this] { clock_.Advance(200); });
    // The slot runs inside this call, so 23:59:59.900 plus 200 ms makes it 0:00:00.100 on 6
    // January before the file is written. The file line shows the new time but still goes into the
    // file of 5 January.
    log_.WriteLog("Наехали на случайного друга.");
    EXPECT_EQ(listLines_, QStringList({"23:59:59: Наехали на случайного друга."}));
    EXPECT_EQ(ReadBytes(kDayFile), ToCp1251("0:00:00:\tНаехали на случайного друга.\r\n"));
    EXPECT_FALSE(QFile::exists("log/log2011-01-06.txt"));
}

TEST_F(ActivityLogTest, FileDeletedBetweenCallsStartsAnew) {
    log_.WriteLog("one");
    // Windows does not normally let an open file be removed, so there this also needs the log to
    // have closed it after the first line.
    ASSERT_TRUE(QFile::remove(kDayFile));
    log_.WriteLog("two");
    EXPECT_EQ(ReadBytes(kDayFile), QByteArray("9:05:07:\ttwo\r\n"));
}

// Every caller drops the error, so the log says itself, once, that its file
// is not written; once a line is written again, a new failure is said again.
TEST_F(ActivityLogTest, FailureIsThrownAfterTheListLineAndSaidOnce) {
    // What watches the bot's lines from outside (the accounts window, through
    // the bot's events) hears the failure as well.
    QStringList written;
    QObject::connect(&log_, &ActivityLog::Written,
                     [&written](const QDateTime&, const QString& text) { written.append(text); });
    // A file with the folder's name stops the write whatever rights the user has, which a
    // read-only folder would not do for root.
    WriteBytes("log", "a file where the folder should be");
    EXPECT_THROW(log_.WriteLog("Сервер не доступен!"), LogWriteError);
    EXPECT_THROW(log_.WriteLog("Сервер не доступен!"), LogWriteError);
    // The message, the notice about the file, then the second message: the second failure throws
    // again but adds no notice.
    ASSERT_EQ(written.size(), 3);
    EXPECT_TRUE(written[1].startsWith("Не удалось записать журнал в файл "))
        << written[1].toStdString();
    ASSERT_EQ(listLines_.size(), 3);
    EXPECT_EQ(listLines_[0], "9:05:07: Сервер не доступен!");
    EXPECT_TRUE(listLines_[1].startsWith("9:05:07: Не удалось записать журнал в файл "));
    EXPECT_TRUE(listLines_[1].contains(QDir::toNativeSeparators(QDir::current().filePath("log"))))
        << listLines_[1].toStdString();
    EXPECT_TRUE(listLines_[1].contains("лежит файл")) << listLines_[1].toStdString();
    EXPECT_EQ(listLines_[2], "9:05:07: Сервер не доступен!");

    ASSERT_TRUE(QFile::remove("log"));
    // This line has to reach the disk, because a successful write is what lets the next failure be
    // announced again.
    log_.WriteLog("one");
    ASSERT_TRUE(QDir("log").removeRecursively());
    WriteBytes("log", "again");
    EXPECT_THROW(log_.WriteLog("two"), LogWriteError);
    // Three entries from before, then "one", "two" and a second notice.
    EXPECT_EQ(listLines_.size(), 6);
}

struct MarkedFile {
    const char* name;
    QByteArray bytes;
};

// GoogleTest finds this by its name and argument type, so it must stay in the namespace of
// MarkedFile. Without it a case would be printed as the raw bytes of the struct.
void PrintTo(const MarkedFile& c, std::ostream* os) {
    *os << c.name;
}

// ActivityLogTest is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class ActivityLogByteOrderMark : public ActivityLogTest,
                                 public ::testing::WithParamInterface<MarkedFile> {};

TEST_P(ActivityLogByteOrderMark, FileIsConvertedToTheCodePageWithoutTheMark) {
    ASSERT_TRUE(QDir().mkpath("log"));
    WriteBytes(kDayFile, GetParam().bytes);
    log_.WriteLog("Собрали подогревы.");
    // The second line meets a file that is already converted and must simply be added, not
    // converted once more.
    log_.WriteLog("Кинули подогревы друзьям.");
    EXPECT_EQ(ReadBytes(kDayFile), ToCp1251("8:00:00:\tЁж ходка\r\n"
                                            "8:00:01:\tвторая\r\n"
                                            "9:05:07:\tСобрали подогревы.\r\n"
                                            "9:05:07:\tКинули подогревы друзьям.\r\n"));
}

// Works on single 16-bit units, so an unpaired surrogate passes through unchanged. Ё is U+0401 and
// becomes 01 04 in little-endian order, 04 01 in big-endian.
QByteArray Utf16(const QString& text, bool littleEndian) {
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return bytes;
}

// Ends without a line break, so the log has to supply one before its own first line.
const QString kMarkedText = QStringLiteral("8:00:00:\tЁж ходка\r\n8:00:01:\tвторая");

INSTANTIATE_TEST_SUITE_P(
    Encodings, ActivityLogByteOrderMark,
    ::testing::Values(MarkedFile{"utf8", "\xEF\xBB\xBF" + kMarkedText.toUtf8()},
                      MarkedFile{"utf16le", "\xFF\xFE" + Utf16(kMarkedText, true)},
                      MarkedFile{"utf16be", "\xFE\xFF" + Utf16(kMarkedText, false)}),
    [](const auto& info) { return std::string(info.param.name); });

// An unpaired surrogate (a damaged UTF-16 file, or a text that came that way)
// must not stop the line breaks from being made CR LF.
TEST_F(ActivityLogTest, UnpairedSurrogateStillGetsCrLfBreaks) {
    ASSERT_TRUE(QDir().mkpath("log"));
    // One lone high surrogate, one bare CR and one bare LF. The surrogate becomes a question mark
    // and each break becomes CR LF.
    const QString damaged =
        QStringLiteral("8:00:00:\ta") + QChar(0xD800) + QStringLiteral("b\rc\n");
    WriteBytes(kDayFile, "\xFF\xFE" + Utf16(damaged, true));
    log_.WriteLog(QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("\nвторая"));
    EXPECT_EQ(ReadBytes(kDayFile), ToCp1251("8:00:00:\ta?b\r\nc\r\n"
                                            "9:05:07:\tx?\r\nвторая\r\n"));
}

// What reading the day's file line by line, adding the line and writing every
// line back with CR LF would leave on disk.
QByteArray RewrittenWithLine(const QByteArray& existing, const QByteArray& line) {
    QList<QByteArray> lines;
    qsizetype pos = 0;
    // Stops at the end of the bytes, so a final break opens no further empty line and an empty
    // file gives no lines at all. A last line without a break still counts.
    while (pos < existing.size()) {
        const qsizetype start = pos;
        while (pos < existing.size() && existing[pos] != '\r' && existing[pos] != '\n') {
            ++pos;
        }
        lines.append(existing.mid(start, pos - start));
        // CR LF is taken as one break, and a lone CR or LF as one each. "a\r\nb\n\r" therefore
        // gives "a", "b" and an empty line, since LF CR is two breaks.
        if (pos < existing.size() && existing[pos] == '\r')
            ++pos;
        if (pos < existing.size() && existing[pos] == '\n')
            ++pos;
    }
    lines.append(line);
    QByteArray all;
    for (const QByteArray& l : lines) {
        all += l + "\r\n";
    }
    return all;
}

class ActivityLogExistingFile : public ActivityLogTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(ActivityLogExistingFile, BytesMatchAWholeRewrite) {
    const QByteArray existing = GetParam();
    ASSERT_TRUE(QDir().mkpath("log"));
    WriteBytes(kDayFile, existing);
    log_.WriteLog("новая");
    EXPECT_EQ(ReadBytes(kDayFile), RewrittenWithLine(existing, ToCp1251("9:05:07:\tновая")));
}

// The last case holds the byte 0x98, which code page 1251 leaves unassigned. Decoding the old
// content and encoding it again could change it, so existing bytes have to stay as they are.
INSTANTIATE_TEST_SUITE_P(Tails, ActivityLogExistingFile,
                         ::testing::Values("", "1:00:00:\ta\r\n", "1:00:00:\ta", "1:00:00:\ta\r",
                                           "1:00:00:\ta\n", "a\r\n\r\n", "\r\n", "\n", "x",
                                           "a\r\nb\n\r", "\xE0\x98\xFF\r\n"));

}  // namespace
}  // namespace kamora
