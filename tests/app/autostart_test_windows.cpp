// "Запускать при входе в систему" on Windows: a value of the user's Run key
// (the real registry: Wine's, under Wine), and the command it holds starts the
// window program in this folder.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/autostart.h"
#include "app/command_line.h"
#include "support/nowhere_ini.h"
#include "support/whole_file.h"
#include "window_fixture.h"

namespace kamora::test {
namespace {

const QString kRunKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

QString RunValue(const QString& folder) {
    const QString path = AutostartEntryPath(folder);
    EXPECT_TRUE(path.startsWith(kRunKey + u'\\')) << path.toStdString();
    return QSettings(kRunKey, QSettings::NativeFormat)
        .value(path.mid(kRunKey.size() + 1))
        .toString();
}

// The command line split as Windows splits it for the program it starts.
QStringList SplitAsWindowsDoes(const QString& commandLine) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(reinterpret_cast<LPCWSTR>(commandLine.utf16()), &count);
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list << QString::fromWCharArray(words[i]);
    }
    LocalFree(words);
    return list;
}

class AutostartRunKey : public WindowTest {
  protected:
    void TearDown() override {
        RemoveAutostartEntry(QDir::currentPath());
        WindowTest::TearDown();
    }
};

TEST_F(AutostartRunKey, TickingWritesTheRunValueAndUntickingRemovesIt) {
    Open().show();
    auto* box = Find<QCheckBox>("AutoStart");
    EXPECT_FALSE(box->isChecked());
    const QString here = QDir::currentPath();
    EXPECT_TRUE(AutostartEntryPath(here).contains("\\kamora-bot-" +
                                                  QFileInfo(here).fileName().left(32) + "-"))
        << AutostartEntryPath(here).toStdString();

    box->click();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(RunValue(here), AutostartEntryText(QCoreApplication::applicationFilePath(), here));
    // Other spellings of this folder name the same entry.
    EXPECT_TRUE(AutostartEntryExists(QDir::toNativeSeparators(here).toUpper()));

    form_.reset();
    bot_.reset();
    Open();
    EXPECT_TRUE(Find<QCheckBox>("AutoStart")->isChecked());
    Find<QCheckBox>("AutoStart")->click();
    EXPECT_FALSE(AutostartEntryExists(here));
    EXPECT_EQ(RunValue(here), "");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(AutostartRunKey, EachFolderHasAnEntryOfItsOwn) {
    QTemporaryDir other;
    WriteAutostartEntry(QCoreApplication::applicationFilePath(), other.path());
    Open().show();
    auto* box = Find<QCheckBox>("AutoStart");
    EXPECT_FALSE(box->isChecked()) << "the other folder's entry is not this one's";
    box->click();
    box->click();
    EXPECT_FALSE(AutostartEntryExists(QDir::currentPath()));
    EXPECT_TRUE(AutostartEntryExists(other.path()));
    RemoveAutostartEntry(other.path());
    EXPECT_FALSE(AutostartEntryExists(other.path()));
}

struct CommandCase {
    const char* name;
    const char* program;
    const char* folder;
};

class AutostartCommand : public ::testing::TestWithParam<CommandCase> {};

// What the program reads back from the Run value's command line is the folder
// as it was, whatever it holds.
TEST_P(AutostartCommand, SplitsBackIntoTheProgramAndItsFolder) {
    const QString program = QString::fromUtf8(GetParam().program);
    const QString folder = QString::fromUtf8(GetParam().folder);
    const QStringList words = SplitAsWindowsDoes(AutostartEntryText(program, folder));
    ASSERT_EQ(words.size(), 4) << words.join(u'|').toStdString();
    EXPECT_EQ(words[0], QDir::toNativeSeparators(program));
    const WindowOptions options = ParseWindowOptions(words);
    EXPECT_EQ(options.error, "");
    EXPECT_TRUE(options.minimized);
    EXPECT_EQ(options.folder, QDir::toNativeSeparators(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AutostartCommand,
    ::testing::Values(
        CommandCase{"Plain", "C:/Program Files/Kamora/kamora-bot.exe", "C:/Users/u/bot"},
        CommandCase{"Cyrillic", "C:/Боты/kamora-bot.exe", "D:/Мои боты/Вася Пупкин"},
        CommandCase{"DriveRoot", "C:/kamora-bot.exe", "E:/"},
        CommandCase{"Share", "\\\\server\\bots\\kamora-bot.exe", "\\\\server\\bots\\a b\\"},
        CommandCase{"Odd", "C:/a%b&c/kamora-bot.exe", "C:/x^y %PATH% (1)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The Run value's command, started as Windows starts it (from a folder of its
// own choosing), brings the window program up in the bot's folder: options.ini
// appears there and nowhere else.
TEST(AutostartRunCommand, StartsTheProgramInTheBotsFolder) {
    if (qEnvironmentVariableIsEmpty("KAMORA_BUILD_DIR")) {
        GTEST_SKIP() << "KAMORA_BUILD_DIR is not set (ctest sets it)";
    }
    QTemporaryDir bots;
    QTemporaryDir elsewhere;
    const QString folder = bots.filePath(QStringLiteral("мой бот"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder's own world: none, but on this machine.
    ASSERT_TRUE(test::WriteWholeFile(QDir(folder).filePath(QStringLiteral("kamora.ini")),
                                     test::NowhereKamoraIni()));
    const QString program =
        qEnvironmentVariable("KAMORA_BUILD_DIR") + QStringLiteral("/app/kamora-bot.exe");
    WriteAutostartEntry(program, folder);
    std::wstring command = RunValue(folder).toStdWString();
    RemoveAutostartEntry(folder);
    ASSERT_FALSE(command.empty());

    const std::wstring startIn = QDir::toNativeSeparators(elsewhere.path()).toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               startIn.c_str(), &startup, &started));
    const QString options = QDir(folder).filePath(QStringLiteral("options.ini"));
    const bool appeared = WaitFor([&] { return QFile::exists(options); }, 60000);
    DWORD code = 0;
    const bool stillRunning = GetExitCodeProcess(started.hProcess, &code) && code == STILL_ACTIVE;
    TerminateProcess(started.hProcess, 0);
    WaitForSingleObject(started.hProcess, 10000);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    EXPECT_TRUE(appeared) << "no options.ini in " << folder.toStdString();
    EXPECT_TRUE(stillRunning) << "exit code " << code;
    EXPECT_FALSE(QFile::exists(QDir(elsewhere.path()).filePath(QStringLiteral("options.ini"))));
}

}  // namespace
}  // namespace kamora::test
