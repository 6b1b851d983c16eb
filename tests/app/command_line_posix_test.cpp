// A desktop session without a display, as an X11 or Wayland desktop can be
// (no DISPLAY, or one where no X server listens), judged from the environment
// and met by the program. A Windows session always has its desktop, so this
// is not built for Windows.
#include <gtest/gtest.h>

#include <QProcess>

#include "app/command_line.h"
#include "command_line_fixture.h"

namespace kamora::test {
namespace {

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
