// The one-account window, started on a desktop whose keyring works in a
// folder of the accounts root, saves the password in the key file's form,
// which the accounts window's bots and the template unit (neither has the
// keyring) open. In any other folder the keyring keeps the key, as before. POSIX: a private session
// bus with a real gnome-keyring-daemon, and SIGTERM as the polite stop.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "store/password_vault.h"
#include "store/settings.h"
#include "store/vault_forms.h"
#include "support/built_program.h"
#include "support/sim_fixture.h"

namespace kamora::test {
namespace {

// Starts the window in the control folder, then in the account folder, each
// until its options.ini holds a protected password, then stops it. Both run
// in one session, so the control shows that the keyring was there for both.
const char kSessionScript[] =
    "echo -n throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null || "
    "exit 90; status=0; "
    "for folder in \"$PLAIN_FOLDER\" \"$ACCOUNT_FOLDER\"; do "
    "(cd \"$folder\" && exec \"$@\") >\"$folder.out\" 2>&1 & bot=$!; tries=0; "
    "until grep -q '^pass=enc1' \"$folder/options.ini\" || [ $tries -ge 600 ]; do "
    "sleep 0.1; tries=$((tries+1)); done; "
    "kill -TERM $bot; wait $bot || status=$?; "
    "done; exit $status";

class LoneWindowInKeyringTest : public testing::SimTest {
  protected:
    QString MakeFolder(const QString& path) {
        EXPECT_TRUE(QDir().mkpath(path));
        const std::string& login = VkAccount().login;
        const std::string& password = VkAccount().password;
        QFile options(QDir(path).filePath(QStringLiteral("options.ini")));
        EXPECT_TRUE(options.open(QIODevice::WriteOnly));
        // The clear password of an older file, saved again at the sign-in.
        options.write(("[user]\nportal=0\nlogin=" + login + "\npass=" + password +
                       "\n[Options]\nsCheckBox28=1\n")
                          .c_str());
        return path;
    }

    static QString StoredPassword(const QString& folder) {
        const Settings options(QDir(folder).filePath(QStringLiteral("options.ini")));
        return options.ReadString(QStringLiteral("user"), QStringLiteral("pass"), {});
    }

    static QString Text(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(LoneWindowInKeyringTest, AnAccountFolderGetsTheKeyFilesForm) {
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (session.isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    }
    const QString program = BuiltProgram(QStringLiteral("app/kamora-bot"));
    if (program.isEmpty()) {
        GTEST_SKIP() << "KAMORA_BUILD_DIR is not set (ctest sets it)";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.filePath(QStringLiteral(".local/share"));
    const QString account =
        MakeFolder(QDir(data).filePath(QStringLiteral("kamora-bot/accounts/anna")));
    const QString plain = MakeFolder(home.filePath(QStringLiteral("bots/anna")));
    const QString ini = testing::WriteSimIni(Sim(), home.path());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("PLAIN_FOLDER"), plain);
    env.insert(QStringLiteral("ACCOUNT_FOLDER"), account);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "KAMORA_PASSWORD"}) {
        env.remove(QString::fromLatin1(name));
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(session,
                QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QString::fromLatin1(kSessionScript), QStringLiteral("sh"), program,
                            QStringLiteral("--config"), ini, QStringLiteral("--sign-in"),
                            QStringLiteral("--time-scale"), QStringLiteral("60")});
    ASSERT_TRUE(child.waitForFinished(180000)) << "the session did not end";
    const QString said = QString::fromLocal8Bit(child.readAll()) + QStringLiteral("\n--- ") +
                         Text(plain + QStringLiteral(".out")) + QStringLiteral("\n--- ") +
                         Text(account + QStringLiteral(".out"));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << said.toStdString();
    ASSERT_NE(child.exitCode(), 90) << "gnome-keyring-daemon did not start: " << said.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();

    if (!StoredPassword(plain).startsWith(vault_forms::kKeyring)) {
        GTEST_SKIP() << "the keyring could not be used in this environment: "
                     << StoredPassword(plain).left(6).toStdString() << "\n"
                     << said.toStdString();
    }
    const QString stored = StoredPassword(account);
    ASSERT_TRUE(stored.startsWith(vault_forms::kFile)) << stored.left(6).toStdString();
    // What a bot without the session bus opens: the key file of that home.
    PasswordVault keyFile(PasswordVault::KeyStore::File,
                          QDir(data).filePath(QStringLiteral("kamora-bot")));
    EXPECT_EQ(keyFile.Unprotect(stored), QString::fromStdString(VkAccount().password));
}

}  // namespace
}  // namespace kamora::test
