// The tray behaviour on a real X display with a real system tray: Xvfb plus
// trayer, the window on the xcb platform in a child process.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <optional>

#include "child_process.h"
#include "window_fixture.h"

namespace kamora::test {
namespace {

// A process that lives as long as the object.
class Background {
  public:
    // The process is asked to stop first and killed only if it has not ended within three seconds.
    // The last wait keeps a QProcess from being destroyed while its program still runs.
    ~Background() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished();
            }
        }
    }
    QProcess& Process() { return process_; }

  private:
    QProcess process_;
};

// Xvfb on the first free display; it names the display on its stdout.
class VirtualDisplay {
  public:
    bool Start() {
        QProcess& x = server_.Process();
        x.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp")});
        if (!x.waitForStarted(5000)) {
            return false;
        }
        QByteArray number;
        // The number can arrive in pieces, so output is collected until the newline that ends it.
        // Each wait lasts up to ten seconds and fails as well when Xvfb exits, which ends the loop
        // without a newline.
        while (!number.contains('\n') && x.waitForReadyRead(10000)) {
            number += x.readAllStandardOutput();
        }
        // The output "99\n" becomes ":99". The name is set even when no newline came, so it counts
        // only after Start has returned true.
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return number.contains('\n');
    }
    QString Name() const { return display_; }
    // Needs a successful Start, for DISPLAY comes from it. The rest of the system environment is
    // passed on, so programs are still found through PATH.
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Without a session bus Qt embeds the icon in the X tray (XEmbed)
        // instead of looking for a StatusNotifier host.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return environment;
    }

  private:
    Background server_;
    QString display_;
};

// Gives the first tool that is not on the PATH, or nothing when both are there. The tests then
// skip instead of failing on machines without them.
std::optional<QString> MissingTool() {
    for (const char* tool : {"Xvfb", "trayer"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            return QString::fromLatin1(tool);
        }
    }
    return std::nullopt;
}

// A fatal assertion leaves only this helper, not the calling test; it spares the exit checks for a
// child that never finished.
void ExpectChildPassed(const ChildResult& child) {
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_EQ(child.exitStatus, QProcess::NormalExit) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    // Exit code 0 is not enough: GoogleTest also returns it when the filter matches no test or the
    // test was skipped. The summary line proves that one test really ran and passed.
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

TEST(Tray, MinimiseHidesAndTrayClicksShowAndHideAgain) {
    if (const auto tool = MissingTool()) {
        GTEST_SKIP() << tool->toStdString() << " is not installed (scripts/install-deps.sh)";
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.Start());
    // Declared after the display and so destroyed before it: trayer is stopped while its X server
    // is still running.
    Background trayer;
    trayer.Process().setProcessEnvironment(display.Environment());
    trayer.Process().start(
        QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
         QStringLiteral("--height"), QStringLiteral("24")});
    // This tells only that the process runs, not that the tray is ready. The child therefore waits
    // for the tray itself.
    ASSERT_TRUE(trayer.Process().waitForStarted(5000));
    ExpectChildPassed(RunChildTest(QStringLiteral("TrayChild.WithTray"), display.Environment()));
}

TEST(Tray, WithoutATrayMinimisingKeepsTheWindowReachable) {
    if (const auto tool = MissingTool()) {
        GTEST_SKIP() << tool->toStdString() << " is not installed (scripts/install-deps.sh)";
    }
    // The same X server but no trayer on it, so the child finds no system tray.
    VirtualDisplay display;
    ASSERT_TRUE(display.Start());
    ExpectChildPassed(RunChildTest(QStringLiteral("TrayChild.WithoutTray"), display.Environment()));
}

// Qt's own X11 tray icon widget (XEmbed), once the tray has taken it in.
QWidget* TrayIconWidget() {
    // The class is internal to Qt and can be recognised only by its meta-object name. Until the
    // icon is embedded the result is null, which the test polls for.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0 &&
            widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

class TrayChild : public WindowTest {};

TEST_F(TrayChild, WithTray) {
    KAMORA_CHILD_ONLY("TrayChild.WithTray");
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000))
        << "trayer did not provide a system tray";
    Open().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ASSERT_TRUE(WaitFor([] { return TrayIconWidget() != nullptr; }, 10000))
        << "the tray icon was not embedded";
    // One pointer serves all three clicks, so the icon widget has to outlive the hiding and
    // showing of the window.
    QWidget* icon = TrayIconWidget();

    form_->showMinimized();
    // Qt counts a minimised window as visible, so this holds only once the window is hidden
    // altogether.
    EXPECT_TRUE(WaitFor([&] { return !form_->isVisible(); }));

    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return form_->isVisible() && !form_->isMinimized(); }));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    EXPECT_TRUE(WaitFor([&] { return form_->isActiveWindow(); }))
        << "the restored window did not come to the front";

    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return !form_->isVisible(); }));
    // With the window hidden the icon is the way back to it, so it has to stay.
    EXPECT_TRUE(form_->TrayIcon().isVisible());

    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return form_->isVisible() && !form_->isMinimized(); }));
}

TEST_F(TrayChild, WithoutTray) {
    KAMORA_CHILD_ONLY("TrayChild.WithoutTray");
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Open().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    form_->showMinimized();
    // The test expects that nothing happens, so there is no condition to wait for. The fixed pause
    // gives a delayed hide the time to show up.
    QTest::qWait(300);
    EXPECT_TRUE(form_->isMinimized());
    // Minimised and visible together mean that the window was left minimised and not hidden as it
    // is with a tray.
    EXPECT_TRUE(form_->isVisible()) << "a hidden window without a tray icon is lost";
}

}  // namespace
}  // namespace kamora::test
