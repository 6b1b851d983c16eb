// A bot killed outright (SIGKILL, as the out-of-memory killer or a player's
// `kill -9` ends it) is started again, after a pause that grows with each
// fault in a row. POSIX: the test sends the signal itself.
#include <signal.h>

#include "fleet_fixture.h"

namespace kamora::test {
namespace {

TEST_F(FleetTest, AKilledBotIsStartedAgainAfterAPauseThatGrows) {
    AddAccount(QStringLiteral("anna"), SimLogins()[0]);
    Supervisor& fleet = MakeSupervisor();
    const QString anna = QStringLiteral("anna");
    const AccountView& view = *fleet.View(anna);
    fleet.Start(anna);
    ASSERT_TRUE(WaitForState(anna, AccountState::Running));
    const qint64 first = view.pid;
    ASSERT_GT(first, 0);

    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);
    ASSERT_TRUE(WaitForState(anna, AccountState::Restarting, 60000));
    EXPECT_TRUE(view.crashed);
    EXPECT_EQ(view.faults, 1);
    EXPECT_EQ(view.since.msecsTo(view.restartAt), Options().firstRestartMs);

    // Killed again while it signs in, before a cycle went through: twice the pause.
    ASSERT_TRUE(WaitForState(anna, AccountState::SigningIn, 60000));
    ASSERT_TRUE(WaitUntil([&] { return view.pid != 0 && view.pid != first; }, 60000));
    ASSERT_EQ(::kill(static_cast<pid_t>(view.pid), SIGKILL), 0);
    ASSERT_TRUE(WaitForState(anna, AccountState::Restarting, 60000));
    EXPECT_EQ(view.faults, 2);
    EXPECT_EQ(view.since.msecsTo(view.restartAt), 2 * Options().firstRestartMs);

    ASSERT_TRUE(WaitForState(anna, AccountState::Running));
    EXPECT_EQ(launches_[anna].size(), 3u);
    ASSERT_TRUE(WaitUntil([&] { return view.nextCycle.isValid(); }));
    EXPECT_EQ(view.faults, 0);
}

}  // namespace
}  // namespace kamora::test
