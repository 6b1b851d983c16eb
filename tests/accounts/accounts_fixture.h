#pragma once
// The real accounts window, offscreen, over a throwaway accounts root whose
// accounts sign in at kamora-sim (in-process, on both networks), their bots
// the real kamora-bot-nox of this build; the window, the supervisor and the
// bots in the same scaled time. The player's actions go through the window's
// own buttons and dialogs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <functional>
#include <memory>

#include "app/accounts/account_dialog.h"
#include "app/accounts/accounts_table.h"
#include "app/accounts/accounts_window.h"
#include "common/clock.h"
#include "fleet/supervisor.h"
#include "store/password_vault.h"
#include "support/built_program.h"
#include "support/scoped_current_dir.h"
#include "support/sim_fixture.h"

namespace kamora::test {

constexpr double kScale = 20;

inline bool WaitUntil(const std::function<bool()>& condition, int ms = 120000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

struct SimLogin {
    int portal;
    QString login;
    QString password;
};

class AccountsWindowTest : public testing::SimTest {
  protected:
    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions options;
        for (const SimLogin& login : SimLogins()) {
            sim::Account account;
            account.portal = login.portal;
            account.login = login.login.toStdString();
            account.password = login.password.toStdString();
            account.friends = {"11", "22"};
            options.accounts.push_back(account);
        }
        return options;
    }
    static std::vector<SimLogin> SimLogins() {
        return {{0, QStringLiteral("anna@kamora.test"), QStringLiteral("anna-pass")},
                {1, QStringLiteral("vera@mail.ru"), QStringLiteral("vera-pass")},
                {0, QStringLiteral("boris@kamora.test"), QStringLiteral("boris-pass")}};
    }

    void SetUp() override {
        SimTest::SetUp();
        program_ = BuiltProgram(QStringLiteral("app/kamora-bot-nox"));
        ASSERT_TRUE(QFile::exists(program_)) << "set KAMORA_BUILD_DIR (ctest does)";
        root_ = dir_.FilePath(QStringLiteral("accounts"));
        ini_ = testing::WriteSimIni(Sim(), dir_.Path());
        // The bots keep the key of the saved passwords in their data folder;
        // the window's vault uses the same one, as kamora-accounts does.
        qputenv("XDG_DATA_HOME", dir_.FilePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", dir_.FilePath(QStringLiteral("config")).toLocal8Bit());
        keyFolder_ = dir_.FilePath(QStringLiteral("data/kamora-bot"));
        writer_ = std::make_unique<PasswordVault>(PasswordVault::KeyStore::File, keyFolder_);
        reader_ = std::make_unique<PasswordVault>(PasswordVault::KeyStore::File, keyFolder_);
    }
    void TearDown() override {
        Close();
        SimTest::TearDown();
    }

    FleetOptions Options() const {
        FleetOptions options;
        options.root = root_;
        options.botProgram = program_;
        options.botArguments = {QStringLiteral("--key-file"), QStringLiteral("--config"), ini_,
                                QStringLiteral("--time-scale"), QString::number(kScale)};
        options.stopGraceMs = static_cast<int>(60000 * kScale);
        options.seed = 11;
        return options;
    }

    AccountsWindow& Open() {
        QDir().mkpath(root_);
        supervisor_ = std::make_unique<Supervisor>(clock_, Options());
        window_ = std::make_unique<AccountsWindow>(
            *supervisor_, clock_,
            AccountsWindowSeams{root_, writer_.get(), reader_.get(),
                                QStringLiteral("/usr/bin/kamora-accounts"), Config().BotApiUrl});
        window_->show();
        return *window_;
    }
    // As closing the window does: every bot stopped politely.
    void Close() {
        if (!window_) {
            return;
        }
        window_->close();
        EXPECT_TRUE(WaitUntil([&] { return supervisor_->AllEnded(); }, 90000));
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

    QString StateText(const QString& name) const {
        return window_->Table().Text(name, AccountsTable::State);
    }
    const AccountView& View(const QString& name) const { return *supervisor_->View(name); }
    QString OptionsText(const QString& name) const {
        QFile file(QDir(root_).filePath(name + QStringLiteral("/options.ini")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    ScopedCurrentDir dir_;
    QString program_;
    QString root_;
    QString ini_;
    QString keyFolder_;
    ScaledClock clock_{kScale};
    std::unique_ptr<PasswordVault> writer_;
    std::unique_ptr<PasswordVault> reader_;
    std::unique_ptr<Supervisor> supervisor_;
    std::unique_ptr<AccountsWindow> window_;
};

}  // namespace kamora::test
