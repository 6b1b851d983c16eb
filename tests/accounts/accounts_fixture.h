#pragma once
// The real accounts window, offscreen, over a throwaway accounts root whose
// accounts sign in at kamora-sim (in-process, on both networks), their bots
// the real kamora-bot-nox of this build; the window, the supervisor and the
// bots in the same scaled time. The player's actions go through the window's
// own buttons and dialogs.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "app/accounts/account_dialog.h"
#include "app/accounts/accounts_table.h"
#include "app/accounts/accounts_window.h"
#include "store/password_vault.h"
#include "support/sim_accounts_fixture.h"

namespace kamora::test {

class AccountsWindowTest : public SimAccountsTest {
  protected:
    std::vector<SimLogin> SimLogins() const override {
        return {{0, QStringLiteral("anna@kamora.test"), QStringLiteral("anna-pass")},
                {1, QStringLiteral("vera@mail.ru"), QStringLiteral("vera-pass")},
                {0, QStringLiteral("boris@kamora.test"), QStringLiteral("boris-pass")}};
    }

    void SetUp() override {
        SimAccountsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The window's vault uses the bots' key, as kamora-accounts does.
        qputenv("XDG_CONFIG_HOME", dir_.FilePath(QStringLiteral("config")).toLocal8Bit());
        keyFolder_ = dir_.FilePath(QStringLiteral("data/kamora-bot"));
        writer_ = std::make_unique<PasswordVault>(PasswordVault::KeyStore::File, keyFolder_);
        reader_ = std::make_unique<PasswordVault>(PasswordVault::KeyStore::File, keyFolder_);
    }
    void TearDown() override {
        Close();
        SimAccountsTest::TearDown();
    }

    FleetOptions Options() const { return SimFleetOptions(11, {QStringLiteral("--key-file")}); }

    AccountsWindow& Open() { return Open(Options()); }
    AccountsWindow& Open(const FleetOptions& options) {
        QDir().mkpath(root_);
        supervisor_ = std::make_unique<Supervisor>(clock_, options);
        window_ = std::make_unique<AccountsWindow>(
            *supervisor_, clock_,
            AccountsWindowSeams{root_, writer_.get(), reader_.get(),
                                QStringLiteral("/usr/bin/kamora-accounts"), Config().BotApiUrl});
        window_->show();
        return *window_;
    }
    // As closing the window does: every bot stopped politely, then the last
    // messages out.
    void Close() {
        if (!window_) {
            return;
        }
        window_->close();
        EXPECT_TRUE(WaitUntil([&] { return supervisor_->AllEnded(); }, 90000));
        EXPECT_TRUE(WaitUntil([&] { return window_->ExitDone(); }, 60000));
        window_.reset();
        supervisor_.reset();
    }

    // Fills the add dialog as a player would and presses "Сохранить"; the
    // dialog's problem line, empty when it saved.
    QString AddThroughDialog(const QString& name, const SimLogin& login) {
        AccountDialog* dialog = window_->OpenAddDialog();
        dialog->findChild<QLineEdit*>(QStringLiteral("AccountName"))->setText(name);
        dialog->findChild<QComboBox*>(QStringLiteral("AccountNetwork"))
            ->setCurrentIndex(login.portal);
        dialog->findChild<QLineEdit*>(QStringLiteral("AccountLogin"))->setText(login.login);
        dialog->findChild<QLineEdit*>(QStringLiteral("AccountPassword"))->setText(login.password);
        dialog->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
        const QString problem = dialog->Problem();
        if (!problem.isEmpty()) {
            dialog->reject();
        }
        QCoreApplication::processEvents();
        return problem;
    }

    // Boris through the dialog with a password that is not his: the dialog
    // saves it (only his sign-in fails); its problem line.
    QString AddBorisWithWrongPassword() {
        return AddThroughDialog(QStringLiteral("boris"),
                                {0, SimLogins()[2].login, QStringLiteral("not-his-password")});
    }
    // The evening's three accounts through the dialog: Anna and Vera as they
    // sign in, Boris with the wrong password. Fatal when one is not saved:
    // call it under ASSERT_NO_FATAL_FAILURE.
    void AddAnnaVeraAndBoris() {
        const auto logins = SimLogins();
        ASSERT_EQ(AddThroughDialog(QStringLiteral("anna"), logins[0]), QString());
        ASSERT_EQ(AddThroughDialog(QStringLiteral("vera"), logins[1]), QString());
        ASSERT_EQ(AddBorisWithWrongPassword(), QString());
    }

    QString StateText(const QString& name) const {
        return window_->Table().Text(name, AccountsTable::State);
    }
    const AccountView& View(const QString& name) const { return *supervisor_->View(name); }
    QString OptionsText(const QString& name) const {
        QFile file(QDir(root_).filePath(name + QStringLiteral("/options.ini")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    QString keyFolder_;
    std::unique_ptr<PasswordVault> writer_;
    std::unique_ptr<PasswordVault> reader_;
    std::unique_ptr<Supervisor> supervisor_;
    std::unique_ptr<AccountsWindow> window_;
};

}  // namespace kamora::test
