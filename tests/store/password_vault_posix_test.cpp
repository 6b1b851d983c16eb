// The Linux side of the saved password: libsodium under a key kept in the
// Secret Service or in a file of mode 0600. Left out on Windows, where the
// password is protected by DPAPI and neither key store exists (file modes,
// D-Bus sessions, /proc).
#include "store/password_vault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <tuple>

#include "store/settings.h"
#include "support/scoped_current_dir.h"

namespace kamora {
namespace {

// The Cyrillic part tests the round trip beyond ASCII; the ASCII tail can be searched for in raw
// bytes.
const QString kPassword = QStringLiteral("Пароль secret-42");

TEST(PasswordVaultFile, ProtectsWithAKeyFileOnlyTheOwnerCanRead) {
    QTemporaryDir keys;
    PasswordVault vault(PasswordVault::KeyStore::File, keys.filePath("kamora"));
    const QString stored = vault.Protect(kPassword);
    // The prefix records where the key is kept: enc1f for the key file, enc1k for the keyring.
    EXPECT_TRUE(stored.startsWith("enc1f:")) << stored.toStdString();
    EXPECT_TRUE(PasswordVault::LooksProtected(stored));
    EXPECT_FALSE(stored.contains("secret"));
    EXPECT_NE(vault.Protect(kPassword), stored);  // a fresh nonce every time

    ASSERT_EQ(vault.KeyFilePath(), keys.filePath("kamora/options.key"));
    const QFileInfo keyFile(vault.KeyFilePath());
    ASSERT_TRUE(keyFile.exists());
    EXPECT_EQ(keyFile.size(), 32);
    struct stat mode {};
    ASSERT_EQ(stat(QFile::encodeName(vault.KeyFilePath()).constData(), &mode), 0);
    // The mask takes in the set-user-ID, set-group-ID and sticky bits too, so the mode must be
    // exactly 0600.
    EXPECT_EQ(mode.st_mode & 07777, 0600u);

    EXPECT_EQ(vault.Unprotect(stored), kPassword);
    // The key outlives the vault: a later run opens what an earlier one made.
    PasswordVault later(PasswordVault::KeyStore::File, keys.filePath("kamora"));
    EXPECT_EQ(later.Unprotect(stored), kPassword);
}

// The key's folder is made for the key alone, whatever the umask; folders
// above it are the user's business.
TEST(PasswordVaultFile, TheKeyFolderIsTheOwnersAloneUnderAnyUmask) {
    QTemporaryDir keys;
    const mode_t previous = umask(0);
    PasswordVault vault(PasswordVault::KeyStore::File, keys.filePath("above/kamora"));
    const QString stored = vault.Protect(kPassword);
    umask(previous);
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 01;
    };
    EXPECT_EQ(mode(keys.filePath("above/kamora")), 0700u);
    EXPECT_EQ(mode(keys.filePath("above/kamora/options.key")), 0600u);
    EXPECT_EQ(mode(keys.filePath("above")), 0777u);
    EXPECT_EQ(vault.Unprotect(stored), kPassword);
}

// A key another user could have put in place is not used, neither to protect
// nor to open: such a key would let them read the password.
TEST(PasswordVaultFile, AKeyOthersMayChangeIsRefused) {
    QTemporaryDir keys;
    QString stored;
    {
        PasswordVault vault(PasswordVault::KeyStore::File, keys.filePath("kamora"));
        stored = vault.Protect(kPassword);
    }
    const QByteArray key = QFile::encodeName(keys.filePath("kamora/options.key"));
    const QByteArray folder = QFile::encodeName(keys.filePath("kamora"));
    for (const auto& [path, unsafe, safe] :
         {std::tuple{key, mode_t{0620}, mode_t{0600}}, std::tuple{key, mode_t{0604}, mode_t{0600}},
          std::tuple{key, mode_t{0660}, mode_t{0600}},
          std::tuple{folder, mode_t{0703}, mode_t{0700}}}) {
        ASSERT_EQ(chmod(path.constData(), unsafe), 0);
        EXPECT_THROW(PasswordVault(PasswordVault::KeyStore::File, keys.filePath("kamora")),
                     VaultError)
            << path.toStdString() << " " << std::oct << unsafe;
        ASSERT_EQ(chmod(path.constData(), safe), 0);
    }
    if (geteuid() == 0) {
        ASSERT_EQ(chown(key.constData(), 65534, 65534), 0);
        EXPECT_THROW(PasswordVault(PasswordVault::KeyStore::File, keys.filePath("kamora")),
                     VaultError);
        ASSERT_EQ(chown(key.constData(), 0, 0), 0);
        // A folder its group may change: fine when the group is the owner's
        // own (root's here, whose only member is root, as a Debian user's is
        // theirs), not when another user has it (nogroup is nobody's).
        ASSERT_EQ(chmod(folder.constData(), 0770), 0);
        EXPECT_NO_THROW(PasswordVault(PasswordVault::KeyStore::File, keys.filePath("kamora")));
        ASSERT_EQ(chown(folder.constData(), 0, 65534), 0);
        EXPECT_THROW(PasswordVault(PasswordVault::KeyStore::File, keys.filePath("kamora")),
                     VaultError);
        ASSERT_EQ(chown(folder.constData(), 0, 0), 0);
        ASSERT_EQ(chmod(folder.constData(), 0700), 0);
    }
    PasswordVault vault(PasswordVault::KeyStore::File, keys.filePath("kamora"));
    EXPECT_EQ(vault.Unprotect(stored), kPassword);
}

TEST(PasswordVaultFile, UnprotectOfClearEmptyAndUnopenableValues) {
    QTemporaryDir keys;
    PasswordVault vault(PasswordVault::KeyStore::File, keys.path());
    const QString stored = vault.Protect(kPassword);
    QString damaged = stored;
    // Index 10 lies past the 6-character prefix, in the encoded text. Swapping in A, or B where A
    // already stands, always changes the value yet keeps it valid base64, so it has to be refused
    // when it is opened, not when it is decoded.
    damaged[10] = damaged[10] == u'A' ? u'B' : u'A';

    QTemporaryDir otherKeys;
    PasswordVault otherUser(PasswordVault::KeyStore::File, otherKeys.path());
    // With a key of its own, this vault fails on the other's value because the key is wrong, not
    // because there is none.
    otherUser.Protect("makes its own key");

    EXPECT_EQ(vault.Protect(""), "");
    EXPECT_EQ(vault.Unprotect(""), "");
    // A value without a prefix comes back as it is, so a password saved in clear still works.
    EXPECT_EQ(vault.Unprotect("clear-from-an-old-file"), "clear-from-an-old-file");
    EXPECT_FALSE(PasswordVault::LooksProtected("clear-from-an-old-file"));
    EXPECT_EQ(vault.Unprotect(damaged), "");
    // Leaves the prefix and 24 encoded characters, a cut value that still decodes.
    EXPECT_EQ(vault.Unprotect(stored.left(30)), "");
    EXPECT_EQ(vault.Unprotect("enc1f:not base64!"), "");
    EXPECT_EQ(vault.Unprotect("enc1f:"), "");
    EXPECT_EQ(otherUser.Unprotect(stored), "");
    // No key file yet: nothing can be opened and none is made just to try.
    QTemporaryDir empty;
    PasswordVault fresh(PasswordVault::KeyStore::File, empty.path());
    EXPECT_EQ(fresh.Unprotect(stored), "");
    EXPECT_FALSE(QFile::exists(fresh.KeyFilePath()));
}

TEST(PasswordVaultFile, NoClearPasswordInTheSettingsFile) {
    test::ScopedCurrentDir dir;
    PasswordVault vault(PasswordVault::KeyStore::File, dir.FilePath("keys"));
    Settings settings("./options.ini");
    settings.WriteString("user", "pass", vault.Protect(kPassword));
    QFile file("options.ini");
    // Reads the bytes directly, so the check does not depend on how Settings decodes them.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("secret-42"));
    EXPECT_EQ(vault.Unprotect(settings.ReadString("user", "pass", "")), kPassword);
}

// The keyring tests run this test program again in a separate session bus
// (and with a throwaway HOME), selecting one of the "InChild" tests below.
const char* const kChildVariable = "KAMORA_VAULT_CHILD";

// The exit code stays -1 for a child that crashed or was killed at the time limit, so a comparison
// with 0 fails.
struct ChildRun {
    int exitCode = -1;
    QString output;
};

// Starts the wrapper with its own arguments, followed by this program and the test filter. The
// mode goes into the child's environment, where InChild compares it; both output streams are
// merged so that a failure message can show everything.
ChildRun RunChild(const QString& mode, const QString& filter, const QString& wrapper,
                  const QStringList& wrapperArgs, QProcessEnvironment env) {
    env.insert(kChildVariable, mode);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(wrapper, wrapperArgs + QStringList{QCoreApplication::applicationFilePath(),
                                                   "--gtest_filter=" + filter});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromLocal8Bit(child.readAll())};
}

