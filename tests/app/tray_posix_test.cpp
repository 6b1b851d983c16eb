// The tray behaviour on a real X display with a real system tray: Xvfb plus
// trayer, the window on the xcb platform in a child process. The X server,
// its tray and Qt's xcb platform belong to X11 desktops; a Windows tray is
// the shell's, so this is not built for Windows.
#include <QApplication>
#include <QImage>
#include <QLabel>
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
    // The process is asked to end first and killed only if it is still there after three seconds.
    // The wait after kill lets it finish before process_ is destroyed.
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
    // Returns true only once the display number has arrived in full, so a client started
    // afterwards has a display to connect to.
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
        // The number can come in pieces, such as "1" and then "2\n", and only the newline shows
        // that it is complete. The loop also ends when a wait fails, by timeout or because the
        // server has exited.
        while (!number.contains('\n') && x.waitForReadyRead(10000)) {
            number += x.readAllStandardOutput();
        }
        // An output of "99\n" becomes ":99", the form DISPLAY takes.
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return number.contains('\n');
    }
    QString Name() const { return display_; }
    // Meaningful only after Start has succeeded, since display_ is empty before that. Both the
    // tray and the child test get this environment, which puts them on the same display.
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

// Gives the first program not found in PATH, or nothing when both are there. Callers skip their
// test on a name.
std::optional<QString> MissingTool() {
    for (const char* tool : {"Xvfb", "trayer"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            return QString::fromLatin1(tool);
        }
    }
    return std::nullopt;
}

// Exit code 0 alone is not enough: a filter that matches no test, or a child that skips, also
// exits with 0. The line about one passed test rules both out.
void ExpectChildPassed(const ChildResult& child) {
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_EQ(child.exitStatus, QProcess::NormalExit) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// Runs the child test on a fresh display with trayer as its system tray.
void RunWithTray(const QString& childTest) {
    // The display is declared before the tray, so it is destroyed after it and trayer is stopped
    // while its X server still runs.
    VirtualDisplay display;
    ASSERT_TRUE(display.Start());
    Background trayer;
    trayer.Process().setProcessEnvironment(display.Environment());
    trayer.Process().start(
        QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
         QStringLiteral("--height"), QStringLiteral("24")});
    // Started does not mean that the tray is ready; the child waits for that itself.
    ASSERT_TRUE(trayer.Process().waitForStarted(5000));
    ExpectChildPassed(RunChildTest(childTest, display.Environment()));
}

TEST(Tray, MinimiseHidesAndTrayClicksShowAndHideAgain) {
    if (const auto tool = MissingTool()) {
        GTEST_SKIP() << tool->toStdString() << " is not installed (scripts/install-deps.sh)";
    }
    RunWithTray(QStringLiteral("TrayChild.WithTray"));
}

TEST(Tray, EventsThatNeedTheUserAreNotifiedWhileTheWindowIsHidden) {
    if (const auto tool = MissingTool()) {
        GTEST_SKIP() << tool->toStdString() << " is not installed (scripts/install-deps.sh)";
    }
    RunWithTray(QStringLiteral("TrayChild.Notifications"));
}

TEST(Tray, AMinimizedStartStaysInTheTray) {
    if (const auto tool = MissingTool()) {
        GTEST_SKIP() << tool->toStdString() << " is not installed (scripts/install-deps.sh)";
    }
    RunWithTray(QStringLiteral("TrayChild.StartInTray"));
}

TEST(Tray, TheIconShowsFailingRequestsAtAGlance) {
    if (const auto tool = MissingTool()) {
        GTEST_SKIP() << tool->toStdString() << " is not installed (scripts/install-deps.sh)";
    }
    RunWithTray(QStringLiteral("TrayChild.FailingIcon"));
}

// Only the X server is started here, so the child finds a display with no system tray on it.
TEST(Tray, WithoutATrayMinimisingKeepsTheWindowReachable) {
    if (const auto tool = MissingTool()) {
        GTEST_SKIP() << tool->toStdString() << " is not installed (scripts/install-deps.sh)";
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.Start());
    ExpectChildPassed(RunChildTest(QStringLiteral("TrayChild.WithoutTray"), display.Environment()));
}

// Qt's own X11 tray icon widget (XEmbed), once the tray has taken it in.
QWidget* TrayIconWidget() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The class is private to Qt and has no public header, so it is found by its name. A
        // widget that is not visible yet does not count, which lets callers poll until the icon
        // appears.
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0 &&
            widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Qt's own notification balloon (used when no notification service runs).
