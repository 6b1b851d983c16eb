// Writes the system refuses and writers that die half-way. The refusals
// come from POSIX file modes, seen by an unprivileged user that a fork()ed
// child becomes with setuid(); the death from a child's file-size limit
// (setrlimit, SIGXFSZ). Windows has none of these, so they are not built
// there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <functional>

#include "settings_fixture.h"
#include "store/settings.h"
#include "support/file_bytes.h"

namespace kamora {
namespace {

using test::ReadBytes;
using test::WriteBytes;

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
