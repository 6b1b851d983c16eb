/*
 * Checks Settings against real files: typed reads with defaults, writes that change one line and
 * leave the rest, and the refusal of files that cannot be kept. Most tests lay down exact bytes
 * with WriteBytes, call settings_ and compare the result through ReadBytes, so encoding, line ends
 * and untouched lines count as much as values. settings_ exists before those bytes do, and its
 * path is relative, so the tests depend on the file being looked up at each call. Two
 * parameterised suites run one sequence of reads and writes over a table of files.
 */
#include "store/settings.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "settings_fixture.h"
#include "support/file_bytes.h"
#include "support/scoped_current_dir.h"

namespace kamora {
namespace {

using test::ReadBytes;
using test::WriteBytes;

TEST_F(SettingsTest, MissingFileReadsAsEmptyAndFirstWriteCreatesIt) {
    EXPECT_EQ(settings_.ReadString("user", "login", "def"), "def");
    EXPECT_EQ(settings_.ReadInteger("user", "portal", 7), 7);
    EXPECT_TRUE(settings_.ReadBool("Options", "sCheckBox1", true));
    // Reading must not leave a file behind; only the writes below may create it.
    EXPECT_FALSE(QFile::exists(kPath));

    settings_.WriteString("user", "login", "Вася");
    settings_.WriteInteger("user", "portal", 1);
    settings_.WriteBool("Options", "sCheckBox1", false);
    // windows-1251, no byte-order mark, CR LF.
    EXPECT_EQ(ReadBytes(kPath), QByteArray("[user]\r\nlogin=\xC2\xE0\xF1\xFF\r\nportal=1\r\n"
                                           "[Options]\r\nsCheckBox1=0\r\n"));
    EXPECT_EQ(settings_.ReadString("user", "login", ""), "Вася");
}

TEST_F(SettingsTest, WritesKeepEveryOtherByteOfTheFile) {
    // Written by someone else: LF line ends, comments, odd spacing, cp1251
    // text, a blank line inside a section and no line end at the very end.
    const QByteArray before =
        "; \xEC\xEE\xE8 \xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\n"
        "[User]\n"
        "  Portal = 0  \n"
        "login=old\n"
        "; note\n"
        "\n"
        "[Other]\n"
        "x=\xD1\xEB\xEE\xE2\xEE\n"
        "[options]\n"
        "sComboBox1=3";
    WriteBytes(kPath, before);

    // The caller's "portal" finds "  Portal = 0  ". The line keeps the spelling of its key and its
    // LF end but loses the blanks, becoming "Portal=1".
    settings_.WriteInteger("user", "portal", 1);
    // A new key goes right after the last key line of its section, here login=old, ahead of the
    // note and the blank line. It ends in CR LF even in a file of LF lines.
    settings_.WriteString("USER", "pass", "");
    // The last line, sComboBox1=3, has no line end, so it must get one first; otherwise the new
    // key would run into its value.
    settings_.WriteBool("Options", "sCheckBox6", true);
    // No [Duel] section exists yet, so its header and key are appended at the end of the file.
    settings_.WriteDate("Duel", "Duel", QDate(2011, 1, 5));

    EXPECT_EQ(ReadBytes(kPath), QByteArray("; \xEC\xEE\xE8 \xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\n"
                                           "[User]\n"
                                           "Portal=1\n"
                                           "login=old\n"
                                           "pass=\r\n"
                                           "; note\n"
                                           "\n"
                                           "[Other]\n"
                                           "x=\xD1\xEB\xEE\xE2\xEE\n"
                                           "[options]\n"
                                           "sComboBox1=3\r\n"
                                           "sCheckBox6=1\r\n"
                                           "[Duel]\r\n"
                                           "Duel=05.01.2011\r\n"));
    EXPECT_EQ(settings_.ReadString("other", "X", ""), "Слово");
}

// A name the user typed keeps its spelling when the program writes its key,
// and names with blanks around them, in the file or from the caller, are the
// trimmed names.
struct SpellingCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits.
    const char* name;
    // Must hold the value 3 under the key, which the test reads before it writes.
    QByteArray before;
    const char* section;
    const char* key;
    QByteArray after;  // after writing "7"
};

class SettingsSpelling : public ::testing::TestWithParam<SpellingCase> {
  protected:
    test::ScopedCurrentDir dir_;
    Settings settings_{kPath};
};

// The default -1 differs from both 3 and 7, so a key that is not found shows at once. Comparing
// the whole file afterwards also catches a second key added beside the old one, which a read alone
// could miss.
TEST_P(SettingsSpelling, FindsTheKeyAndKeepsTheFilesSpelling) {
    const SpellingCase& c = GetParam();
    WriteBytes(kPath, c.before);
    EXPECT_EQ(settings_.ReadInteger(c.section, c.key, -1), 3);
    settings_.WriteInteger(c.section, c.key, 7);
    EXPECT_EQ(ReadBytes(kPath), c.after);
    EXPECT_EQ(settings_.ReadInteger(c.section, c.key, -1), 7);
}

// Only the key's line is rewritten: in BlanksInTheFile "\t Portal \t= 3" becomes "Portal=7" while
// "[ user ]" keeps its blanks. In CyrillicKey the caller's name is UTF-8 and the file's is
// windows-1251, so the two can match only after decoding.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsSpelling,
    ::testing::Values(SpellingCase{"HandTypedKey", "[user]\r\nPortal=3\r\n", "user", "PORTAL",
                                   "[user]\r\nPortal=7\r\n"},
                      SpellingCase{"MixedCaseKeyInOtherSection",
                                   "[Options]\r\nScheckbox1=3\r\nx=1\r\n", "options", "sCheckBox1",
                                   "[Options]\r\nScheckbox1=7\r\nx=1\r\n"},
                      SpellingCase{"BlanksInTheFile", "[ user ]\r\n\t Portal \t= 3\r\n", "user",
                                   "portal", "[ user ]\r\nPortal=7\r\n"},
                      SpellingCase{"BlanksFromTheCaller", "[user]\r\nportal=3\r\n", " user ",
                                   " portal ", "[user]\r\nportal=7\r\n"},
                      SpellingCase{"CyrillicKey", "[user]\r\n\xCA\xEB\xFE\xF7=3\r\n", "USER",
                                   "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87",
                                   "[user]\r\n\xCA\xEB\xFE\xF7=7\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, TypedReads) {
    WriteBytes(kPath,
               "[user]\r\n"
               "portal=0x1\r\n"
               "hexUpper=0X1F\r\n"
               "negative=-5\r\n"
               "allOnes=0xFFFFFFFF\r\n"
               "text=abc\r\n"
               "trailing=12abc\r\n"
               "empty=\r\n"
               "tooBig=4294967296\r\n"
               "badHex=0x\r\n"
               "hexTwice=0x0x1\r\n"
               "hexBlank=0x 2\r\n"
               "hexSign=0x-1\r\n"
               "hexTail=0x1g\r\n"
               "hexTooLong=0x100000000\r\n"
               "blankInside=1 2\r\n"
               "plus=+7\r\n"
               "lowest=-2147483648\r\n"
               "belowLowest=-2147483649\r\n"
               "two=2\r\n"
               "quoted=\"a b\"\r\n"
               "firstWins=1\r\n"
               "FIRSTWINS=2\r\n");
    EXPECT_EQ(settings_.ReadInteger("USER", "PORTAL", 0), 1);
    EXPECT_EQ(settings_.ReadInteger("user", "hexUpper", 0), 31);
    EXPECT_EQ(settings_.ReadInteger("user", "negative", 0), -5);
    // All 32 bits are taken as a signed number, so 0xFFFFFFFF is -1 and not out of range.
    EXPECT_EQ(settings_.ReadInteger("user", "allOnes", 0), -1);
    EXPECT_EQ(settings_.ReadInteger("user", "plus", 0), 7);
    EXPECT_EQ(settings_.ReadInteger("user", "lowest", 0), std::numeric_limits<int>::min());
    // A value counts only if the whole text is a number that fits: "12abc" is not 12, and
    // 4294967296, which is 2 to the 32nd, does not wrap to 0. ReadBool is asked with both
    // defaults, since a fixed answer would pass with one of them.
    for (const char* unreadable :
         {"text", "trailing", "empty", "tooBig", "badHex", "missing", "hexTwice", "hexBlank",
          "hexSign", "hexTail", "hexTooLong", "blankInside", "belowLowest"}) {
        EXPECT_EQ(settings_.ReadInteger("user", unreadable, 42), 42) << unreadable;
        EXPECT_TRUE(settings_.ReadBool("user", unreadable, true)) << unreadable;
        EXPECT_FALSE(settings_.ReadBool("user", unreadable, false)) << unreadable;
    }
    EXPECT_TRUE(settings_.ReadBool("user", "two", false));
    // The double negative says that -5 reads as true: any number but zero does, as 2 above.
    EXPECT_FALSE(settings_.ReadBool("user", "negative", false) == false);
    // A key with nothing after the equals sign is present for ReadString, which returns the empty
    // text, but unreadable for ReadInteger, which returns its default.
    EXPECT_EQ(settings_.ReadString("user", "empty", "def"), "");
    EXPECT_EQ(settings_.ReadString("user", "quoted", ""), "a b");
    // When a key is repeated, in whatever letter case, the first line counts: firstWins=1 is read
    // and FIRSTWINS=2 passed over.
    EXPECT_EQ(settings_.ReadInteger("user", "firstWins", 0), 1);
}

TEST_F(SettingsTest, DatesReadBackAndOtherFormsCountAsMissing) {
    // Differs from every date stored below, so getting it back proves that the text was rejected.
    const QDate fallback(2000, 1, 1);
    settings_.WriteDate("Options", "getUsersTasks", QDate(2011, 1, 5));
    settings_.WriteDateTime("Options", "TakeZone", QDateTime(QDate(2011, 1, 5), QTime(9, 5, 7)));
    settings_.WriteDateTime("Options", "Midnight", QDateTime(QDate(2011, 1, 5), QTime(0, 0)));
    settings_.WriteString("Options", "Duel", "2011-01-05");
    settings_.WriteString("Options", "FrStr", "1/5/2011");
    settings_.WriteString("Options", "TakeFood", "");
    settings_.WriteString("Options", "GiveFood", "5.1.2011");
    EXPECT_EQ(settings_.ReadDate("Options", "getUsersTasks", fallback), QDate(2011, 1, 5));
    // The hour has no leading zero, while minutes and seconds do. At midnight the time is dropped
    // altogether, leaving the same form as WriteDate.
    EXPECT_EQ(settings_.ReadString("Options", "TakeZone", ""), "05.01.2011 9:05:07");
    EXPECT_EQ(settings_.ReadString("Options", "Midnight", ""), "05.01.2011");
    EXPECT_EQ(settings_.ReadDate("Options", "Duel", fallback), fallback);
    EXPECT_EQ(settings_.ReadDate("Options", "FrStr", fallback), fallback);
    EXPECT_EQ(settings_.ReadDate("Options", "TakeFood", fallback), fallback);
    // Day and month may be single digits, but the order day, month, year and the dots are
    // required: "2011-01-05" and "1/5/2011" gave the fallback.
    EXPECT_EQ(settings_.ReadDate("Options", "GiveFood", fallback), QDate(2011, 1, 5));
}

// Of the 2051 characters handed over, 2047 come back. The caller's default is under the same
// limit: 3000 characters shrink to 2047.
TEST_F(SettingsTest, ValuesAreCutAt2047Characters) {
    const QString longValue = QString(2047, u'ж') + "tail";
    settings_.WriteString("user", "login", longValue);
    EXPECT_EQ(settings_.ReadString("user", "login", ""), QString(2047, u'ж'));
    EXPECT_EQ(settings_.ReadString("user", "missing", QString(3000, u'x')).size(), 2047);
}

// The mark at the start decides the encoding for writes as well, and it stays in place. The added
// name takes two bytes a letter; in windows-1251 it would take one, leaving a file of mixed
// encodings.
TEST_F(SettingsTest, Utf8FileWithByteOrderMarkIsReadAndWrittenAsUtf8) {
    WriteBytes(kPath, "\xEF\xBB\xBF[user]\r\nlogin=\xD0\x92\xD0\xB0\xD1\x81\xD1\x8F\r\n");
    EXPECT_EQ(settings_.ReadString("user", "login", ""), "Вася");
    settings_.WriteString("user", "name", "Ёж");
    EXPECT_EQ(ReadBytes(kPath), QByteArray("\xEF\xBB\xBF[user]\r\nlogin=\xD0\x92\xD0\xB0\xD1\x81"
                                           "\xD1\x8F\r\nname=\xD0\x81\xD0\xB6\r\n"));
}

TEST_F(SettingsTest, PathFollowsTheCurrentDirectory) {
    settings_.WriteInteger("user", "portal", 1);
    // Moves the current folder while settings_ stays the same object. Its relative path now leads
    // to a file that does not exist, so the read gives the default 0 and the write creates a
    // second file, leaving portal=1 in the first.
    test::ScopedCurrentDir other;
    EXPECT_EQ(settings_.ReadInteger("user", "portal", 0), 0);
    settings_.WriteInteger("user", "portal", 0);
    EXPECT_TRUE(QFile::exists(other.FilePath("options.ini")));
    EXPECT_EQ(ReadBytes(dir_.FilePath("options.ini")), QByteArray("[user]\r\nportal=1\r\n"));
}

TEST_F(SettingsTest, RefusedWriteWhenTheFolderIsMissing) {
    Settings nowhere("./no-such-folder/options.ini");
    try {
        nowhere.WriteBool("Options", "sCheckBox1", true);
        FAIL() << "accepted";
    } catch (const SettingsWriteError& e) {
        // The message repeats the path as the constructor got it, not made absolute; Problem() in
        // contrast names the full path.
        EXPECT_STREQ(e.what(), "Unable to write to ./no-such-folder/options.ini");
    }
}

// Files in the settings file's place that are none: refused with a sentence
// that names the file, read as empty, and never written into.
struct UnusableCase {
    const char* name;
    // The whole content, zero bytes included, to be found unchanged after the refused write.
    QByteArray bytes;
    // A piece of the expected sentence in UTF-8, enough to tell one reason for refusal from
    // another.
    const char* says;
};

// Takes the folder and settings_ from SettingsTest and adds only the parameter interface.
// TestWithParam would bring in a second ::testing::Test base.
class UnusableSettingsFile : public SettingsTest,
                             public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableSettingsFile, IsRefusedReadAsEmptyAndLeftUntouched) {
    const UnusableCase& c = GetParam();
    WriteBytes(kPath, c.bytes);
    const std::optional<QString> problem = settings_.Problem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(
        problem->contains(QDir::toNativeSeparators(QDir::current().filePath("options.ini"))))
        << problem->toStdString();
    EXPECT_TRUE(problem->contains(QString::fromUtf8(c.says))) << problem->toStdString();
    EXPECT_THROW(settings_.RefuseUnusableFile(), SettingsFileUnusable);
    // Reads do not throw; they act as if the file were empty. ZeroByteInAValue and FarTooLarge
    // both contain portal=1, yet the default 5 comes back.
    EXPECT_EQ(settings_.ReadInteger("user", "portal", 5), 5);
    EXPECT_THROW(settings_.WriteInteger("user", "portal", 1), SettingsWriteError);
    EXPECT_EQ(ReadBytes(kPath), c.bytes);
}

// The lengths are spelled out because a QByteArray made from a plain literal stops at its first
// zero byte. The digit 1 is written \x31, since \0 followed by 1 would be a single octal escape,
// and "ELF" is a separate literal so that \x7F does not swallow the E. FarTooLarge is over the
// limit by its 18 bytes of text.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableSettingsFile,
    ::testing::Values(
        UnusableCase{"Utf16WithMark",
                     QByteArray("\xFF\xFE[\0u\0s\0e\0r\0]\0\r\0\n\0p\0=\0\x31\0", 24), "UTF-16"},
        UnusableCase{"Utf16BigEndian", QByteArray("\xFE\xFF\0[\0u", 6), "UTF-16"},
        UnusableCase{"ZeroByteInAValue", QByteArray("[user]\r\nportal=1\0x\r\n", 19), "двоичные"},
        UnusableCase{"Binary",
                     QByteArray("\x7F"
                                "ELF\x02\x01\x01\0\0\0",
                                10),
                     "двоичные"},
        UnusableCase{"FarTooLarge",
                     "[user]\r\nportal=1\r\n" + QByteArray(kMaxSettingsFileBytes, ';'),
                     "слишком велик"}),
    [](const auto& info) { return std::string(info.param.name); });

