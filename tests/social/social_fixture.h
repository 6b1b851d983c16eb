#pragma once
// The social sign-in on a running kamora-sim: the day log (its lines also
// kept in memory), the network and the sign-in, fresh for every test.

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "common/clock.h"
#include "common/service_config.h"
#include "common/state_record.h"
#include "net/network.h"
#include "social/sign_in.h"
#include "store/activity_log.h"
#include "support/sim_fixture.h"

namespace kamora::testing {

class SocialTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        config_ = Config();
        log_ = std::make_unique<ActivityLog>(clock_, dir_.filePath(QStringLiteral("log")));
        QObject::connect(log_.get(), &ActivityLog::LineAdded,
                         [this](const QString& line) { logLines_.append(line); });
        network_ = std::make_unique<Network>(config_, clock_, *log_);
        social_ = std::make_unique<SocialSignIn>(*network_, config_, state_);
    }

    QTemporaryDir dir_;
    VirtualClock clock_{QDateTime(QDate(2024, 3, 1), QTime(12, 0))};
    ServiceConfig config_;
    std::unique_ptr<ActivityLog> log_;
    std::unique_ptr<Network> network_;
    StateRecord state_;
    std::unique_ptr<SocialSignIn> social_;
    QStringList logLines_;
};

}  // namespace kamora::testing
