#pragma once
// Accounts under a throwaway accounts root, each a bot folder signing in at
// kamora-sim (in-process, with as many accounts as the test names), watched
// by a Supervisor that starts the real kamora-bot-nox of this build. The
// supervisor and the bots run in the same scaled time.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>
#include <map>
#include <memory>

#include "common/clock.h"
#include "common/cp1251.h"
#include "fleet/supervisor.h"
#include "support/built_program.h"
#include "support/scoped_current_dir.h"
#include "support/sim_fixture.h"

namespace kamora::test {

constexpr double kScale = 20;

// Waits, processing events, until `condition` holds or `ms` of real time pass.
inline bool WaitUntil(const std::function<bool()>& condition, int ms = 120000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

struct SimLogin {
    int portal;
    std::string login;
    std::string password;
};

class FleetTest : public testing::SimTest {
  protected:
    // Two accounts on VKontakte and one on Moi Mir, beside the demo ones.
    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions options;
        for (const SimLogin& login : SimLogins()) {
            sim::Account account;
            account.portal = login.portal;
            account.login = login.login;
            account.password = login.password;
            account.friends = {"11", "22"};
            options.accounts.push_back(account);
        }
        return options;
    }
    static std::vector<SimLogin> SimLogins() {
        return {{0, "anna@kamora.test", "anna-pass"},
                {0, "boris@kamora.test", "boris-pass"},
                {1, "vera@mail.ru", "vera-pass"}};
    }

    void SetUp() override {
        SimTest::SetUp();
        program_ = BuiltProgram(QStringLiteral("app/kamora-bot-nox"));
        ASSERT_TRUE(QFile::exists(program_)) << "set KAMORA_BUILD_DIR (ctest does)";
        root_ = dir_.FilePath(QStringLiteral("accounts"));
        ini_ = testing::WriteSimIni(Sim(), dir_.Path());
        // The bots keep the key of the saved passwords here.
        qputenv("XDG_DATA_HOME", dir_.FilePath(QStringLiteral("data")).toLocal8Bit());
    }
    void TearDown() override {
        if (supervisor_) {
            supervisor_->StopForExit();
            WaitUntil([&] { return supervisor_->AllEnded(); }, 60000);
            supervisor_.reset();
        }
        SimTest::TearDown();
    }

    // An account folder, its password in the clear as older files hold it;
    // "Сохранить логин и пароль" keeps the sign-in for the next start.
    void AddAccount(const QString& name, const SimLogin& login) {
        const QString folder = QDir(root_).filePath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(QStringLiteral("options.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToCp1251(
            QStringLiteral("[user]\r\nportal=%1\r\nlogin=%2\r\npass=%3\r\n"
                           "[Options]\r\nsCheckBox28=1\r\n")
                .arg(login.portal)
                .arg(QString::fromStdString(login.login), QString::fromStdString(login.password))));
    }

    FleetOptions Options() const {
        FleetOptions options;
        options.root = root_;
        options.botProgram = program_;
        options.botArguments = {QStringLiteral("--config"), ini_, QStringLiteral("--time-scale"),
                                QString::number(kScale)};
        // Generous in real time: the machine is shared.
        options.stopGraceMs = static_cast<int>(60000 * kScale);
        options.seed = 7;
        return options;
    }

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

    ScopedCurrentDir dir_;
    QString program_;
    QString root_;
    QString ini_;
    ScaledClock clock_{kScale};
    std::unique_ptr<Supervisor> supervisor_;
    std::map<QString, std::vector<QDateTime>> launches_;
    std::map<QString, std::vector<AccountState>> history_;
};

}  // namespace kamora::test