QWidget* Balloon() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A balloon that is closed but not yet deleted is passed over, so nullptr means that none
        // is in view.
        if (qstrcmp(widget->metaObject()->className(), "QBalloonTip") == 0 && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QString BalloonText() {
    QString text;
    if (QWidget* balloon = Balloon()) {
        // The title and the message may be in separate labels, so all are joined, one per line.
        // With no balloon the text is empty, and a contains check simply fails.
        for (const QLabel* label : balloon->findChildren<QLabel*>()) {
            text += label->text() + u'\n';
        }
    }
    return text;
}

void CloseBalloon() {
    if (QWidget* balloon = Balloon()) {
        balloon->close();
    }
    // Waits for it to be gone, so that a balloon found later is a new one.
    WaitFor([] { return Balloon() == nullptr; });
}

class TrayChild : public WindowTest {
  protected:
    // The tray comes first, then the window, then the embedded icon, each waited for because it
    // depends on another process. The checks are EXPECT, as ASSERT cannot be used in a function
    // that returns a value; the caller has to test the result for nullptr.
    QWidget* OpenWithTrayIcon() {
        EXPECT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000))
            << "trayer did not provide a system tray";
        Open().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        EXPECT_TRUE(WaitFor([] { return TrayIconWidget() != nullptr; }, 10000))
            << "the tray icon was not embedded";
        return TrayIconWidget();
    }
};

TEST_F(TrayChild, WithTray) {
    KAMORA_CHILD_ONLY("TrayChild.WithTray");
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000))
        << "trayer did not provide a system tray";
    Open().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ASSERT_TRUE(WaitFor([] { return TrayIconWidget() != nullptr; }, 10000))
        << "the tray icon was not embedded";
    QWidget* icon = TrayIconWidget();

    form_->showMinimized();
    // Minimising with a tray hides the window altogether, and it does so through the event loop,
    // hence the wait.
    EXPECT_TRUE(WaitFor([&] { return !form_->isVisible(); }));

    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return form_->isVisible() && !form_->isMinimized(); }));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    // Being visible is not enough: a window restored behind others would be of no use to the one
    // who clicked.
    EXPECT_TRUE(WaitFor([&] { return form_->isActiveWindow(); }))
        << "the restored window did not come to the front";

    // The same click now hides, because the window is in view. The icon must stay, as it is the
    // way back.
    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return !form_->isVisible(); }));
    EXPECT_TRUE(form_->TrayIcon().isVisible());

    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return form_->isVisible() && !form_->isMinimized(); }));
}

TEST_F(TrayChild, Notifications) {
    KAMORA_CHILD_ONLY("TrayChild.Notifications");
    ASSERT_NE(OpenWithTrayIcon(), nullptr);
    ASSERT_TRUE(form_->TrayIcon().supportsMessages());

    // In view, the message box is enough.
    form_->ShowMessage(QStringLiteral("Сначало введите логин и пароль."));
    // The absence of a balloon cannot be waited for, so the test gives one 300 ms to turn up and
    // then looks.
    QTest::qWait(300);
    EXPECT_EQ(Balloon(), nullptr);

    form_->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return !form_->isVisible(); }));
    const QString failed = QStringLiteral("Не найден viewer_id или auth_key!");
    form_->ShowMessage(failed);
    EXPECT_TRUE(WaitFor([&] { return BalloonText().contains(failed); }))
        << BalloonText().toStdString();
    // One message came while the window was in view and one while it was hidden, which makes two.
    EXPECT_EQ(messages_.size(), 2u) << "the message box is shown as well";
    CloseBalloon();

    // Servers out of reach: heard of after three minutes of failures, once.
    bot_->WriteLog(QStringLiteral("Сервер не доступен!"));
    // The first failure is at 12:00:00 and five steps of 30 seconds lead to 12:02:30, just short
    // of three minutes. The clock is the fixture's, so none of this is real waiting.
    for (int i = 0; i < 5; ++i) {
        clock_.Advance(30 * 1000);
        bot_->WriteLog(QStringLiteral("Нет доступа к интернету!"));
    }
    QTest::qWait(200);
    EXPECT_EQ(Balloon(), nullptr) << "after two and a half minutes: "
                                  << BalloonText().toStdString();
    // This step reaches 12:03:00, three minutes after the first failure. The balloon names the
    // time the outage began, not the time of the latest line.
    clock_.Advance(30 * 1000);
    bot_->WriteLog(QStringLiteral("Нет доступа к интернету!"));
    EXPECT_TRUE(WaitFor([] { return BalloonText().contains("Серверы не отвечают с 12:00:00"); }))
        << BalloonText().toStdString();
    CloseBalloon();
    clock_.Advance(30 * 1000);
    // The outage is now three and a half minutes old, but it has been announced already. The
    // balloon was closed above, so one in view here would be a second notice.
    bot_->WriteLog(QStringLiteral("Нет доступа к интернету!"));
    QTest::qWait(200);
    EXPECT_EQ(Balloon(), nullptr) << "the same outage again: " << BalloonText().toStdString();
}

