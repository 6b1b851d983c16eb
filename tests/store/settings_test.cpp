#include "store/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <functional>

#include "support/file_bytes.h"
#include "support/scoped_current_dir.h"

namespace kamora {
namespace {

const QString kPath = QStringLiteral("./options.ini");

using test::ReadBytes;
using test::WriteBytes;

class SettingsTest : public ::testing::Test {
  protected:
    test::ScopedCurrentDir dir_;
    Settings settings_{kPath};
};

TEST_F(SettingsTest, MissingFileReadsAsEmptyAndFirstWriteCreatesIt) {
    EXPECT_EQ(settings_.ReadString("user", "login", "def"), "def");
    EXPECT_EQ(settings_.ReadInteger("user", "portal", 7), 7);
    EXPECT_TRUE(settings_.ReadBool("Options", "sCheckBox1", true));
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

    settings_.WriteInteger("user", "portal", 1);
    settings_.WriteString("USER", "pass", "");
    settings_.WriteBool("Options", "sCheckBox6", true);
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
    const char* name;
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

TEST_P(SettingsSpelling, FindsTheKeyAndKeepsTheFilesSpelling) {
    const SpellingCase& c = GetParam();
    WriteBytes(kPath, c.before);
    EXPECT_EQ(settings_.ReadInteger(c.section, c.key, -1), 3);
    settings_.WriteInteger(c.section, c.key, 7);
    EXPECT_EQ(ReadBytes(kPath), c.after);
    EXPECT_EQ(settings_.ReadInteger(c.section, c.key, -1), 7);
}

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
               "two=2\r\n"
               "quoted=\"a b\"\r\n"
               "firstWins=1\r\n"
               "FIRSTWINS=2\r\n");
    EXPECT_EQ(settings_.ReadInteger("USER", "PORTAL", 0), 1);
    EXPECT_EQ(settings_.ReadInteger("user", "hexUpper", 0), 31);
    EXPECT_EQ(settings_.ReadInteger("user", "negative", 0), -5);
    EXPECT_EQ(settings_.ReadInteger("user", "allOnes", 0), -1);
    for (const char* unreadable : {"text", "trailing", "empty", "tooBig", "badHex", "missing"}) {
        EXPECT_EQ(settings_.ReadInteger("user", unreadable, 42), 42) << unreadable;
        EXPECT_TRUE(settings_.ReadBool("user", unreadable, true)) << unreadable;
        EXPECT_FALSE(settings_.ReadBool("user", unreadable, false)) << unreadable;
    }
    EXPECT_TRUE(settings_.ReadBool("user", "two", false));
    EXPECT_FALSE(settings_.ReadBool("user", "negative", false) == false);
    EXPECT_EQ(settings_.ReadString("user", "empty", "def"), "");
    EXPECT_EQ(settings_.ReadString("user", "quoted", ""), "a b");
    EXPECT_EQ(settings_.ReadInteger("user", "firstWins", 0), 1);
}

TEST_F(SettingsTest, DatesReadBackAndOtherFormsCountAsMissing) {
    const QDate fallback(2000, 1, 1);
    settings_.WriteDate("Options", "getUsersTasks", QDate(2011, 1, 5));
    settings_.WriteDateTime("Options", "TakeZone", QDateTime(QDate(2011, 1, 5), QTime(9, 5, 7)));
    settings_.WriteDateTime("Options", "Midnight", QDateTime(QDate(2011, 1, 5), QTime(0, 0)));
    settings_.WriteString("Options", "Duel", "2011-01-05");
    settings_.WriteString("Options", "FrStr", "1/5/2011");
    settings_.WriteString("Options", "TakeFood", "");
    settings_.WriteString("Options", "GiveFood", "5.1.2011");
    EXPECT_EQ(settings_.ReadDate("Options", "getUsersTasks", fallback), QDate(2011, 1, 5));
    EXPECT_EQ(settings_.ReadString("Options", "TakeZone", ""), "05.01.2011 9:05:07");
    EXPECT_EQ(settings_.ReadString("Options", "Midnight", ""), "05.01.2011");
    EXPECT_EQ(settings_.ReadDate("Options", "Duel", fallback), fallback);
    EXPECT_EQ(settings_.ReadDate("Options", "FrStr", fallback), fallback);
    EXPECT_EQ(settings_.ReadDate("Options", "TakeFood", fallback), fallback);
    EXPECT_EQ(settings_.ReadDate("Options", "GiveFood", fallback), QDate(2011, 1, 5));
}

TEST_F(SettingsTest, ValuesAreCutAt2047Characters) {
    const QString longValue = QString(2047, u'ж') + "tail";
    settings_.WriteString("user", "login", longValue);
    EXPECT_EQ(settings_.ReadString("user", "login", ""), QString(2047, u'ж'));
    EXPECT_EQ(settings_.ReadString("user", "missing", QString(3000, u'x')).size(), 2047);
}

TEST_F(SettingsTest, Utf8FileWithByteOrderMarkIsReadAndWrittenAsUtf8) {
    WriteBytes(kPath, "\xEF\xBB\xBF[user]\r\nlogin=\xD0\x92\xD0\xB0\xD1\x81\xD1\x8F\r\n");
    EXPECT_EQ(settings_.ReadString("user", "login", ""), "Вася");
    settings_.WriteString("user", "name", "Ёж");
    EXPECT_EQ(ReadBytes(kPath), QByteArray("\xEF\xBB\xBF[user]\r\nlogin=\xD0\x92\xD0\xB0\xD1\x81"
                                           "\xD1\x8F\r\nname=\xD0\x81\xD0\xB6\r\n"));
}

TEST_F(SettingsTest, PathFollowsTheCurrentDirectory) {
    settings_.WriteInteger("user", "portal", 1);
    test::ScopedCurrentDir other;
    EXPECT_EQ(settings_.ReadInteger("user", "portal", 0), 0);
    settings_.WriteInteger("user", "portal", 0);
    EXPECT_TRUE(QFile::exists(other.FilePath("options.ini")));
    EXPECT_EQ(ReadBytes(dir_.FilePath("options.ini")), QByteArray("[user]\r\nportal=1\r\n"));
}

TEST_F(SettingsTest, RefusedWriteReportsThePathAndKeepsTheOldFile) {
    const QByteArray before = "[user]\r\nportal=1\r\n";
    WriteBytes(kPath, before);
    // The folder becomes read-only; root ignores that, so the write runs in a
    // child that drops to an unprivileged user first.
    ASSERT_EQ(chmod(QFile::encodeName(dir_.Path()).constData(), 0555), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(3);
        }
        try {
            settings_.WriteInteger("user", "portal", 0);
            _exit(1);
        } catch (const SettingsWriteError& e) {
            _exit(std::string(e.what()) == "Unable to write to ./options.ini" ? 0 : 2);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(QFile::encodeName(dir_.Path()).constData(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused, 2: wrong message, 3: cannot drop root";
    EXPECT_EQ(ReadBytes(kPath), before);
}

// Runs `write` in a child that is an unprivileged user (root ignores file
// modes); the child's exit code: 0 written, 1 refused, 3 cannot drop root.
int WriteAsUnprivileged(const std::function<void()>& write) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(3);
        }
        try {
            write();
            _exit(0);
        } catch (const SettingsWriteError&) {
            _exit(1);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SettingsTest, WritableFileInAFolderWhereNoFileCanBeMadeIsWrittenInPlace) {
    WriteBytes(kPath, "[user]\r\nportal=1\r\n");
    const QByteArray folder = QFile::encodeName(dir_.Path());
    ASSERT_EQ(chmod(QFile::encodeName(dir_.FilePath("options.ini")).constData(), 0666), 0);
    ASSERT_EQ(chmod(folder.constData(), 0555), 0);
    const int result = WriteAsUnprivileged([this] { settings_.WriteInteger("user", "portal", 0); });
    chmod(folder.constData(), 0700);
    EXPECT_EQ(result, 0) << "1: refused, 3: cannot drop root";
    EXPECT_EQ(ReadBytes(kPath), QByteArray("[user]\r\nportal=0\r\n"));
    EXPECT_EQ(QDir(dir_.Path()).entryList(QDir::Files), QStringList{"options.ini"});
}

TEST_F(SettingsTest, RefusedWriteWhenTheFolderIsMissing) {
    Settings nowhere("./no-such-folder/options.ini");
    try {
        nowhere.WriteBool("Options", "sCheckBox1", true);
        FAIL() << "accepted";
    } catch (const SettingsWriteError& e) {
        EXPECT_STREQ(e.what(), "Unable to write to ./no-such-folder/options.ini");
    }
}

// A writer that dies in the middle of writing the file leaves the old file
// whole. The child's file-size limit kills it (SIGXFSZ) exactly when the new
// content grows past the limit.
TEST_F(SettingsTest, WriteKilledHalfWayLeavesTheOldFileWhole) {
    const QByteArray before = "[user]\r\nbig=small\r\n[others]\r\nkeep=me\r\n";
    WriteBytes(kPath, before);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        const rlimit fileSize{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_CORE, &noCore);
        setrlimit(RLIMIT_FSIZE, &fileSize);
        try {
            settings_.WriteString("user", "big", QString(256 * 1024, u'b'));
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was expected to die mid-write";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    const QByteArray after = ReadBytes(kPath);
    EXPECT_TRUE(after == before) << "options.ini now holds " << after.size() << " bytes";
}

}  // namespace
}  // namespace kamora
