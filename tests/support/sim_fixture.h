#pragma once
// Running kamora-sim in-process for a test: the configuration that points the
// program at it, and a fixture that starts it before and stops it after each
// test.

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "common/service_config.h"
#include "sim/sim_server.h"
#include "sim/world.h"

namespace kamora::testing {

// Every address and secret of the program, taken from the running sim (no
// configuration file involved).
ServiceConfig SimServiceConfig(const sim::SimServer& sim);

// Writes the sim's kamora.ini into `dir`; returns the file's path.
QString WriteSimIni(const sim::SimServer& sim, const QString& dir);

class SimTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Override to run the sim with other accounts, secrets or world rules.
    virtual sim::SimOptions MakeSimOptions() const { return {}; }

    sim::SimServer& Sim() { return *sim_; }
    sim::World& TheWorld() { return sim_->TheWorld(); }
    ServiceConfig Config() const { return SimServiceConfig(*sim_); }
    const sim::Account& VkAccount() const { return sim_->DemoAccount(0); }
    const sim::Account& MoiMirAccount() const { return sim_->DemoAccount(1); }

  private:
    std::unique_ptr<sim::SimServer> sim_;
};

}  // namespace kamora::testing
