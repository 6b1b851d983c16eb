// How the program ends: closing the window ends the message loop, and a
// handler that is waiting inside a network request at that moment ends the
// process at once with exit code 0.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "child_process.h"
#include "common/shutdown.h"
#include "store/folder_lock.h"
#include "support/built_program.h"
#include "support/nowhere_ini.h"
#include "support/whole_file.h"
#include "window_fixture.h"

namespace kamora::test {
namespace {

// The child keeps the whole environment of the test run and changes only the Qt platform, so its
// windows need no display.
QProcessEnvironment Offscreen() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Every outside service at a loopback port where nothing listens: each
// request fails at once, and the sign-in goes on retrying and waiting.
ServiceConfig UnreachableWorld() {
    // The system picks a free port for the probe. The number has to be read while the probe
    // listens, since serverPort() is 0 after close(); once closed, connections to it are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    ServiceConfig config = ServiceConfig::Defaults();
    // The loop walks over pointers to the config's own strings, so writing through them changes
    // config itself.
    for (QString* value :
         {&config.Domen0, &config.Domen1, &config.VkHost, &config.VkLoginHost, &config.MoiMirHost,
          &config.MoiMirAuthHost, &config.VkApiUrl, &config.MoiMirApiUrl, &config.ProbeUrl}) {
        *value = base;
    }
    config.ServiceBaseUrl = base + QLatin1Char('/');
    return config;
}

// Output to a pipe is buffered, and a process that ends abruptly may lose what it still holds. The
// flush hands each line to the parent before the next step runs.
void Say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

// The closing ends the whole process, so it has to happen in a child; here it would take the test
// runner along.
TEST(WindowLifecycle, ClosingDuringAWaitEndsTheProcessWithCodeZero) {
    const ChildResult child =
        RunChildTest(QStringLiteral("WindowLifecycleChild.CloseDuringSignIn"), Offscreen());
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_EQ(child.exitStatus, QProcess::NormalExit) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    // Exit code 0 alone would not prove much. This line shows that the close was really asked for
    // during the sign-in, and the next check that the click never came back.
    EXPECT_TRUE(child.output.contains("closing while the sign-in waits"))
        << child.output.toStdString();
    EXPECT_FALSE(child.output.contains("the sign-in returned")) << child.output.toStdString();
}

TEST(WindowLifecycleChild, CloseDuringSignIn) {
    KAMORA_CHILD_ONLY("WindowLifecycleChild.CloseDuringSignIn");
    QTemporaryDir dir;
    // The window writes options.ini into the current folder, so the child moves to a temporary one
    // before it builds anything.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const ServiceConfig config = UnreachableWorld();
    VirtualClock clock(QDateTime(QDate(2011, 1, 5), QTime(12, 0)));
    PasswordVault vault(PasswordVault::KeyStore::File, dir.filePath(QStringLiteral("keys")));
    Bot bot(config, clock, vault);
    TForm1 form(bot);
    form.show();
    form.SetLoginText(QStringLiteral("user@example.ru"));
    form.SetPasswordText(QStringLiteral("secret"));

    bool closing = false;
    QObject::connect(&bot.Log(), &ActivityLog::LineAdded, &form, [&] {
        // The sign-in can log many lines while it retries; only the first may queue a close.
        if (!closing) {
            closing = true;
            Say("closing while the sign-in waits");
            // The close is left to the next event loop turn, which comes inside the sign-in's wait
            // and not in the middle of the log signal.
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        }
    });
    // The sign-in runs inside click(), so the lines below are reached only if it returns, and then
    // they fail the child.
    form.findChild<QPushButton*>(QStringLiteral("sButton20"))->click();
    Say("the sign-in returned");
    FAIL() << "the sign-in ran on after the window was closed";
}

TEST(WindowLifecycle, ClosingTheIdleWindowEndsTheMessageLoop) {
    const ChildResult child =
        RunChildTest(QStringLiteral("WindowLifecycleChild.CloseIdle"), Offscreen());
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("message loop ended")) << child.output.toStdString();
}

TEST(WindowLifecycleChild, CloseIdle) {
    KAMORA_CHILD_ONLY("WindowLifecycleChild.CloseIdle");
    QTemporaryDir dir;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const ServiceConfig config = ServiceConfig::Defaults();
    SystemClock clock;
    PasswordVault vault(PasswordVault::KeyStore::File, dir.filePath(QStringLiteral("keys")));
    Bot bot(config, clock, vault);
    TForm1 form(bot);
    form.show();
    // The close is queued before the loop starts and is delivered by exec(), which must then
    // return by itself.
    QTimer::singleShot(0, &form, [&form] { form.close(); });
    QCoreApplication::exec();
    Say("message loop ended");
    // The shutdown request is made for an idle window too, not only when a handler is waiting.
    EXPECT_TRUE(Shutdown::Instance().IsRequested());
    EXPECT_FALSE(form.isVisible());
}

// A second window program started in a folder where a bot runs says so and
// never builds its window (which would write options.ini at once).
TEST(WindowLifecycle, ASecondStartInTheSameFolderIsRefused) {
    QTemporaryDir dir;
    FolderLock running(dir.path());
    ASSERT_EQ(running.Acquire(), FolderLock::Outcome::Held);
    ASSERT_TRUE(WriteWholeFile(dir.filePath(QStringLiteral("kamora.ini")), NowhereKamoraIni()));

    QProcess second;
    second.setProcessEnvironment(Offscreen());
    second.setWorkingDirectory(dir.path());
    second.start(BuiltProgram(QStringLiteral("app/kamora-bot")));
    QString err;
    const bool told = QTest::qWaitFor(
        [&] {
            err += QString::fromUtf8(second.readAllStandardError());
            return err.contains(QStringLiteral("Бот уже запущен в этой папке")) ||
                   second.state() == QProcess::NotRunning;
        },
        30000);
    const bool waitsAtTheMessage = second.state() == QProcess::Running;
    second.kill();
    second.waitForFinished();
    EXPECT_TRUE(told && waitsAtTheMessage) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::number(QCoreApplication::applicationPid())))
        << err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("options.ini"))));
}

}  // namespace
}  // namespace kamora::test
