// The supervisor against real bots: kamora-bot-nox processes of this build
// signing in at kamora-sim, in scaled time.
#include <QProcess>
#include <algorithm>

#include "fleet/running_list.h"
#include "fleet_fixture.h"
#include "store/folder_lock.h"

namespace kamora::test {
namespace {

TEST_F(FleetTest, StartAllSpreadsTheSignInsAndStopAllEndsEveryBotPolitely) {
    const auto logins = SimLogins();
    AddAccount(QStringLiteral("anna"), logins[0]);
    AddAccount(QStringLiteral("boris"), logins[1]);
    AddAccount(QStringLiteral("vera"), logins[2]);
    Supervisor& fleet = MakeSupervisor();
    ASSERT_EQ(fleet.Names(), (QStringList{"anna", "boris", "vera"}));

    fleet.StartAll();
    for (const QString& name : fleet.Names()) {
        ASSERT_TRUE(WaitUntil([&] {
            const AccountView* view = fleet.View(name);
            return view->state == AccountState::Running && view->nextCycle.isValid();
        })) << name.toStdString()
            << ": " << StateText(*fleet.View(name), clock_.Now()).toStdString();
    }
    // The sign-ins came one after the other, at least the shortest gap apart.
    std::vector<QDateTime> starts;
    for (const auto& [name, times] : launches_) {
        ASSERT_EQ(times.size(), 1u) << name.toStdString();
        starts.push_back(times.front());
    }
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i - 1].msecsTo(starts[i]), 5000) << "sign-in " << i;
    }
    for (const QString& name : fleet.Names()) {
        const AccountView& view = *fleet.View(name);
        EXPECT_TRUE(std::find(history_[name].begin(), history_[name].end(),
                              AccountState::Waiting) != history_[name].end());
        EXPECT_FALSE(view.login.isEmpty());
        EXPECT_GE(view.energy, 0) << name.toStdString();
        EXPECT_GT(view.today.missions + view.today.cigarettes + view.today.rewards, 0);
        EXPECT_FALSE(view.lastLine.isEmpty());
        EXPECT_GT(view.pid, 0);
    }
    EXPECT_EQ(fleet.View(QStringLiteral("vera"))->portal, 1);
    EXPECT_EQ(ReadRunningList(root_), (QSet<QString>{"anna", "boris", "vera"}));

    fleet.StopAll();
    ASSERT_TRUE(WaitUntil([&] { return fleet.AllEnded(); }, 90000));
    for (const QString& name : fleet.Names()) {
        const AccountView& view = *fleet.View(name);
        EXPECT_EQ(view.state, AccountState::Stopped) << name.toStdString();
        EXPECT_EQ(view.exitCode, 0) << name.toStdString();
        EXPECT_FALSE(view.crashed) << name.toStdString();
        // Its lock went with it: the folder is free.
        EXPECT_EQ(FolderLock(view.folder).RunningOwner(), 0);
    }
    EXPECT_TRUE(ReadRunningList(root_).isEmpty());
}

TEST_F(FleetTest, AWrongPasswordNeedsThePlayerAndIsNotStartedAgain) {
    AddAccount(QStringLiteral("anna"), {0, "anna@kamora.test", "not-her-password"});
    Supervisor& fleet = MakeSupervisor();
    fleet.Start(QStringLiteral("anna"));
    ASSERT_TRUE(WaitForState(QStringLiteral("anna"), AccountState::NeedsYou));
    const AccountView& view = *fleet.View(QStringLiteral("anna"));
    EXPECT_EQ(view.exitCode, 4);
    EXPECT_TRUE(StateText(view, clock_.Now()).startsWith(QStringLiteral("нужны вы: ")));
    EXPECT_TRUE(view.needsYou.contains(QStringLiteral("логин и пароль")));
    EXPECT_FALSE(view.botMessage.isEmpty());
    // Longer than the first pause after a fault: nothing started it again.
    QThread::msleep(static_cast<unsigned long>(3 * Options().firstRestartMs / kScale));
    QCoreApplication::processEvents();
    EXPECT_EQ(launches_[QStringLiteral("anna")].size(), 1u);
    EXPECT_EQ(StateOf(QStringLiteral("anna")), AccountState::NeedsYou);
}

