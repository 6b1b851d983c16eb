// What the accounts window does to the folders: an account added through the
// dialog is an ordinary bot folder with the table's defaults and the
// password protected; its choices change, its password never shows again;
// a portable folder is taken in by copying its own files; a removed account
// leaves the list and its folder stays unless the player deletes it.
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QSpinBox>

#include "accounts_fixture.h"
#include "app/accounts/account_files.h"
#include "app/autostart.h"
#include "common/cp1251.h"
#include "store/folder_lock.h"
#include "store/settings.h"
#include "store/vault_forms.h"

namespace kamora::test {
namespace {

// AddThroughDialog returns the dialog's problem line and rejects a dialog that refused, so each
// attempt starts from a newly opened one. The one successful add has to come before the duplicate
// check, which needs an existing account to collide with.
TEST_F(AccountsWindowTest, TheDialogRefusesWhatCannotBeAnAccount) {
    Open();
    const SimLogin anna = SimLogins()[0];
    // The braces fill portal, login and password in that order, so here only the login is missing;
    // the next attempt leaves out only the password.
    EXPECT_EQ(AddThroughDialog(QStringLiteral("anna"), {0, QString(), QStringLiteral("x")}),
              QStringLiteral("Укажите логин."));
    EXPECT_EQ(AddThroughDialog(QStringLiteral("anna"), {0, anna.login, QString()}),
              QStringLiteral("Укажите пароль."));
    // The name becomes a folder name under root_, where a slash would mean a nested path.
    EXPECT_EQ(AddThroughDialog(QStringLiteral("a/b"), anna),
              QStringLiteral("В имени нельзя использовать знаки / \\ : * ? \" < > |."));
    ASSERT_EQ(AddThroughDialog(QStringLiteral("anna"), anna), QString());
    // Names are compared without regard to case, and the message quotes the existing spelling:
    // typing "ANNA" is answered with «anna».
    EXPECT_EQ(AddThroughDialog(QStringLiteral("ANNA"), anna),
              QStringLiteral("Аккаунт «anna» уже есть."));
    // The comparison is exact, so a folder left behind by a refused attempt would fail it.
    EXPECT_EQ(QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"anna"});
}

// Follows one account through two saves, first as added and then as edited, reading the results
// back from its folder. The stored password text from the first save is kept to compare with the
// file after the second.
TEST_F(AccountsWindowTest, AnAddedAccountHasTheDefaultsAndItsChoicesChangeWithoutThePassword) {
    AccountsWindow& window = Open();
    const SimLogin vera = SimLogins()[1];
    ASSERT_EQ(AddThroughDialog(QStringLiteral("vera"), vera), QString());
    const QString folder = QDir(root_).filePath(QStringLiteral("vera"));
    AccountFacts facts = ReadAccount(folder);
    EXPECT_EQ(facts.portal, 1);
    EXPECT_EQ(facts.login, vera.login);
    // Not const, because after the edit the same object is adjusted by the two changed choices;
    // comparing it whole then also shows that the other choices stayed as they were.
    AccountChoices expected = NewAccountChoices();
    EXPECT_EQ(facts.choices, expected);
    EXPECT_TRUE(facts.choices.saveCredentials);
    // Settings reads the file at each access, so this one object also sees what the edit dialog
    // saves later.
    const Settings options(QDir(folder).filePath(QStringLiteral("options.ini")));
    const QString stored = options.ReadString(QStringLiteral("user"), QStringLiteral("pass"), {});
    EXPECT_FALSE(stored.contains(vera.password));
    // The absence of the clear text alone would also hold for an empty value, so the value must
    // open again too. reader_ is a separate vault object that shares the key folder with writer_.
    EXPECT_EQ(reader_->Unprotect(stored), vera.password);

    window.SelectAccount(QStringLiteral("vera"));
    AccountDialog* edit = window.OpenEditDialog();
    ASSERT_NE(edit, nullptr);
    auto* password = edit->findChild<QLineEdit*>(QStringLiteral("AccountPassword"));
    // The field stays empty through the save below; the placeholder is all that it shows.
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_FALSE(password->placeholderText().isEmpty());
    // This box is read back as choices.votes, and index 1 of the combo box below as
    // choices.present == 1.
    edit->findChild<QCheckBox*>(QStringLiteral("sCheckBox6"))->setChecked(true);
    edit->findChild<QComboBox*>(QStringLiteral("sComboBox1"))->setCurrentIndex(1);
    // Before its bot has signed in there is no city list to choose from.
    EXPECT_FALSE(edit->findChild<QComboBox*>(QStringLiteral("sComboBox4"))->isEnabled());
    // Index 2 is read back as ProxyFields::Type::Socks5.
    edit->findChild<QComboBox*>(QStringLiteral("ProxyType"))->setCurrentIndex(2);
    edit->findChild<QLineEdit*>(QStringLiteral("ProxyHost"))->setText(QStringLiteral("127.0.0.1"));
    edit->findChild<QSpinBox*>(QStringLiteral("ProxyPort"))->setValue(1080);
    edit->findChild<QLineEdit*>(QStringLiteral("ProxyUser"))->setText(QStringLiteral("u"));
    edit->findChild<QLineEdit*>(QStringLiteral("ProxyPassword"))
        ->setText(QStringLiteral("proxy-secret"));
    edit->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    ASSERT_EQ(edit->Problem(), QString());

    facts = ReadAccount(folder);
    expected.votes = true;
    expected.present = 1;
    EXPECT_EQ(facts.choices, expected);
    // Compares the stored text, not the opened password: saving with an empty password field must
    // leave the entry itself unchanged.
    EXPECT_EQ(options.ReadString(QStringLiteral("user"), QStringLiteral("pass"), {}), stored);
    EXPECT_EQ(facts.proxy.type, ProxyFields::Type::Socks5);
    EXPECT_EQ(facts.proxy.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(facts.proxy.port, 1080);
    const QString proxyStored =
        options.ReadString(QStringLiteral("Proxy"), QStringLiteral("Password"), {});
    EXPECT_TRUE(PasswordVault::LooksProtected(proxyStored));
    EXPECT_EQ(reader_->Unprotect(proxyStored), QStringLiteral("proxy-secret"));
}

TEST_F(AccountsWindowTest, APortableFolderIsTakenInByCopyingItsOwnFiles) {
    AccountsWindow& window = Open();
    const QString portable = dir_.FilePath(QStringLiteral("Kamora Bot"));
    ASSERT_TRUE(QDir().mkpath(portable + QStringLiteral("/log")));
    // A failed ASSERT inside a lambda leaves only the lambda, so the test would go on without that
    // file.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The password in the clear, as older versions kept it.
    write(
        portable + QStringLiteral("/options.ini"),
        ToCp1251(QStringLiteral("[user]\r\nportal=0\r\nlogin=anna@kamora.test\r\npass=anna-pass\r\n"
                                "[Options]\r\nsCheckBox28=1\r\nsCheckBox6=1\r\n")));
    write(portable + QStringLiteral("/log/log2024-03-01.txt"),
          ToCp1251(QStringLiteral("9:00:00:\tСобрали прибыль.\r\n")));
    // Stands for a file that is not the account's own: the log above must arrive in the copy, this
    // one must not.
    write(portable + QStringLiteral("/kamora-bot.exe"), "MZ");

    // Not while a bot runs there: its files would be copied half-written.
    {
        // The lock lives only in this block; the TakeIn after it needs the folder free again.
        FolderLock running(portable);
        ASSERT_EQ(running.Acquire(), FolderLock::Outcome::Held);
        EXPECT_TRUE(window.TakeIn(portable).contains(QStringLiteral("сейчас работает бот")));
    }
    // An empty string means success. The account takes the last part of the path as its name, here
    // "Kamora Bot".
    ASSERT_EQ(window.TakeIn(portable), QString());
    const QString folder = QDir(root_).filePath(QStringLiteral("Kamora Bot"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/log/log2024-03-01.txt")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/kamora-bot.exe")));
    // The source keeps its options.ini, which shows a copy and not a move.
    EXPECT_TRUE(QFile::exists(portable + QStringLiteral("/options.ini")));
    const AccountFacts facts = ReadAccount(folder);
    EXPECT_EQ(facts.login, QStringLiteral("anna@kamora.test"));
    EXPECT_TRUE(facts.choices.votes);
    const QString stored = Settings(folder + QStringLiteral("/options.ini"))
                               .ReadString(QStringLiteral("user"), QStringLiteral("pass"), {});
    // The source held this password in the clear, so the protection was added while the folder was
    // taken in.
    EXPECT_TRUE(PasswordVault::LooksProtected(stored)) << stored.toStdString();
    EXPECT_EQ(reader_->Unprotect(stored), QStringLiteral("anna-pass"));
    EXPECT_EQ(window.SelectedAccount(), QStringLiteral("Kamora Bot"));
    // A second time: the same folder under a name of its own.
    ASSERT_EQ(window.TakeIn(portable), QString());
    // "Kamora Bot" is taken by the first copy, so the second gets a number instead of being
    // refused or overwriting it.
    EXPECT_TRUE(QFileInfo::exists(QDir(root_).filePath(QStringLiteral("Kamora Bot 2"))));

    // It signs in as the bot of that folder.
    window.findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
    ASSERT_TRUE(WaitUntil([&] {
        return View(QStringLiteral("Kamora Bot 2")).state == AccountState::Running;
    })) << StateText(QStringLiteral("Kamora Bot 2")).toStdString();
}

TEST_F(AccountsWindowTest, ARemovedAccountLeavesTheListAndItsFolderStaysUnlessDeleted) {
    AccountsWindow& window = Open();
    ASSERT_EQ(AddThroughDialog(QStringLiteral("anna"), SimLogins()[0]), QString());
    ASSERT_EQ(AddThroughDialog(QStringLiteral("vera"), SimLogins()[1]), QString());
    // Selects the account, opens the question and presses the named button. Events are processed
    // before it returns, so that work queued by the click is done when the checks run.
    const auto answer = [&](const QString& name, const QString& button) {
        window.SelectAccount(name);
        QMessageBox* box = window.AskRemove();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains(name));
        box->findChild<QPushButton*>(button)->click();
        QCoreApplication::processEvents();
    };
    answer(QStringLiteral("anna"), QStringLiteral("RemoveCancel"));
    // Cancelling leaves both rows, so the same account can be asked about again.
    EXPECT_EQ(window.Table().rowCount(), 2);
    answer(QStringLiteral("anna"), QStringLiteral("RemoveKeepFolder"));
    EXPECT_EQ(supervisor_->Names(), QStringList{"vera"});
    // Keeping the folder moves it out of the accounts root's list into the folder for removed
    // accounts.
    const QString kept = RemovedAccountsFolder(root_) + QStringLiteral("/anna/options.ini");
    EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();
    answer(QStringLiteral("vera"), QStringLiteral("RemoveDeleteFolder"));
    EXPECT_TRUE(supervisor_->Names().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(root_).filePath(QStringLiteral("vera"))));
    // Checked in both places, since a deletion that merely moved the folder would pass the check
    // above.
    EXPECT_FALSE(QFileInfo::exists(RemovedAccountsFolder(root_) + QStringLiteral("/vera")));
}

TEST_F(AccountsWindowTest, TheAutostartBoxWritesOneEntryThatStartsTheWindowInTheTray) {
    AccountsWindow& window = Open();
    auto* box = window.findChild<QCheckBox*>(QStringLiteral("AutostartBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(box->isChecked());
    ASSERT_TRUE(AutostartEntryExists(root_));
    // On Linux a desktop entry to read back; on Windows a value of the Run key.
    QFile entry(AutostartEntryPath(root_));
    // Where the path cannot be opened as a file, the text check is skipped and the existence
    // checks alone decide.
    if (entry.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(entry.readAll());
        // The quote after the program name is part of the match: the path is quoted and the option
        // stands outside the quotes, as its own argument.
        EXPECT_TRUE(text.contains(QStringLiteral("kamora-accounts\" --minimized")))
            << text.toStdString();
    }
    box->click();
    EXPECT_FALSE(AutostartEntryExists(root_));
}

}  // namespace
}  // namespace kamora::test
