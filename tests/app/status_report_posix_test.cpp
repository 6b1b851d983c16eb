// What "--status" tells of folders as POSIX systems have them. A folder of
// another user needs POSIX file modes and a fork()ed child that becomes an
// unprivileged user with setuid(); the programs find the accounts folder under
// HOME, which a test can point elsewhere, while Windows programs ask the
// user's profile, which no variable moves. So these are not built for
// Windows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "status_report_fixture.h"
#include "store/folder_lock.h"

namespace kamora {
namespace {

// A folder of another user: root reads everything, so the check runs as nobody.
TEST_F(StatusReportTest, AFolderOfAnotherUserIsOneLineSayingSo) {
    const QString closed = Folder(QStringLiteral("closed"));
    SaveLogin(closed, QStringLiteral("secret"));
    ASSERT_EQ(chmod(QFile::encodeName(closed).constData(), 0700), 0);
    ASSERT_EQ(chmod(QFile::encodeName(root_.path()).constData(), 0755), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(3);
        }
        const AccountStatus status = ReadAccountStatus(closed, kNow);
        _exit(status.problem == QStringLiteral("cannot read the folder") ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (geteuid() != 0 && WEXITSTATUS(status) == 1) {
        GTEST_SKIP() << "the folder is this user's own: readable";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read all the same, 3: cannot drop root";
}

// The programs themselves: every folder under the template's accounts folder
// (in HOME), one line each in name order, or one JSON array; both entries.
TEST_F(StatusReportTest, TheProgramsListEveryAccountFolder) {
    if (qEnvironmentVariableIsEmpty("KAMORA_BUILD_DIR")) {
        GTEST_SKIP() << "KAMORA_BUILD_DIR is not set (ctest sets it)";
    }
    const QString accounts = root_.filePath(QStringLiteral(".local/share/kamora-bot/accounts"));
    const QString petya = Folder(QStringLiteral(".local/share/kamora-bot/accounts/petya"));
    const QString vasya = Folder(QStringLiteral(".local/share/kamora-bot/accounts/vasya"));
    SaveLogin(vasya, QStringLiteral("vasya@example.ru"));
    SaveState(petya, 5, QStringLiteral("petya@example.ru"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root_.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString build = qEnvironmentVariable("KAMORA_BUILD_DIR");
    const auto run = [&](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root_.path());
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const QString nox = build + QStringLiteral("/app/kamora-bot-nox");
    const QString lines = run(nox, {QStringLiteral("--status")});
    const QStringList each = lines.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(each.size(), 2) << lines.toStdString();
    EXPECT_TRUE(each[0].startsWith(petya + QStringLiteral(": petya@example.ru, stopped")))
        << lines.toStdString();
    EXPECT_TRUE(each[1].startsWith(vasya + QStringLiteral(": vasya@example.ru, stopped")))
        << lines.toStdString();
    EXPECT_EQ(run(build + QStringLiteral("/app/kamora-bot"),
                  {QStringLiteral("--headless"), QStringLiteral("--status")}),
              lines);

    const QJsonArray all =
        QJsonDocument::fromJson(
            run(nox, {QStringLiteral("--status"), QStringLiteral("--json")}).toUtf8())
            .array();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].toObject().value("login").toString(), QStringLiteral("petya@example.ru"));
    EXPECT_EQ(all[1].toObject().value("folder").toString(), vasya);

    // Named folders instead, in the order given, one of them not there.
    const QString named = run(nox, {QStringLiteral("--status"), vasya, accounts + "/nobody"});
    EXPECT_EQ(named, StatusLine(ReadAccountStatus(vasya, QDateTime::currentDateTime()),
                                QDateTime::currentDateTime()) +
                         QStringLiteral("\n") + accounts +
                         QStringLiteral("/nobody: no such folder\n"));
    EXPECT_FALSE(QFile::exists(QDir(vasya).filePath(FolderLock::FileName())));
    EXPECT_FALSE(QFile::exists(QDir(petya).filePath(QStringLiteral("options.ini"))));
}

}  // namespace
}  // namespace kamora
