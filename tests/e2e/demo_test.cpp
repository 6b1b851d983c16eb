// The demo as scripts/run.sh starts it: the window program in a folder of its
// own with the sim's kamora.ini and a saved demo login, told to sign in at
// once. It must sign in and play its first cycle without a click.

#include <QFile>
#include <QProcess>
#include <QTest>

#include "common/cp1251.h"
#include "demo_fixture.h"
#include "support/sim_fixture.h"

namespace kamora {
namespace {

TEST_F(Demo, TheWindowSignsInByItselfAndPlaysTheFirstCycle) {
    const QString ini = testing::WriteSimIni(Sim(), dir_.Path());
    WriteSavedSignIn();

    QProcess bot;
    StartProgram(bot, ini, ProgramEnvironment());

    const QString logPath = TodaysLogPath();
    const QByteArray lastLine = ToCp1251(QStringLiteral("Кинули подогревы друзьям."));
    const bool played = QTest::qWaitFor(
        [&] {
            QFile log(logPath);
            return bot.state() == QProcess::NotRunning ||
                   (log.open(QIODevice::ReadOnly) && log.readAll().contains(lastLine));
        },
        60000);
    const bool stillRunning = bot.state() == QProcess::Running;
    bot.kill();
    bot.waitForFinished();
    ASSERT_TRUE(played);
    EXPECT_TRUE(stillRunning) << QString::fromUtf8(bot.readAllStandardError()).toStdString();
    EXPECT_GT(TheWorld().MissionSteps(VkAccount().viewerId), 0);
}

}  // namespace
}  // namespace kamora
