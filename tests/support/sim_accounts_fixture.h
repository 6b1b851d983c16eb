#pragma once
// Accounts under a throwaway accounts root that sign in at kamora-sim
// (in-process, with the accounts the test names), their bots the real
// kamora-bot-nox of this build, all in the same scaled time. What the fleet
// and the accounts window tests set up alike; each adds what it watches.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <functional>
#include <vector>

#include "common/clock.h"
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
    QString login;
    QString password;
};

class SimAccountsTest : public testing::SimTest {
  protected:
    // The sim's accounts, beside the demo ones; each has two friends.
    virtual std::vector<SimLogin> SimLogins() const = 0;

    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions options;
        for (const SimLogin& login : SimLogins()) {
            sim::Account account;
            account.portal = login.portal;
            account.login = login.login.toStdString();
            account.password = login.password.toStdString();
            account.friends = {"11", "22"};
            options.accounts.push_back(account);
        }
        return options;
    }

    void SetUp() override {
        SimTest::SetUp();
        program_ = BuiltProgram(QStringLiteral("app/kamora-bot-nox"));
        ASSERT_TRUE(QFile::exists(program_)) << "set KAMORA_BUILD_DIR (ctest does)";
        root_ = dir_.FilePath(QStringLiteral("accounts"));
        ini_ = testing::WriteSimIni(Sim(), dir_.Path());
        // The bots keep the key of the saved passwords in their data folder.
        qputenv("XDG_DATA_HOME", dir_.FilePath(QStringLiteral("data")).toLocal8Bit());
    }

    // The bots pointed at the sim, in the tests' time; `leadingArguments`
    // before the rest of their command line.
    FleetOptions SimFleetOptions(quint32 seed, const QStringList& leadingArguments = {}) const {
        FleetOptions options;
        options.root = root_;
        options.botProgram = program_;
        options.botArguments = leadingArguments;
        options.botArguments << QStringLiteral("--config") << ini_ << QStringLiteral("--time-scale")
                             << QString::number(kScale);
        // Generous in real time: the machine is shared.
        options.stopGraceMs = static_cast<int>(60000 * kScale);
        options.seed = seed;
        return options;
    }

    ScopedCurrentDir dir_;
    QString program_;
    QString root_;
    QString ini_;
    ScaledClock clock_{kScale};
};

}  // namespace kamora::test
