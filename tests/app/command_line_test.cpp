// The program entry's command line, and the program itself where no window
// is needed.
#include <gtest/gtest.h>

#include <QProcess>

#include "app/command_line.h"

namespace kamora::test {
namespace {

struct ArgumentsCase {
    const char* name;
    QStringList arguments;
    bool usable;
    double timeScale;
    ScreenshotMoment moment;
};

class ArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ArgumentsTest, Parses) {
    const ArgumentsCase& c = GetParam();
    const WindowOptions options = ParseWindowOptions(QStringList{"kamora-bot"} + c.arguments);
    EXPECT_EQ(options.error.isEmpty(), c.usable) << options.error.toStdString();
    if (c.usable) {
        EXPECT_DOUBLE_EQ(options.timeScale, c.timeScale);
        EXPECT_EQ(options.screenshotMoment, c.moment);
    }
}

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

struct DisplayCase {
    const char* name;
    QStringList variables;  // NAME=value
    bool available;
};

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTest, JudgedFromTheEnvironment) {
    QProcessEnvironment environment;
    for (const QString& variable : GetParam().variables) {
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    }
    EXPECT_EQ(DisplayLooksAvailable(environment), GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayTest,
    ::testing::Values(
        DisplayCase{"Nothing", {}, false}, DisplayCase{"EmptyDisplay", {"DISPLAY="}, false},
        DisplayCase{"X11", {"DISPLAY=:0"}, true},
        DisplayCase{"Wayland", {"WAYLAND_DISPLAY=wayland-0"}, true},
        DisplayCase{"XcbWithoutDisplay", {"QT_QPA_PLATFORM=xcb"}, false},
        DisplayCase{
            "XcbOnWaylandOnly", {"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0"}, false},
        DisplayCase{"WaylandThenXcb", {"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:1"}, true},
        DisplayCase{"Offscreen", {"QT_QPA_PLATFORM=offscreen"}, true},
        DisplayCase{"VncWithArguments", {"QT_QPA_PLATFORM=vnc:size=800x600"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

QString Program() {
    return qEnvironmentVariable("KAMORA_BUILD_DIR") + QStringLiteral("/app/kamora-bot");
}

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

QProcessEnvironment OffscreenEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

ProgramRun RunProgram(const QStringList& arguments,
                      const QProcessEnvironment& environment = OffscreenEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(Program(), arguments);
    ProgramRun run;
    if (process.waitForFinished(30000)) {
        run.exitCode = process.exitCode();
    } else {
        process.kill();
        process.waitForFinished();
    }
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("KAMORA_BUILD_DIR")) {
            GTEST_SKIP() << "KAMORA_BUILD_DIR is not set (ctest sets it)";
        }
    }
};

TEST_F(ProgramTest, HelpPrintsUsage) {
    const ProgramRun run = RunProgram({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("Usage: kamora-bot")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("--config FILE"));
    EXPECT_TRUE(run.out.contains("--headless"));
}

TEST_F(ProgramTest, UnusableCommandLineExitsWithUsage) {
    const ProgramRun run = RunProgram({"--time-scale", "fast"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--time-scale")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Usage: kamora-bot"));
}

TEST_F(ProgramTest, HeadlessIsHandedOverBeforeAnyWindow) {
    // No display at all: a window program would fail to start.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.start(Program(), {"--headless", "--help"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QString::fromLocal8Bit(process.readAllStandardError()).contains("xcb"));
}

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
    EXPECT_FALSE(run.out.contains(qEnvironmentVariable("KAMORA_BUILD_DIR")));
    for (const char* code :
         {"  3  ", "  6  ", "KAMORA_PASSWORD", "section \"user\"", "--status", "--json"}) {
        EXPECT_TRUE(run.out.contains(code)) << code;
    }
}

// Without a display the window cannot open: one line says so and names the
// headless mode, and the program ends with code 1 instead of an abort.
TEST_F(ProgramTest, WindowWithoutADisplaySaysSoInOneLine) {
    QProcessEnvironment none = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        none.remove(QString::fromLatin1(name));
    }
    QProcessEnvironment unreachable = none;
    unreachable.insert(QStringLiteral("DISPLAY"), QStringLiteral(":87"));  // no such X server
    unreachable.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const QProcessEnvironment& environment : {none, unreachable}) {
        const ProgramRun run = RunProgram({}, environment);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("no display")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("--headless")) << run.err.toStdString();
    }
}

}  // namespace
}  // namespace kamora::test