bool InChild(const char* mode) {
    // An unset variable reads as empty, so in an ordinary run the child tests skip themselves.
    return qgetenv(kChildVariable) == mode;
}

// Whether a library whose file name contains `name` is mapped into this process.
bool Mapped(const QByteArray& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// A throwaway HOME whose Secret Service is a real gnome-keyring-daemon in a
// private session bus. The calls the vault makes to the service's own
// interfaces are recorded by dbus-monitor into "secret-calls.txt".
struct KeyringSession {
    QTemporaryDir home;
    QString session = QStandardPaths::findExecutable("dbus-run-session");
    bool Installed() const {
        return !session.isEmpty() &&
               !QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty() &&
               !QStandardPaths::findExecutable("dbus-monitor").isEmpty();
    }
    QString CallsFile() const { return home.filePath("secret-calls.txt"); }
    QString StoredFile() const { return home.filePath("stored.txt"); }

    // `unlock`: the daemon is given the login password, so it has (or makes)
    // the login keyring, the default collection. Without it a fresh HOME has
    // no keyring but the daemon's in-memory session collection.
    ChildRun Run(const char* mode, const QString& test, bool unlock) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        const QString daemon =
            unlock ? QStringLiteral(
                         "echo -n throwaway | gnome-keyring-daemon --unlock "
                         "--components=secrets >/dev/null")
                   : QStringLiteral("gnome-keyring-daemon --components=secrets >/dev/null");
        // The monitor is known to listen once it has printed its own name.
        const QString script =
            daemon + QStringLiteral(
                         " || exit 1; calls=\"$HOME/secret-calls.txt\"; : >\"$calls\"; "
                         "dbus-monitor \"interface='org.freedesktop.Secret.Service'\" "
                         "\"interface='org.freedesktop.Secret.Prompt'\" >\"$calls\" 2>/dev/null & "
                         "monitor=$!; tries=0; "
                         "until grep -q NameAcquired \"$calls\" || [ $tries -ge 600 ]; do "
                         "sleep 0.1; tries=$((tries+1)); done; "
                         "\"$@\"; status=$?; kill $monitor; exit $status");
        return RunChild(mode, "PasswordVaultKeyringInChild." + test, session,
                        {"--", "sh", "-c", script, "sh"}, env);
    }

    QString Calls() const {
        QFile file(CallsFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST(PasswordVaultKeyring, KeyLivesInTheSecretService) {
    KeyringSession keyring;
    if (!keyring.Installed()) {
        GTEST_SKIP() << "dbus-run-session, dbus-monitor or gnome-keyring-daemon is not installed";
    }
    const ChildRun run = keyring.Run("keyring", "ProtectsWithTheKeyringKey", true);
    if (run.output.contains("Secret Service unreachable")) {
        GTEST_SKIP() << "the Secret Service could not be reached in this environment";
    }
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(kPassword)) << "the password reached the output";
    EXPECT_TRUE(keyring.Calls().contains("member=ReadAlias")) << keyring.Calls().toStdString();

    // The next start, in a new session with the same login keyring, opens the
    // password saved in the keyring's form and keeps using the keyring.
    const ChildRun later = keyring.Run("keyring-later", "OpensWhatAnEarlierStartSaved", true);
    EXPECT_EQ(later.exitCode, 0) << later.output.toStdString();
    EXPECT_TRUE(later.output.contains("[  PASSED  ] 1 test")) << later.output.toStdString();
}

TEST(PasswordVaultKeyringInChild, ProtectsWithTheKeyringKey) {
    if (!InChild("keyring")) {
        GTEST_SKIP() << "runs only inside PasswordVaultKeyring's private session";
    }
    QTemporaryDir keys;
    PasswordVault vault(PasswordVault::KeyStore::Keyring, keys.path());
    QString stored;
    try {
        stored = vault.Protect(kPassword);
    } catch (const VaultError&) {
        GTEST_SKIP() << "Secret Service unreachable";
    }
    EXPECT_TRUE(stored.startsWith("enc1k:"));
    EXPECT_EQ(vault.KeyHolder(), PasswordVault::KeyStore::Keyring);
    EXPECT_FALSE(vault.KeyringHasNoDefault());
    EXPECT_TRUE(Mapped("libkamora-keyring")) << "the key came from somewhere else";
    EXPECT_EQ(vault.Unprotect(stored), kPassword);
    EXPECT_FALSE(QFile::exists(vault.KeyFilePath())) << "the keyring key must not touch the disk";
    // A later run finds the key in the keyring; so does the automatic choice.
    PasswordVault later(PasswordVault::KeyStore::Automatic, keys.path());
    EXPECT_EQ(later.Unprotect(stored), kPassword);
    EXPECT_TRUE(later.Protect(kPassword).startsWith("enc1k:"));
    EXPECT_FALSE(QFile::exists(vault.KeyFilePath()));
    QFile out(QDir::home().filePath("stored.txt"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(stored.toUtf8());
}

TEST(PasswordVaultKeyringInChild, OpensWhatAnEarlierStartSaved) {
    if (!InChild("keyring-later")) {
        GTEST_SKIP() << "runs only inside PasswordVaultKeyring's private session";
    }
    QFile in(QDir::home().filePath("stored.txt"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(in.readAll());
    ASSERT_TRUE(stored.startsWith("enc1k:")) << stored.toStdString();
    QTemporaryDir keys;
    PasswordVault vault(PasswordVault::KeyStore::Automatic, keys.path());
    EXPECT_EQ(vault.Unprotect(stored), kPassword);
    EXPECT_TRUE(vault.Protect(kPassword).startsWith("enc1k:"));
    EXPECT_FALSE(QFile::exists(vault.KeyFilePath()));
}

// A desktop whose Secret Service has no default collection: a new key there
// would make the desktop create a keyring and ask for its password at every
// start. The key file serves, and the desktop is never asked to create one.
TEST(PasswordVaultKeyring, WithoutADefaultCollectionTheKeyFileServes) {
    KeyringSession keyring;
    if (!keyring.Installed()) {
        GTEST_SKIP() << "dbus-run-session, dbus-monitor or gnome-keyring-daemon is not installed";
    }
    const ChildRun run = keyring.Run("no-default", "KeyFileWithoutADefaultCollection", false);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
    const QString calls = keyring.Calls();
    ASSERT_TRUE(calls.contains("NameAcquired")) << "the monitor did not listen";
    EXPECT_TRUE(calls.contains("member=ReadAlias")) << calls.toStdString();
    EXPECT_FALSE(calls.contains("member=CreateCollection")) << calls.toStdString();
    EXPECT_FALSE(calls.contains("interface=org.freedesktop.Secret.Prompt")) << calls.toStdString();
    EXPECT_TRUE(QDir(keyring.home.filePath(".local/share/keyrings"))
                    .entryList({"*.keyring"}, QDir::Files)
                    .isEmpty())
        << "a keyring was created";
}

TEST(PasswordVaultKeyringInChild, KeyFileWithoutADefaultCollection) {
    if (!InChild("no-default")) {
        GTEST_SKIP() << "runs only inside PasswordVaultKeyring's private session";
    }
    QTemporaryDir keys;
    PasswordVault vault(PasswordVault::KeyStore::Automatic, keys.path());
    const QString stored = vault.Protect(kPassword);
    EXPECT_TRUE(stored.startsWith("enc1f:")) << stored.toStdString();
    EXPECT_EQ(vault.KeyHolder(), PasswordVault::KeyStore::File);
    EXPECT_TRUE(vault.KeyringHasNoDefault());
    EXPECT_TRUE(Mapped("libkamora-keyring")) << "the keyring was not asked";
    EXPECT_TRUE(QFile::exists(vault.KeyFilePath()));
    EXPECT_EQ(vault.Unprotect(stored), kPassword);
    // Asked for the keyring alone, it refuses rather than create one.
    PasswordVault keyringOnly(PasswordVault::KeyStore::Keyring, keys.path());
    EXPECT_THROW(keyringOnly.Protect(kPassword), VaultError);
}

TEST(PasswordVaultKeyring, WithoutASecretServiceFallsBackToTheKeyFile) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    // An address is set but no socket exists at that path, so connecting fails; the test without a
    // session bus below covers having no address at all.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
    env.remove("DISPLAY");
    const ChildRun run =
        RunChild("no-keyring", "PasswordVaultKeyringInChild.FallsBackToTheKeyFile", "env", {}, env);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
}

TEST(PasswordVaultKeyringInChild, FallsBackToTheKeyFile) {
    if (!InChild("no-keyring")) {
        GTEST_SKIP() << "runs only inside a process without a session bus";
    }
    QTemporaryDir keys;
    PasswordVault vault(PasswordVault::KeyStore::Automatic, keys.path());
    const QString stored = vault.Protect(kPassword);
    EXPECT_TRUE(stored.startsWith("enc1f:"));
    EXPECT_TRUE(QFile::exists(vault.KeyFilePath()));
    EXPECT_EQ(vault.Unprotect(stored), kPassword);
    PasswordVault keyringOnly(PasswordVault::KeyStore::Keyring, keys.path());
    // Protecting must not quietly move to the key file when the keyring was asked for, so it
    // throws; opening a keyring value gives an empty string instead.
    EXPECT_THROW(keyringOnly.Protect(kPassword), VaultError);
    EXPECT_EQ(keyringOnly.Unprotect("enc1k:AAAA"), "");
}

// A server without a session bus: the automatic choice goes straight to the
// key file, with no D-Bus connection thread started for a Secret Service
// that cannot be there.
TEST(PasswordVaultKeyring, WithoutASessionBusTheKeyringIsNotAsked) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());  // no "bus" socket in it
    // D-Bus clients may look for a socket named "bus" in XDG_RUNTIME_DIR when the address is
    // unset, so both have to be changed to leave no bus.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("DISPLAY");
    const ChildRun run =
        RunChild("no-bus", "PasswordVaultKeyringInChild.NoSessionBus", "env", {}, env);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
}

// Linux keeps one folder per thread of the process in /proc/self/task, so counting the folders
// counts the threads.
int ThreadCount() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .size());
}

TEST(PasswordVaultKeyringInChild, NoSessionBus) {
    if (!InChild("no-bus")) {
        GTEST_SKIP() << "runs only inside a process without a session bus";
    }
    QTemporaryDir keys;
    const int threadsBefore = ThreadCount();
    PasswordVault vault(PasswordVault::KeyStore::Automatic, keys.path());
    const QString stored = vault.Protect(kPassword);
    EXPECT_TRUE(stored.startsWith("enc1f:"));
    EXPECT_EQ(vault.Unprotect(stored), kPassword);
    EXPECT_EQ(vault.Unprotect("enc1k:AAAA"), "");
    EXPECT_EQ(ThreadCount(), threadsBefore);
    // Nor are the keyring's libraries loaded, which a bot per account would
    // pay for in every process.
    EXPECT_FALSE(Mapped("libkamora-keyring")) << "the keyring module was loaded";
    EXPECT_FALSE(Mapped("libqt6keychain")) << "QtKeychain was loaded";
    EXPECT_FALSE(Mapped("libQt6DBus")) << "Qt's D-Bus library was loaded";
}

}  // namespace
}  // namespace kamora
