#pragma once
// A Network wired to kamora-sim on loopback, with virtual time (every wait is
// instant and measurable) and the log lines collected.

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

#include "common/clock.h"
#include "common/service_config.h"
#include "net/network.h"
#include "store/activity_log.h"
#include "support/sim_fixture.h"

namespace kamora::test {

class NetworkTest : public kamora::testing::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        config_ = Config();
        log_ = std::make_unique<ActivityLog>(clock_, logDir_.filePath(QStringLiteral("log")));
        QObject::connect(log_.get(), &ActivityLog::LineAdded, log_.get(),
                         [this](const QString& line) { logged_.append(line); });
        network_ = std::make_unique<Network>(config_, clock_, *log_);
    }
    void TearDown() override {
        network_.reset();
        SimTest::TearDown();
    }

    // The logged texts without their "H:mm:ss: " time prefix.
    QStringList LoggedTexts() const {
        QStringList texts;
        for (const QString& line : logged_) {
            texts.append(line.section(QStringLiteral(": "), 1));
        }
        return texts;
    }
    QUrl Url(sim::Service service, const QString& pathAndQuery) {
        return QUrl(Base(service) + pathAndQuery);
    }
    QString Base(sim::Service service) { return QString::fromStdString(Sim().BaseUrl(service)); }
    std::vector<sim::RecordedRequest> Requests(sim::Service service) {
        return Sim().Requests(service);
    }
    void Fault(sim::Service service, sim::FaultKind kind, int count = 1, int delayMs = 0) {
        sim::Fault fault;
        fault.service = service;
        fault.kind = kind;
        fault.count = count;
        fault.delayMs = delayMs;
        Sim().InjectFault(fault);
    }

    ServiceConfig config_;
    VirtualClock clock_{QDateTime(QDate(2024, 3, 1), QTime(12, 0))};
    QTemporaryDir logDir_;
    std::unique_ptr<ActivityLog> log_;
    std::unique_ptr<Network> network_;
    QStringList logged_;
};

}  // namespace kamora::test
