// A power cut while the program writes its files, played by killing a writer
// outright (SIGKILL, or TerminateProcess on Windows) at random moments
// (bench_power_cut does the same hundreds of times).
// KAMORA_POWER_CUT_SEED=<seed> repeats a failed run's moments.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <random>

#include "store/power_cut_rig.h"

namespace kamora {
namespace {

using test::PowerCutFile;
using test::PowerCutOutcomes;

constexpr int kKills = 8;

// The writer is this program again, running only the case below.
TEST(PowerCutWriter, WritesUntilKilled) {
    if (!test::IsPowerCutWriter()) {
        GTEST_SKIP() << "the writer of the power-cut tests; runs only in the child they start";
    }
    const int status = test::RunPowerCutWriter();
    FAIL() << "the writer stopped with status " << status;
}

quint64 Seed() {
    bool ok = false;
    const quint64 given = qEnvironmentVariable("KAMORA_POWER_CUT_SEED").toULongLong(&ok);
    return ok ? given : std::random_device()();
}

PowerCutOutcomes KillWriterOf(PowerCutFile file, quint64 seed) {
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    const test::WriterCommand writer{
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=PowerCutWriter.WritesUntilKilled")}};
    return test::RunPowerCuts(file, writer, folder.path(), kKills, seed);
}

}  // namespace
}  // namespace kamora

namespace kamora::test {
void PrintTo(PowerCutFile file, std::ostream* os) {
    *os << (file == PowerCutFile::Settings ? "options.ini" : "the day's log");
}
}  // namespace kamora::test

namespace kamora {
namespace {

class PowerCut : public ::testing::TestWithParam<PowerCutFile> {};

// Settings: others' lines stay byte for byte, each written key holds its last
// returned value, and the key being written its old or its new value.
// Log: whole lines only, a line cut short is ended by the next write.
TEST_P(PowerCut, FileHoldsOldOrNewStateAfterEveryKill) {
    const quint64 seed = Seed();
    SCOPED_TRACE(testing::Message() << "KAMORA_POWER_CUT_SEED=" << seed);
    const PowerCutOutcomes outcomes = KillWriterOf(GetParam(), seed);
    EXPECT_EQ(outcomes.kills, kKills);
    EXPECT_EQ(outcomes.broken, 0) << outcomes.faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, PowerCut,
                         ::testing::Values(PowerCutFile::Settings, PowerCutFile::Log),
                         [](const auto& info) {
                             return std::string(info.param == PowerCutFile::Settings ? "Settings"
                                                                                     : "Log");
                         });

}  // namespace
}  // namespace kamora
