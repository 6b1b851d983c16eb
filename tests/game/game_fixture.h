/*
 * Builds the chain the game tests call through: settings and player state first, then the log, the
 * network on top of it and GameApi on top of that. Tests change state_ or inject faults between
 * calls, then read the log texts and the recorded requests.
 */
#pragma once
// GameApi on a Network wired to kamora-sim, signed in as the sim's demo
// VKontakte player, with virtual time and the log lines collected.

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

#include "common/clock.h"
#include "common/service_config.h"
#include "common/state_record.h"
#include "game/game_api.h"
#include "net/network.h"
#include "store/activity_log.h"
#include "support/sim_fixture.h"

namespace kamora::test {

class GameApiTest : public kamora::testing::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        config_ = Config();
        state_.GameConfig = config_.GameConfig();
        SignInAs(VkAccount());
        log_ = std::make_unique<ActivityLog>(clock_, logDir_.filePath(QStringLiteral("log")));
        // Connected before the network exists, so no line it logs is missed.
        QObject::connect(log_.get(), &ActivityLog::LineAdded, log_.get(),
                         [this](const QString& line) { logged_.append(line); });
        network_ = std::make_unique<Network>(config_, clock_, *log_);
        api_ = std::make_unique<GameApi>(*network_, config_, state_);
    }
    void TearDown() override {
        // Torn down in reverse order of building: api_ was given a reference to the network, and
        // both go before the base class cleans up.
        api_.reset();
        network_.reset();
        SimTest::TearDown();
    }

    // Can be called again in mid-test; GameApi picks up the new values at its next signature.
    void SignInAs(const sim::Account& account) {
        state_.Portal = account.portal;
        state_.ViewerId = QString::fromStdString(account.viewerId);
        state_.AuthKey = QString::fromStdString(account.authKey);
    }
    QStringList LoggedTexts() const {
        QStringList texts;
        for (const QString& line : logged_) {
            // Keeps everything after the first ": ", so "a: b: c" gives "b: c" and a line without
            // the separator gives an empty text.
            texts.append(line.section(QStringLiteral(": "), 1));
        }
        return texts;
    }
    // By default one request is spoiled; tests pass -1 for a fault that lasts until it is cleared.
    void Fault(sim::Service service, sim::FaultKind kind, int count = 1, int delayMs = 0,
               const std::string& match = {}) {
        sim::Fault fault;
        fault.service = service;
        fault.kind = kind;
        fault.count = count;
        fault.delayMs = delayMs;
        fault.match = match;
        Sim().InjectFault(fault);
    }
    // Field names of a recorded form, in body order.
    static std::vector<std::string> FieldNames(const sim::RecordedRequest& request) {
        std::vector<std::string> names;
        for (const auto& field : request.fields) {
            names.push_back(field.first);
        }
        return names;
    }

    ServiceConfig config_;
    StateRecord state_;
    VirtualClock clock_{QDateTime(QDate(2024, 3, 1), QTime(12, 0))};
    // Declared before log_, so it is destroyed after it and the directory is removed only once the
    // log is gone.
    QTemporaryDir logDir_;
    std::unique_ptr<ActivityLog> log_;
    std::unique_ptr<Network> network_;
    std::unique_ptr<GameApi> api_;
    QStringList logged_;
};

}  // namespace kamora::test