// Red pixels in the lower right quarter of the icon as the tray draws it.
int RedBadgePixels(QWidget* icon) {
    // The widget is drawn into a picture, so the test looks at pixels and not at what the window
    // says of its state.
    const QImage picture = icon->grab().toImage();
    int red = 0;
    for (int y = picture.height() / 2; y < picture.height(); ++y) {
        for (int x = picture.width() / 2; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            // Red must be strong and the other two weak: (220, 40, 40) counts, while the orange
            // (220, 120, 40) does not. The condition as a whole chooses between 1 and 0.
            red += qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80 ? 1 : 0;
        }
    }
    return red;
}

TEST_F(TrayChild, FailingIcon) {
    KAMORA_CHILD_ONLY("TrayChild.FailingIcon");
    QWidget* icon = OpenWithTrayIcon();
    ASSERT_NE(icon, nullptr);
    // The signals are emitted by hand, so the window sees a cycle begin and end without any
    // request being made.
    Q_EMIT bot_->Started();
    Q_EMIT bot_->CycleFinished();
    QTest::qWait(300);
    // Shows that the plain icon has no such red in that quarter; otherwise the badge check below
    // would prove nothing.
    EXPECT_EQ(RedBadgePixels(icon), 0) << "a good cycle shows the plain icon";

    clock_.Advance(60 * 1000);
    bot_->WriteLog(QStringLiteral("Нет доступа к интернету!"));
    // A few pixels are enough, as the icon is small and the edges of a badge may be blended. The
    // tip gives 12:01:00 because the clock was moved on by a minute before the line was logged.
    EXPECT_TRUE(WaitFor([&] { return RedBadgePixels(icon) >= 4; })) << "no badge on the tray icon";
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains("Запросы не проходят с 12:01:00"))
        << form_->TrayIcon().toolTip().toStdString();

    // The cycle that met the failure, then one that went through.
    Q_EMIT bot_->CycleFinished();
    Q_EMIT bot_->CycleFinished();
    // The badge has to go as well as come, once a cycle without failures has ended.
    EXPECT_TRUE(WaitFor([&] { return RedBadgePixels(icon) == 0; }));
}

TEST_F(TrayChild, StartInTray) {
    KAMORA_CHILD_ONLY("TrayChild.StartInTray");
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000));
    Open().StartInTray();
    // The icon must be there before the window is checked, since it is the only way to reach a
    // window that starts hidden.
    ASSERT_TRUE(WaitFor([] { return TrayIconWidget() != nullptr; }, 10000));
    QTest::qWait(300);
    // The window was never shown, so the click below has to open it for the first time, and not
    // minimised.
    EXPECT_FALSE(form_->isVisible());
    QTest::mouseClick(TrayIconWidget(), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return form_->isVisible() && !form_->isMinimized(); }));
}

TEST_F(TrayChild, WithoutTray) {
    KAMORA_CHILD_ONLY("TrayChild.WithoutTray");
    // Guards the premise: with a tray on this display the checks below would test the wrong case.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Open().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    form_->showMinimized();
    QTest::qWait(300);
    // Minimised and still visible in Qt's sense: the window was not hidden and can be restored
    // through the window manager.
    EXPECT_TRUE(form_->isMinimized());
    EXPECT_TRUE(form_->isVisible()) << "a hidden window without a tray icon is lost";

    // A start meant for the tray cannot hide without one either.
    form_.reset();
    // The window is dropped before the bot, and both before Open is called again, so that the
    // second half begins with a new window.
    bot_.reset();
    Open().StartInTray();
    QTest::qWait(300);
    EXPECT_TRUE(form_->isVisible());
    // Without a tray the start falls back to an ordinary minimised window.
    EXPECT_TRUE(form_->isMinimized());
}

}  // namespace
}  // namespace kamora::test
