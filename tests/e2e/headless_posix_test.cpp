// The headless bot where it meets what only Linux has: the saved password's
// key file in the XDG data folder (Windows protects the password with its own
// per-user data protection instead), and /proc, where the running program's
// file and the libraries it mapped can be seen. So these are not built for
// Windows.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "common/cp1251.h"
#include "headless_fixture.h"
#include "store/settings.h"

namespace kamora {
namespace {

// Without a session bus the saved password is protected with the key file of
// the window's data folder, so that either program opens what the other saved.
TEST_F(Headless, SavesThePasswordUnderTheWindowsKeyFile) {
    const sim::Account& account = VkAccount();
    {
        QFile file(dir_.FilePath(QStringLiteral("options.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToCp1251(QStringLiteral("[user]\r\nportal=0\r\nlogin=%1\r\npass=%2\r\n"
                                           "[Options]\r\nsCheckBox28=1\r\n")
                                .arg(QString::fromStdString(account.login),
                                     QString::fromStdString(account.password))));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.Path());
    Start(env);
    ASSERT_TRUE(WaitForOutput(QStringLiteral("Следующий цикл: "))) << output_.toStdString();
    Settings settings(dir_.FilePath(QStringLiteral("options.ini")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return settings.ReadString(QStringLiteral("user"), QStringLiteral("pass"), {})
                .startsWith(QStringLiteral("enc1f:"));
        },
        30000));
    bot_.terminate();
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_TRUE(QFile::exists(dir_.FilePath(QStringLiteral("data/kamora-bot/options.key"))));
}

// `kamora-bot --headless` hands over to kamora-bot-nox: the running bot has
// none of the window's libraries in memory.
TEST_F(Headless, RunsWithoutTheWindowsLibraries) {
    const sim::Account& account = VkAccount();
    WriteOptions(QString::fromStdString(account.login), QString::fromStdString(account.password));
    Start();
    ASSERT_TRUE(WaitForOutput(QStringLiteral("Вход выполнен"))) << output_.toStdString();
    const QString proc = QStringLiteral("/proc/%1/").arg(bot_.processId());
    EXPECT_TRUE(
        QFileInfo(proc + QStringLiteral("exe")).symLinkTarget().endsWith("/kamora-bot-nox"));
    QFile maps(proc + QStringLiteral("maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char* library : {"libQt6Widgets", "libQt6Gui", "libGL", "libEGL", "libX11", "libxcb",
                                "libfontconfig", "libfreetype"}) {
        EXPECT_FALSE(mapped.contains(library)) << library;
    }
    bot_.terminate();
    EXPECT_EQ(WaitForExit(), 0);
}

}  // namespace
}  // namespace kamora