TEST_F(FleetTest, APasswordInTheSupervisorsEnvironmentReachesNoBot) {
    AddAccount(QStringLiteral("vera"), SimLogins()[2]);
    qputenv("KAMORA_PASSWORD", "anna-pass");
    Supervisor& fleet = MakeSupervisor();
    fleet.Start(QStringLiteral("vera"));
    const bool running = WaitForState(QStringLiteral("vera"), AccountState::Running);
    qunsetenv("KAMORA_PASSWORD");
    EXPECT_TRUE(running)
        << StateText(*fleet.View(QStringLiteral("vera")), clock_.Now()).toStdString();
}

TEST_F(FleetTest, AFolderThatAnotherBotHoldsRunsElsewhereUntilItIsFree) {
    AddAccount(QStringLiteral("boris"), SimLogins()[1]);
    const QString folder = QDir(root_).filePath(QStringLiteral("boris"));
    // A bot that a unit or a lone window runs there.
    QProcess other;
    other.setWorkingDirectory(folder);
    other.setStandardOutputFile(QProcess::nullDevice());
    other.setStandardErrorFile(QProcess::nullDevice());
    other.start(program_, {QStringLiteral("--config"), ini_, QStringLiteral("--time-scale"),
                           QString::number(kScale)});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return FolderLock(folder).RunningOwner() != 0; }, 60000));

    FleetOptions options = Options();
    options.watchEveryMs = 5000;
    Supervisor& fleet = MakeSupervisor(options);
    const AccountView& view = *fleet.View(QStringLiteral("boris"));
    EXPECT_EQ(view.state, AccountState::RunsElsewhere);
    EXPECT_EQ(view.pid, other.processId());
    fleet.Start(QStringLiteral("boris"));
    EXPECT_EQ(view.state, AccountState::RunsElsewhere);
    EXPECT_TRUE(launches_[QStringLiteral("boris")].empty());
    EXPECT_EQ(StateText(view, clock_.Now()),
              QStringLiteral("работает в другом месте (процесс %1)").arg(other.processId()));

    // Once the other bot has ended, the account the player wants here runs.
    other.terminate();
    ASSERT_TRUE(other.waitForFinished(60000));
    ASSERT_TRUE(WaitForState(QStringLiteral("boris"), AccountState::Running));
    EXPECT_EQ(launches_[QStringLiteral("boris")].size(), 1u);
}

TEST_F(FleetTest, TheAccountsLeftRunningStartAgainInTheNextSupervisor) {
    AddAccount(QStringLiteral("anna"), SimLogins()[0]);
    AddAccount(QStringLiteral("vera"), SimLogins()[2]);
    {
        Supervisor& fleet = MakeSupervisor();
        fleet.Start(QStringLiteral("vera"));
        ASSERT_TRUE(WaitForState(QStringLiteral("vera"), AccountState::Running));
        fleet.StopForExit();
        // Commands that come while the program ends (from Telegram, say)
        // start nothing and change nothing it keeps in mind: a bot started
        // now would outlive the end or be killed by it.
        fleet.Start(QStringLiteral("vera"));
        fleet.Restart(QStringLiteral("vera"));
        fleet.StartAll();
        ASSERT_TRUE(WaitUntil([&] { return fleet.AllEnded(); }, 90000));
        EXPECT_EQ(fleet.View(QStringLiteral("vera"))->exitCode, 0);
        QThread::msleep(static_cast<unsigned long>(2 * Options().firstRestartMs / kScale));
        QCoreApplication::processEvents();
        EXPECT_TRUE(fleet.AllEnded());
        EXPECT_EQ(launches_[QStringLiteral("vera")].size(), 1u);
        EXPECT_EQ(StateOf(QStringLiteral("anna")), AccountState::Stopped);
        EXPECT_EQ(ReadRunningList(root_), (QSet<QString>{"vera"}));
        supervisor_.reset();
    }
    Supervisor& next = MakeSupervisor();
    next.StartRemembered();
    ASSERT_TRUE(WaitForState(QStringLiteral("vera"), AccountState::Running));
    EXPECT_EQ(StateOf(QStringLiteral("anna")), AccountState::Stopped);
}

}  // namespace
}  // namespace kamora::test
