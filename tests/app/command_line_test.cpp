// The program entry's command line, and the program itself where no window
// is needed.
#include <gtest/gtest.h>

#include <QProcess>

#include "app/command_line.h"
#include "command_line_fixture.h"

namespace kamora::test {
namespace {

struct ArgumentsCase {
    const char* name;
    QStringList arguments;
    // When false, only the presence of an error is checked, and the two expected values after it
    // are mere fillers.
    bool usable;
    // Zero is what the options hold when no scale was given; a zero given on the command line is
    // refused.
    double timeScale;
    ScreenshotMoment moment;
};

class ArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

// The program name is put in front because the parser takes a full argument list, as main receives
// it.
TEST_P(ArgumentsTest, Parses) {
    const ArgumentsCase& c = GetParam();
    const WindowOptions options = ParseWindowOptions(QStringList{"kamora-bot"} + c.arguments);
    EXPECT_EQ(options.error.isEmpty(), c.usable) << options.error.toStdString();
    if (c.usable) {
        EXPECT_DOUBLE_EQ(options.timeScale, c.timeScale);
        EXPECT_EQ(options.screenshotMoment, c.moment);
    }
}

// In ConfigValueIsNotAnOption the word after --config is taken as its file name, though it looks
// like an option. The scale therefore stays 0, and no value is reported missing, as it is for
// --time-scale alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsTest,
    ::testing::Values(
        ArgumentsCase{"None", {}, true, 0, ScreenshotMoment::SignedOut},
        ArgumentsCase{"ConfigValueIsNotAnOption",
                      {"--config", "--time-scale"},
                      true,
                      0,
                      ScreenshotMoment::SignedOut},
        ArgumentsCase{"TimeScale", {"--time-scale", "60"}, true, 60, ScreenshotMoment::SignedOut},
        ArgumentsCase{"TimeScaleNotANumber", {"--time-scale", "fast"}, false, 0, {}},
        ArgumentsCase{"TimeScaleZero", {"--time-scale", "0"}, false, 0, {}},
        ArgumentsCase{"TimeScaleMissing", {"--time-scale"}, false, 0, {}},
        ArgumentsCase{"ConfigMissing", {"--config"}, false, 0, {}},
        ArgumentsCase{"Unknown", {"--fast"}, false, 0, {}},
        ArgumentsCase{"Screenshot",
                      {"--screenshot", "a.png", "--screenshot-when", "running"},
                      true,
                      0,
                      ScreenshotMoment::Running},
        ArgumentsCase{"ScreenshotMomentUnknown", {"--screenshot-when", "later"}, false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, HelpPrintsUsage) {
    const ProgramRun run = RunProgram({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("Usage: kamora-bot")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("--config FILE"));
    EXPECT_TRUE(run.out.contains("--headless"));
}

// A command line that cannot be used ends with 2, and standard error carries both the offending
// option and the usage text.
TEST_F(ProgramTest, UnusableCommandLineExitsWithUsage) {
    const ProgramRun run = RunProgram({"--time-scale", "fast"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--time-scale")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Usage: kamora-bot"));
}

TEST_F(ProgramTest, HeadlessIsHandedOverBeforeAnyWindow) {
    // No display at all: a window program would fail to start.
    QProcess process;
    // Asks for the X11 platform with no display to reach. Had a window application been created
    // first, Qt would have aborted with a message naming xcb, so a normal exit without that word
    // shows that the headless mode took over earlier.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.start(Program(), {"--headless", "--help"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QString::fromUtf8(process.readAllStandardError()).contains("xcb"));
}

// All of the standard output is compared, so neither mode may print anything besides the version
// line.
TEST_F(ProgramTest, VersionOfBothModes) {
    for (const QStringList& arguments : {QStringList{"--version"}, {"--headless", "--version"}}) {
        const ProgramRun run = RunProgram(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "kamora-bot 1.1.3\n") << arguments.join(' ').toStdString();
    }
}

TEST_F(ProgramTest, HeadlessUsageNamesTheProgramNotItsPath) {
    const ProgramRun run = RunProgram({"--headless", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("Usage: kamora-bot --headless")) << run.out.toStdString();
    // The program is started by its full path inside the build folder, so that folder would show
    // up here if the usage text repeated the path. The fixture has made sure that the variable is
    // set.
    EXPECT_FALSE(run.out.contains(qEnvironmentVariable("KAMORA_BUILD_DIR")));
    // The spaces around 3 and 6 match them as separate entries, not as digits inside some other
    // number or word.
    for (const char* code :
         {"  3  ", "  6  ", "KAMORA_PASSWORD", "section \"user\"", "--status", "--json"}) {
        EXPECT_TRUE(run.out.contains(code)) << code;
    }
}

}  // namespace
}  // namespace kamora::test
