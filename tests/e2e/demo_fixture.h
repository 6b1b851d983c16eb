#pragma once
// The demo as scripts/run.sh starts it: the window program in a folder of its
// own with the sim's kamora.ini and a saved demo login, told to sign in at
// once.

#include <gtest/gtest.h>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "common/cp1251.h"
#include "support/built_program.h"
#include "support/scoped_current_dir.h"
#include "support/sim_fixture.h"

namespace kamora {

class Demo : public testing::SimTest {
  protected:
    // options.ini as the demo leaves it: the VK demo player's login and clear
    // password (as older files hold it), saved sign-in ticked.
    void WriteSavedSignIn() {
        const sim::Account& account = VkAccount();
        QFile options(dir_.FilePath(QStringLiteral("options.ini")));
        ASSERT_TRUE(options.open(QIODevice::WriteOnly));
        options.write(ToCp1251(
            QStringLiteral(
                "[user]\r\nportal=0\r\nlogin=%1\r\npass=%2\r\n[Options]\r\nsCheckBox28=1\r\n")
                .arg(QString::fromStdString(account.login),
                     QString::fromStdString(account.password))));
    }

    // The environment the window program runs in: offscreen, its key file in
    // the test's folder.
    QProcessEnvironment ProgramEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.FilePath(QStringLiteral("data")));
        return env;
    }

    // The window program as the demo starts it: the sim's kamora.ini, signed
    // in at once, time twenty times as fast.
    void StartProgram(QProcess& bot, const QString& ini, const QProcessEnvironment& env) {
        const QString program = test::BuiltProgram(QStringLiteral("app/kamora-bot"));
        ASSERT_TRUE(QFile::exists(program)) << "set KAMORA_BUILD_DIR (ctest does)";
        bot.setProcessEnvironment(env);
        bot.setWorkingDirectory(dir_.Path());
        bot.start(program, {QStringLiteral("--config"), ini, QStringLiteral("--sign-in"),
                            QStringLiteral("--time-scale"), QStringLiteral("20")});
        ASSERT_TRUE(bot.waitForStarted());
    }

    QString TodaysLogPath() const {
        return dir_.FilePath(QStringLiteral("log/log%1.txt")
                                 .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    }

    test::ScopedCurrentDir dir_;
};

}  // namespace kamora
