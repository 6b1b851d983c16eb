// "--status" over account folders made on disk as bots leave them: the state
// file, the lock, options.ini and the day's log, each written by the code
// that writes it in a running bot.
#include "app/status_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "common/clock.h"
#include "store/activity_log.h"
#include "store/folder_lock.h"
#include "store/settings.h"

namespace kamora {
namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0, 0));

class StatusReportTest : public ::testing::Test {
  protected:
    QString Folder(const QString& name) {
        const QString folder = root_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }
    static void SaveLogin(const QString& folder, const QString& login) {
        Settings(QDir(folder).filePath(QStringLiteral("options.ini")))
            .WriteString(QStringLiteral("user"), QStringLiteral("login"), login);
    }
    // By default as the bot of this process (the one that holds a lock taken
    // here) wrote it.
    static void SaveState(const QString& folder, qint64 nextInMinutes,
                          const QString& login = QStringLiteral("vasya@example.ru"),
                          qint64 pid = QCoreApplication::applicationPid()) {
        BotState state;
        state.login = login;
        state.portal = 0;
        state.lastCycle = kNow.addSecs(-3600);
        state.nextCycle = kNow.addSecs(nextInMinutes * 60);
        state.pid = pid;
        ASSERT_TRUE(WriteBotState(folder, state));
    }
    // The lines a bot logged at `when`, into the folder's log as it writes it.
    static void Log(const QString& folder, const QDateTime& when, const QStringList& messages) {
        VirtualClock clock(when);
        ActivityLog log(clock, QDir(folder).filePath(QStringLiteral("log")));
        for (const QString& message : messages) {
            log.WriteLog(message);
            clock.Advance(1000);
        }
    }

    QTemporaryDir root_;
};

struct RunCase {
    const char* name;
    bool stateFile;
    int nextInMinutes;
    bool writtenByAnEarlierRun;
    bool botRuns;
    bool stalled;
    const char* shown;  // the word of the line
};

