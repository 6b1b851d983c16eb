/*
 * Runs the built bot as a child process in a folder of the test's own, against the simulator that
 * the base fixture provides. SetUp writes the ini that points the bot there; a test then writes
 * its options, starts the bot and waits for a text or for the exit. What the bot prints gathers in
 * one buffer across waits, and TearDown kills a bot still running.
 */
#pragma once
// `kamora-bot --headless` as a server runs it: a child process in a folder
// with a kamora.ini and an options.ini, playing against kamora-sim.

#include <gtest/gtest.h>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "common/cp1251.h"
#include "support/built_program.h"
#include "support/console_text.h"
#include "support/scoped_current_dir.h"
#include "support/sim_fixture.h"

namespace kamora {

inline QString BotProgram() {
    return test::BuiltProgram(QStringLiteral("app/kamora-bot"));
}

class Headless : public testing::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_TRUE(QFile::exists(BotProgram())) << "set KAMORA_BUILD_DIR (ctest does)";
        ini_ = testing::WriteSimIni(Sim(), dir_.Path());
    }
    void TearDown() override {
        // Comes before the base class's teardown, so that no bot is still playing while the
        // simulator's fixture is taken down.
        if (bot_.state() != QProcess::NotRunning) {
            bot_.kill();
            bot_.waitForFinished();
        }
        SimTest::TearDown();
    }

    // `keepSignIn` is "Сохранить логин и пароль": without it a sign-in erases
    // the saved login, and the next start has none.
    void WriteOptions(const QString& login, const QString& password, int portal = 0,
                      bool keepSignIn = false) {
        // WriteOnly truncates, so a second call replaces the earlier settings.
        QFile file(dir_.FilePath(QStringLiteral("options.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A clear password, as older settings files hold it.
        file.write(ToCp1251(QStringLiteral("[user]\r\nportal=%3\r\nlogin=%1\r\npass=%2\r\n")
                                .arg(login, password)
                                .arg(portal)));
        if (keepSignIn) {
            file.write("[Options]\r\nsCheckBox28=1\r\n");
        }
    }

    // Takes the process as a parameter so that a test can start a second bot in the same folder;
    // TearDown ends only bot_.
    void StartIn(QProcess& bot,
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        QProcessEnvironment environment = env;
        // Set after the caller's environment is copied, so it wins over any value there and the
        // password's key file lands in the test's folder.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.FilePath(QStringLiteral("data")));
        bot.setProcessEnvironment(environment);
        bot.setWorkingDirectory(dir_.Path());
        bot.start(BotProgram(), {QStringLiteral("--headless"), QStringLiteral("--config"), ini_,
                                 QStringLiteral("--time-scale"), QStringLiteral("20")});
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(bot.waitForStarted());
    }
    void Start(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        StartIn(bot_, env);
    }

    // Empty also when today's file cannot be opened.
    QByteArray LogFile() const {
        QFile log(
            dir_.FilePath(QStringLiteral("log/log%1.txt")
                              .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // Waits until standard output holds `text`; returns what it holds.
    bool WaitForOutput(const QString& text, int ms = 60000) {
        return QTest::qWaitFor(
                   [&] {
                       // Text from an earlier wait still matches, so clear output_ before waiting
                       // on a restarted bot.
                       output_ = test::ConsoleText(output_ +
                                                   QString::fromUtf8(bot_.readAllStandardOutput()));
                       // An exited bot ends the wait early; the check after it then decides the
                       // result.
                       return output_.contains(text) || bot_.state() == QProcess::NotRunning;
                   },
                   ms) &&
               output_.contains(text);
    }

    int WaitForExit() {
        EXPECT_TRUE(bot_.waitForFinished(30000));
        EXPECT_EQ(bot_.exitStatus(), QProcess::NormalExit);
        return bot_.exitCode();
    }

    test::ScopedCurrentDir dir_;
    QString ini_;
    QProcess bot_;
    QString output_;
};

}  // namespace kamora
