// "Запускать при входе в систему" on Linux writes and removes a real desktop
// autostart entry under a throwaway configuration folder. Left out on
// Windows, which has no freedesktop autostart folder: its Run-key side is
// tested in autostart_test_windows.cpp.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "app/autostart.h"
#include "support/file_bytes.h"
#include "window_fixture.h"

namespace kamora::test {
namespace {

// Points $XDG_CONFIG_HOME (or, with an empty value, $HOME) into the test's
// folder for the test's length.
class EnvironmentScope {
  public:
    // The old value is read while the members are initialised, before the body changes anything,
    // so the destructor can put it back. Only a null QByteArray unsets the variable; an empty but
    // non-null one goes to qputenv.
    EnvironmentScope(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    // Whether the variable existed is remembered apart from its text, so one that was set to
    // nothing comes back set to nothing, and one that was absent is removed again.
    ~EnvironmentScope() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the scope; the callers here pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Adds a private configuration home to the window fixture. dir_ is inherited, so it exists before
// config_ is initialised from it, and config_ is destroyed first, which restores the environment
// before the folder goes away.
class Autostart : public WindowTest {
  protected:
    QString ConfigHome() const { return dir_.filePath(QStringLiteral("config")); }
    // Asks the code under test for the path, so the tests follow its naming; the form of the name
    // is checked once, in the first test below.
    QString Entry() const { return AutostartEntryPath(QDir::currentPath()); }
    // This name carries no folder, so all bot folders of one user share the file; what tells them
    // apart is the folder written inside.
    QString Legacy() const {
        return ConfigHome() + QStringLiteral("/autostart/kamora-bot.desktop");
    }
    EnvironmentScope config_{"XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8()};
};

// The full round trip through the check box: no entry at first, one after a click, found again by
// a newly built window, gone after the next click.
TEST_F(Autostart, TickingWritesAnEntryStartingTheProgramHiddenHereAndUntickingRemovesIt) {
    Open().show();
    auto* box = Find<QCheckBox>("AutoStart");
    EXPECT_EQ(box->text(), "Запускать при входе в систему");
    EXPECT_FALSE(box->isChecked());
    // Named after this folder, so that each bot's folder has its own.
    EXPECT_TRUE(Entry().startsWith(ConfigHome() + "/autostart/kamora-bot-" +
                                   QFileInfo(QDir::currentPath()).fileName() + "-"))
        << Entry().toStdString();
    EXPECT_TRUE(Entry().endsWith(".desktop"));

    box->click();
    ASSERT_TRUE(QFile::exists(Entry()));
    const QStringList lines = QString::fromUtf8(ReadBytes(Entry())).split(u'\n');
    // Whole lines are compared, so a key with extra text after it does not match. EXPECT rather
    // than ASSERT lets one run report all the missing lines.
    const auto has = [&lines](const QString& line) {
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " not in\n"
                                          << lines.join(u'\n').toStdString();
    };
    has(QStringLiteral("[Desktop Entry]"));
    has(QStringLiteral("Type=Application"));
    // The running program is the test binary itself, so its own path is what the entry must start.
    has("Exec=\"" + QCoreApplication::applicationFilePath() + "\" --minimized");
    has("Path=" + QDir::currentPath());
    EXPECT_TRUE(messages_.empty());

    // A restart shows the entry that is there.
    form_.reset();
    // The window was built on *bot_, so it is dropped before the bot. Open() then builds both
    // anew, and the tick can only come from the file on disk.
    bot_.reset();
    Open();
    EXPECT_TRUE(Find<QCheckBox>("AutoStart")->isChecked());

    Find<QCheckBox>("AutoStart")->click();
    EXPECT_FALSE(QFile::exists(Entry()));
    EXPECT_TRUE(messages_.empty());
}

// The tray actions and the check box are two views of one setting: triggering the action must
// write the file and also move the box.
TEST_F(Autostart, TheTrayMenuOffersBothStartOptionsWhileTheSignInPageIsGone) {
    Open().EnterRunningState();
    auto* startAction = form_->TrayMenu().findChild<QAction*>("AutoStartAction");
    auto* signInAction = form_->TrayMenu().findChild<QAction*>("AutoSignInAction");
    // The actions are looked up by object name, and findChild gives null for an unknown one, so
    // the test stops here instead of dereferencing it.
    ASSERT_NE(startAction, nullptr);
    ASSERT_NE(signInAction, nullptr);
    EXPECT_EQ(signInAction->text(), "Входить автоматически при запуске");

    startAction->trigger();
    EXPECT_TRUE(QFile::exists(Entry()));
    EXPECT_TRUE(Find<QCheckBox>("AutoStart")->isChecked());
    signInAction->trigger();
    // This option lives in options.ini, unlike the start option, whose state is the presence of
    // the entry file.
    EXPECT_EQ(Stored("Options", "AutoSignIn"), "1");
    EXPECT_TRUE(signInAction->isChecked());

    startAction->trigger();
    EXPECT_FALSE(QFile::exists(Entry()));
    EXPECT_FALSE(startAction->isChecked());
}

TEST_F(Autostart, AFolderThatCannotBeWrittenIsReportedAndTheBoxStaysClear) {
    // A file where the autostart folder should be.
    ASSERT_TRUE(QDir().mkpath(ConfigHome()));
    // A plain file in the folder's place blocks its creation for any user, whereas permission bits
    // would not stop root.
    WriteBytes(ConfigHome() + QStringLiteral("/autostart"), "not a folder");
    Open().show();
    auto* box = Find<QCheckBox>("AutoStart");
    box->click();
    // The click ticks the box first, so a clear box here means that the failed write took the tick
    // back.
    EXPECT_FALSE(box->isChecked());
    // Must be ASSERT, because the lines below read messages_[0].
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages_[0].text.contains(QFileInfo(Entry()).fileName()))
        << messages_[0].text.toStdString();
}

// The other folder's entry is written directly, without a window, and must survive both clicks
// made in this one.
TEST_F(Autostart, EachFolderHasAnEntryOfItsOwnAndRemovesOnlyItsOwn) {
    const QString other = dir_.filePath(QStringLiteral("другой бот"));
    ASSERT_TRUE(QDir().mkpath(other));
    const QString program = QCoreApplication::applicationFilePath();
    WriteAutostartEntry(program, other);
    // Were the two paths equal, the checks below would look at one file and prove nothing about
    // separation.
    ASSERT_NE(AutostartEntryPath(other), Entry());
    // Two folders of one name in different places are told apart too.
    EXPECT_NE(AutostartEntryPath(QStringLiteral("/a/bot")), AutostartEntryPath("/b/bot"));

    Open().show();
    auto* box = Find<QCheckBox>("AutoStart");
    EXPECT_FALSE(box->isChecked()) << "the other folder's entry is not this one's";
    box->click();
    EXPECT_TRUE(QFile::exists(Entry()));
    box->click();
    EXPECT_FALSE(QFile::exists(Entry()));
    EXPECT_TRUE(QFile::exists(AutostartEntryPath(other)));
    EXPECT_TRUE(messages_.empty());
}

// The single kamora-bot.desktop of earlier versions, for this folder or another.
struct LegacyCase {
    const char* name;
    // Chooses the folder named in the old entry, and with it whether the box opens ticked.
    bool forThisFolder;
};

class LegacyAutostart : public Autostart, public ::testing::WithParamInterface<LegacyCase> {
  protected:
    // Uses the text of a present-day entry, so the old one differs in file name and, for the other
    // case, in folder. The folder /srv/elsewhere is only written into the text and need not exist.
    void WriteLegacy() {
        const QString folder = GetParam().forThisFolder ? QDir::currentPath() : "/srv/elsewhere";
        ASSERT_TRUE(QDir().mkpath(ConfigHome() + "/autostart"));
        WriteBytes(Legacy(),
                   AutostartEntryText(QCoreApplication::applicationFilePath(), folder).toUtf8());
    }
};

// With the old entry for this folder the box opens ticked and one click clears it. With another
// folder's it opens clear, so a first click writes this folder's entry and the second removes it.
TEST_P(LegacyAutostart, CountsAsThisFoldersOnlyWhenItStartsTheProgramHere) {
    const bool mine = GetParam().forThisFolder;
    WriteLegacy();
    Open().show();
    auto* box = Find<QCheckBox>("AutoStart");
    EXPECT_EQ(box->isChecked(), mine);

    // Unticking (or ticking and unticking) leaves no entry of this folder behind.
    if (!mine) {
        box->click();
        EXPECT_TRUE(QFile::exists(Entry()));
    }
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(QFile::exists(Entry()));
    // Unticking deletes the old file when it names this folder and leaves it when it belongs to
    // another.
    EXPECT_EQ(QFile::exists(Legacy()), !mine);

    // Ticking replaces the old entry: one start per folder, never two.
    WriteLegacy();
    // The old file was put back behind the open window, so a new window is needed to read the
    // state again.
    form_.reset();
    bot_.reset();
    Open();
    box = Find<QCheckBox>("AutoStart");
    // Brings both cases to a clear box. For this folder that click already deletes the old file,
    // and the next one writes the new entry alone.
    if (box->isChecked()) {
        box->click();
    }
    box->click();
    EXPECT_TRUE(QFile::exists(Entry()));
    EXPECT_EQ(QFile::exists(Legacy()), !mine);
    EXPECT_TRUE(messages_.empty());
}

// The last argument turns each case's name into the test's suffix, which googletest limits to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Folders, LegacyAutostart,
                         ::testing::Values(LegacyCase{"ThisFolder", true},
                                           LegacyCase{"AnotherFolder", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AutostartPath, WithoutXdgConfigHomeItIsUnderHomeConfig) {
    QTemporaryDir home;
    // The null value unsets the variable, which forces the fallback to HOME. The scopes end in
    // reverse order, before the temporary folder is deleted.
    const EnvironmentScope noConfig("XDG_CONFIG_HOME", QByteArray());
    const EnvironmentScope homeDir("HOME", home.path().toUtf8());
    EXPECT_TRUE(AutostartEntryPath("/srv/bots/vasya")
                    .startsWith(home.path() + "/.config/autostart/kamora-bot-vasya-"))
        << AutostartEntryPath("/srv/bots/vasya").toStdString();
}

struct ExecCase {
    const char* name;
    const char* program;
    const char* folder;
    const char* execLine;
    const char* pathLine;
};

class AutostartText : public ::testing::TestWithParam<ExecCase> {};

// The text is split into lines and searched for two exact ones, so the order of the keys does not
// matter here.
TEST_P(AutostartText, QuotesTheProgramAndEscapesAsDesktopEntriesRequire) {
    const ExecCase& c = GetParam();
    const QStringList lines =
        AutostartEntryText(QString::fromUtf8(c.program), QString::fromUtf8(c.folder)).split(u'\n');
    EXPECT_TRUE(lines.contains(QString::fromUtf8(c.execLine))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QString::fromUtf8(c.pathLine))) << lines.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AutostartText,
    ::testing::Values(
        ExecCase{"Plain", "/usr/bin/kamora-bot", "/home/u/.local/share/kamora-bot",
                 "Exec=\"/usr/bin/kamora-bot\" --minimized",
                 "Path=/home/u/.local/share/kamora-bot"},
        ExecCase{"Spaces", "/opt/my bots/kamora-bot", "/home/u/Мои боты",
                 "Exec=\"/opt/my bots/kamora-bot\" --minimized", "Path=/home/u/Мои боты"},
        // Inside quotes \" \` \$ \\ are escaped, then every backslash is
        // doubled as the string value's own escape; % is a field code.
        ExecCase{"Special", "/opt/a\"b$c`d\\e%f/kamora-bot", "/srv/x\\y",
                 "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f/kamora-bot\" --minimized",
                 "Path=/srv/x\\\\y"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kamora::test