class StatusRunCases : public StatusReportTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(StatusRunCases, TellsRunningStoppedAndStalled) {
    const RunCase& c = GetParam();
    const QString folder = Folder(QStringLiteral("acc"));
    if (c.stateFile) {
        SaveState(folder, c.nextInMinutes, QStringLiteral("vasya@example.ru"),
                  c.writtenByAnEarlierRun ? 1 : QCoreApplication::applicationPid());
    }
    std::unique_ptr<FolderLock> lock;
    if (c.botRuns) {
        lock = std::make_unique<FolderLock>(folder);
        ASSERT_EQ(lock->Acquire(), FolderLock::Outcome::Held);
    }
    const AccountStatus status = ReadAccountStatus(folder, kNow);
    EXPECT_TRUE(status.problem.isEmpty());
    EXPECT_EQ(status.runningPid, c.botRuns ? QCoreApplication::applicationPid() : 0);
    EXPECT_EQ(status.stalled, c.stalled);
    const QString line = StatusLine(status, kNow);
    EXPECT_TRUE(line.contains(QLatin1String(c.shown))) << line.toStdString();
    const QJsonObject json = StatusJson(status);
    EXPECT_EQ(json.value("running").toBool(), c.botRuns);
    EXPECT_EQ(json.value("stalled").toBool(), c.stalled);
    if (c.stateFile) {
        EXPECT_TRUE(line.contains(kNow.addSecs(c.nextInMinutes * 60).toString("HH:mm:ss")))
            << line.toStdString();
        EXPECT_EQ(json.value("nextCycle").toString(),
                  kNow.addSecs(c.nextInMinutes * 60).toString(Qt::ISODate));
    } else {
        EXPECT_TRUE(line.contains(QStringLiteral("last cycle -, next -"))) << line.toStdString();
        EXPECT_TRUE(json.value("nextCycle").isNull());
    }
    // Asking took nothing: a bot can start in a stopped folder at once.
    if (!c.botRuns) {
        EXPECT_FALSE(QFile::exists(QDir(folder).filePath(FolderLock::FileName())));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusRunCases,
    ::testing::Values(
        RunCase{"OnTime", true, 5, false, true, false, "running (pid "},
        RunCase{"LateWithinTheMargin", true, -10, false, true, false, "running (pid "},
        RunCase{"OverdueBeyondTheMargin", true, -20, false, true, true, "STALLED (pid "},
        RunCase{"OverdueButStopped", true, -120, false, false, false, "stopped"},
        RunCase{"RestartedOverAnOldState", true, -600, true, true, false, "running (pid "},
        RunCase{"RunningBeforeItsFirstCycle", false, 0, false, true, false, "running"},
        RunCase{"NeverRan", false, 0, false, false, false, "stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusReportTest, TodaysTotalsAndLastFailureComeFromTodaysLogOnly) {
    const QString folder = Folder(QStringLiteral("acc"));
    Log(folder, kNow.addDays(-1),
        {QStringLiteral("Выполнили задание на зоне."),
         QStringLiteral("Игровой сервер не доступен!")});
    Log(folder, QDateTime(kNow.date(), QTime(8, 0, 0)),
        {QStringLiteral("Выполнили задание на зоне."), QStringLiteral("Сервер не доступен!"),
         QStringLiteral("Выполнили задание на зоне."), QStringLiteral("Собрали папиросы(3)."),
         QStringLiteral("Не удалось собрать прибыль, попробуем в следующем цикле."),
         QStringLiteral("Прокачали бицуху друзьям(2 из 3)."),
         QStringLiteral("Собрали подогревы.")});
    const AccountStatus status = ReadAccountStatus(folder, kNow);
    EXPECT_EQ(status.today.missions, 2);
    EXPECT_EQ(status.today.cigarettes, 3);
    EXPECT_EQ(status.today.votes, 2);
    EXPECT_EQ(status.today.presentsCollected, 1);
    EXPECT_EQ(status.today.rewards, 0);
    const QString failure =
        QStringLiteral("8:00:04: Не удалось собрать прибыль, попробуем в следующем цикле.");
    EXPECT_EQ(status.lastFailure, failure);
    EXPECT_TRUE(StatusLine(status, kNow).endsWith(QStringLiteral("; last failure: ") + failure));
    const QJsonObject json = StatusJson(status);
    EXPECT_EQ(json.value("lastFailure").toString(), failure);
    EXPECT_EQ(json.value("today").toObject().value("missions").toInt(), 2);

    const QString quiet = Folder(QStringLiteral("quiet"));
    Log(quiet, QDateTime(kNow.date(), QTime(8, 0, 0)), {QStringLiteral("Собрали прибыль.")});
    const AccountStatus calm = ReadAccountStatus(quiet, kNow);
    EXPECT_TRUE(calm.lastFailure.isEmpty());
    EXPECT_FALSE(StatusLine(calm, kNow).contains(QStringLiteral("failure")));
    EXPECT_TRUE(StatusJson(calm).value("lastFailure").isNull());
}

TEST_F(StatusReportTest, TheLoginOfTheStateFileElseOfOptionsIni) {
    const QString both = Folder(QStringLiteral("both"));
    SaveLogin(both, QStringLiteral("сохранённый"));
    SaveState(both, 5, QStringLiteral("signed-in@example.ru"));
    EXPECT_EQ(ReadAccountStatus(both, kNow).login, QStringLiteral("signed-in@example.ru"));

    const QString optionsOnly = Folder(QStringLiteral("options-only"));
    SaveLogin(optionsOnly, QStringLiteral("вася"));
    EXPECT_EQ(ReadAccountStatus(optionsOnly, kNow).login, QStringLiteral("вася"));
    EXPECT_TRUE(StatusLine(ReadAccountStatus(optionsOnly, kNow), kNow)
                    .startsWith(optionsOnly + QStringLiteral(": вася, stopped")));

    const QString empty = Folder(QStringLiteral("empty"));
    EXPECT_TRUE(StatusLine(ReadAccountStatus(empty, kNow), kNow).contains("(no login)"));
    EXPECT_TRUE(QDir(empty).isEmpty()) << "reading creates nothing";
}

TEST_F(StatusReportTest, AFolderThatCannotBeReadIsOneLineSayingSo) {
    const QString file = root_.filePath(QStringLiteral("a-file"));
    QFile(file).open(QIODevice::WriteOnly);
    for (const QString& folder : {root_.filePath(QStringLiteral("missing")), file}) {
        const AccountStatus status = ReadAccountStatus(folder, kNow);
        EXPECT_FALSE(status.problem.isEmpty());
        const QString line = StatusLine(status, kNow);
        EXPECT_EQ(line, folder + QStringLiteral(": ") + status.problem);
        EXPECT_FALSE(line.contains(u'\n'));
        EXPECT_EQ(StatusJson(status).value("error").toString(), status.problem);
    }

    // A folder of another user: root reads everything, so the check runs as nobody.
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
