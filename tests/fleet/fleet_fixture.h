#pragma once
// Accounts under a throwaway accounts root, each a bot folder signing in at
// kamora-sim (in-process, with as many accounts as the test names), watched
// by a Supervisor that starts the real kamora-bot-nox of this build. The
// supervisor and the bots run in the same scaled time.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <map>
#include <memory>
#include <vector>

#include "common/cp1251.h"
#include "support/sim_accounts_fixture.h"

namespace kamora::test {

class FleetTest : public SimAccountsTest {
  protected:
    // Two accounts on VKontakte and one on Moi Mir, beside the demo ones.
    std::vector<SimLogin> SimLogins() const override {
        return {{0, QStringLiteral("anna@kamora.test"), QStringLiteral("anna-pass")},
                {0, QStringLiteral("boris@kamora.test"), QStringLiteral("boris-pass")},
                {1, QStringLiteral("vera@mail.ru"), QStringLiteral("vera-pass")}};
    }

    void TearDown() override {
        if (supervisor_) {
            supervisor_->StopForExit();
            WaitUntil([&] { return supervisor_->AllEnded(); }, 60000);
            supervisor_.reset();
        }
        SimAccountsTest::TearDown();
    }

    // An account folder, its password in the clear as older files hold it;
    // "Сохранить логин и пароль" keeps the sign-in for the next start.
    void AddAccount(const QString& name, const SimLogin& login) {
        const QString folder = QDir(root_).filePath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(QStringLiteral("options.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToCp1251(QStringLiteral("[user]\r\nportal=%1\r\nlogin=%2\r\npass=%3\r\n"
                                           "[Options]\r\nsCheckBox28=1\r\n")
                                .arg(login.portal)
                                .arg(login.login, login.password)));
    }

    FleetOptions Options() const { return SimFleetOptions(7); }

    Supervisor& MakeSupervisor(const FleetOptions& options) {
        supervisor_ = std::make_unique<Supervisor>(clock_, options);
        QObject::connect(
            supervisor_.get(), &Supervisor::AccountChanged, [this](const QString& name) {
                const AccountView* view = supervisor_->View(name);
                if (view != nullptr && view->state == AccountState::SigningIn &&
                    (history_[name].empty() || history_[name].back() != AccountState::SigningIn)) {
                    launches_[name].push_back(clock_.Now());
                }
                if (view != nullptr &&
                    (history_[name].empty() || history_[name].back() != view->state)) {
                    history_[name].push_back(view->state);
                }
            });
        return *supervisor_;
    }
    Supervisor& MakeSupervisor() { return MakeSupervisor(Options()); }

    AccountState StateOf(const QString& name) const {
        const AccountView* view = supervisor_->View(name);
        return view == nullptr ? AccountState::Stopped : view->state;
    }
    bool WaitForState(const QString& name, AccountState state, int ms = 120000) {
        return WaitUntil([&] { return StateOf(name) == state; }, ms);
    }

    std::unique_ptr<Supervisor> supervisor_;
    std::map<QString, std::vector<QDateTime>> launches_;
    std::map<QString, std::vector<AccountState>> history_;
};

}  // namespace kamora::test
