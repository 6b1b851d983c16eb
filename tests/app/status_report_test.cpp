// "--status" over account folders made on disk as bots leave them: the state
// file, the lock, options.ini and the day's log, each written by the code
// that writes it in a running bot.
#include "app/status_report.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <memory>

#include "status_report_fixture.h"
#include "store/folder_lock.h"

namespace kamora {
namespace {

// The tests build an account folder, read it once with ReadAccountStatus and check the same result
// in two forms, the text of StatusLine and the object of StatusJson. RunCase rows vary the state
// file, its age and the lock to tell running, stopped and stalled apart. The other tests cover the
// log, the source of the login and folders that cannot be read. Times are measured from the fixed
// kNow, so the outcome does not depend on the real clock.
struct RunCase {
    const char* name;
    bool stateFile;
    // Minutes from kNow to the next cycle in the state file; negative means overdue. It has no
    // effect when stateFile is false.
    int nextInMinutes;
    // Whether the state file carries a pid other than that of the process holding the lock.
    bool writtenByAnEarlierRun;
    bool botRuns;
    bool stalled;
    const char* shown;  // the word of the line
};

class StatusRunCases : public StatusReportTest, public ::testing::WithParamInterface<RunCase> {};

// The running bot is this test process itself: it holds the folder's lock, so its own pid is the
// one to be reported.
TEST_P(StatusRunCases, TellsRunningStoppedAndStalled) {
    const RunCase& c = GetParam();
    const QString folder = Folder(QStringLiteral("acc"));
    if (c.stateFile) {
        // Pid 1 differs from the pid of this process, which makes the file look like one left by
        // another run.
        SaveState(folder, c.nextInMinutes, QStringLiteral("vasya@example.ru"),
                  c.writtenByAnEarlierRun ? 1 : QCoreApplication::applicationPid());
    }
    // Declared outside the if, so that the lock stays held through the reading below.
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
        // With kNow at 12:00:00, 5 minutes gives 12:05:00 and -20 gives 11:40:00. An overdue time
        // is shown as it stands.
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
        // Checked for stopped folders only, because in the other cases the test has taken the lock
        // itself.
        EXPECT_FALSE(QFile::exists(QDir(folder).filePath(FolderLock::FileName())));
    }
}

// Ten minutes late is still running and twenty is stalled, so the margin lies between them.
// Without a lock, even two hours late is just stopped. An old state of another pid, 600 minutes
// overdue, does not make a restarted bot stalled. The names become test names, so they must be
// unique and made of letters and digits.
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
    // Counting yesterday's file too would make three missions instead of two.
    Log(folder, kNow.addDays(-1),
        {QStringLiteral("Выполнили задание на зоне."),
         QStringLiteral("Игровой сервер не доступен!")});
    // Log moves its clock one second per message, so the fifth one, the failed profit, carries
    // 8:00:04. It is the later of two failures and the one expected; as a failure it must not
    // count as a reward.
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
    // No failure is a JSON null, not an empty string.
    EXPECT_TRUE(StatusJson(calm).value("lastFailure").isNull());
}

TEST_F(StatusReportTest, TheLoginOfTheStateFileElseOfOptionsIni) {
    const QString both = Folder(QStringLiteral("both"));
    SaveLogin(both, QStringLiteral("сохранённый"));
    // The two logins differ, so the check shows which source wins.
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
    // The temporary QFile closes at the end of the statement and leaves an empty plain file where
    // a folder is expected.
    QFile(file).open(QIODevice::WriteOnly);
    for (const QString& folder : {root_.filePath(QStringLiteral("missing")), file}) {
        const AccountStatus status = ReadAccountStatus(folder, kNow);
        EXPECT_FALSE(status.problem.isEmpty());
        const QString line = StatusLine(status, kNow);
        // The line holds the problem and nothing else: no login, times or totals.
        EXPECT_EQ(line, folder + QStringLiteral(": ") + status.problem);
        EXPECT_FALSE(line.contains(u'\n'));
        EXPECT_EQ(StatusJson(status).value("error").toString(), status.problem);
    }
}

}  // namespace
}  // namespace kamora