// A settings file that is there and cannot be read would read as no settings
// at all, and no write could keep its lines: refused as the others are.
TEST_F(SettingsTest, ASettingsFileThatCannotBeReadIsRefused) {
    // A folder in the file's place cannot be read as a file even by root, who would get past file
    // modes.
    ASSERT_TRUE(QDir().mkdir(kPath));
    const std::optional<QString> problem = settings_.Problem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->contains(QStringLiteral("не читается: это папка")))
        << problem->toStdString();
    EXPECT_THROW(settings_.RefuseUnusableFile(), SettingsFileUnusable);
    EXPECT_EQ(settings_.ReadInteger("user", "portal", 5), 5);
    EXPECT_THROW(settings_.WriteInteger("user", "portal", 1), SettingsWriteError);
    EXPECT_TRUE(QFileInfo(kPath).isDir());
}

// As the platform's writer, which takes C strings: a zero character ends a
// text, and the file never becomes one that is refused.
TEST_F(SettingsTest, AZeroCharacterEndsTheWrittenText) {
    // The explicit lengths carry the zero characters into the QStrings; without them each text
    // would already end there. Section, key and value are all cut: "user", "login" and "a".
    settings_.WriteString(QString::fromLatin1("user\0x", 6), QString::fromLatin1("login\0y", 7),
                          QString::fromLatin1("a\0b", 3));
    EXPECT_EQ(ReadBytes(kPath), QByteArray("[user]\r\nlogin=a\r\n"));
    EXPECT_FALSE(settings_.Problem().has_value());
}

TEST_F(SettingsTest, TheLargestFileStillReadIsRead) {
    QByteArray bytes = "[user]\r\nportal=1\r\n";
    // Fills up to exactly kMaxSettingsFileBytes, so the limit itself is still allowed. The
    // semicolons form one long comment line, which leaves portal readable.
    bytes += QByteArray(kMaxSettingsFileBytes - bytes.size(), ';');
    WriteBytes(kPath, bytes);
    EXPECT_FALSE(settings_.Problem().has_value());
    EXPECT_EQ(settings_.ReadInteger("user", "portal", 0), 1);
}

}  // namespace
}  // namespace kamora
