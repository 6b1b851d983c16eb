// `kamora-bot --headless` as a server runs it: a child process in a folder
// with a kamora.ini and an options.ini, playing against kamora-sim.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <string>

#include "app/status_report.h"
#include "common/cp1251.h"
#include "headless_fixture.h"
#include "store/bot_state.h"
#include "support/bot_process.h"
#include "support/built_program.h"
#include "support/sim_fixture.h"

namespace kamora {
namespace {

using sim::Service;

TEST_F(Headless, PlaysTheFirstCycleAndStopsAtOnceOnSigterm) {
    const sim::Account& account = VkAccount();
    WriteOptions(QString::fromStdString(account.login), QString::fromStdString(account.password));
    Start();

    ASSERT_TRUE(WaitForOutput(QStringLiteral("Следующий цикл: "))) << output_.toStdString();
    EXPECT_GT(TheWorld().CallCount(account.viewerId, "useAllPresents"), 0);
    EXPECT_GT(TheWorld().MissionSteps(account.viewerId), 0);

    // For whoever watches the output: the sign-in, and when the next cycle
    // comes, after the cycle's own lines. The log file keeps its own lines only.
    const qsizetype signedIn = output_.indexOf(
        QStringLiteral("Вход выполнен (%1)").arg(QString::fromStdString(account.login)));
    const qsizetype lastStep = output_.indexOf(QStringLiteral("Кинули подогревы друзьям."));
    const QRegularExpression next(QStringLiteral("\\nСледующий цикл: \\d\\d:\\d\\d:\\d\\d\\n"));
    const QRegularExpressionMatch nextLine = next.match(output_);
    EXPECT_GE(signedIn, 0) << output_.toStdString();
    EXPECT_TRUE(nextLine.hasMatch()) << output_.toStdString();
    EXPECT_LT(signedIn, lastStep);
    EXPECT_LT(lastStep, nextLine.capturedStart());
    const QByteArray log = LogFile();
    EXPECT_TRUE(log.contains(ToCp1251(QStringLiteral("Кинули подогревы друзьям."))));
    EXPECT_FALSE(log.contains(ToCp1251(QStringLiteral("Следующий цикл"))));
    EXPECT_FALSE(log.contains(ToCp1251(QStringLiteral("Вход выполнен"))));

    bot_.terminate();
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(Headless, PasswordFromTheEnvironment) {
    const sim::Account& account = VkAccount();
    WriteOptions(QString::fromStdString(account.login), QString());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAMORA_PASSWORD"), QString::fromStdString(account.password));
    Start(env);
    ASSERT_TRUE(WaitForOutput(QStringLiteral("Собрали подогревы."))) << output_.toStdString();
    bot_.terminate();
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(Headless, SigtermInTheMiddleOfARequestEndsAtOnce) {
    const sim::Account& account = VkAccount();
    WriteOptions(QString::fromStdString(account.login), QString::fromStdString(account.password));
    Sim().InjectFault({Service::Publisher, "/kamora/curver.php", sim::FaultKind::Hang, -1});
    Start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !Sim().Requests(Service::Publisher).empty() &&
                   Sim().Requests(Service::Publisher).size() >= 1;
        },
        30000));
    QTest::qWait(300);
    bot_.terminate();
    EXPECT_EQ(WaitForExit(), 0);
}

// One bot per folder: a second start there ends with its own exit code and
// says who runs; a bot killed outright does not block the next start.
TEST_F(Headless, ASecondBotInTheFolderIsRefusedAndAKilledOneDoesNotBlock) {
    const sim::Account& account = VkAccount();
    WriteOptions(QString::fromStdString(account.login), QString::fromStdString(account.password), 0,
                 true);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAMORA_PASSWORD"), QString::fromStdString(account.password));
    Start(env);
    // After the first cycle the sign-in is over and its settings are written.
    ASSERT_TRUE(WaitForOutput(QStringLiteral("Следующий цикл"))) << output_.toStdString();

    QProcess second;
    StartIn(second, env);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 6);
    const QString err = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("already runs in this folder"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::number(test::BotProcessId(bot_.processId()))))
        << err.toStdString();

    bot_.kill();
    bot_.waitForFinished();
    ASSERT_TRUE(QFile::exists(dir_.FilePath(QStringLiteral("kamora-bot.lock"))));
    output_.clear();
    Start(env);
    EXPECT_TRUE(WaitForOutput(QStringLiteral("Вход выполнен")))
        << output_.toStdString() << bot_.readAllStandardError().toStdString();
    bot_.terminate();
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_FALSE(QFile::exists(dir_.FilePath(QStringLiteral("kamora-bot.lock"))));
}

// After each cycle the folder tells "--status" when it ended and when the
// next is due; the status reads it (and the lock and the log) while the bot
// runs, and tells a stopped one once it has ended.
TEST_F(Headless, EachCycleLeavesItsTimesForTheStatus) {
    const sim::Account& account = VkAccount();
    const QString login = QString::fromStdString(account.login);
    WriteOptions(login, QString::fromStdString(account.password));
    Start();
    ASSERT_TRUE(WaitForOutput(QStringLiteral("Следующий цикл: "))) << output_.toStdString();

    const std::optional<BotState> state = ReadBotState(dir_.Path());
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->login, login);
    EXPECT_EQ(state->portal, 0);
    EXPECT_EQ(state->pid, test::BotProcessId(bot_.processId()));
    ASSERT_TRUE(state->nextCycle.isValid());
    EXPECT_GT(state->nextCycle, state->lastCycle);
    // The same time the output announced.
    EXPECT_TRUE(output_.contains(QStringLiteral("Следующий цикл: ") +
                                 state->nextCycle.toString(QStringLiteral("HH:mm:ss"))))
        << output_.toStdString();

    QProcess status;
    status.start(test::BuiltProgram(QStringLiteral("app/kamora-bot-nox")),
                 {QStringLiteral("--status"), QStringLiteral("--json"), dir_.Path()});
    ASSERT_TRUE(status.waitForFinished(30000));
    const QJsonObject running =
        QJsonDocument::fromJson(status.readAllStandardOutput()).array().at(0).toObject();
    EXPECT_EQ(running.value("login").toString(), login);
    EXPECT_TRUE(running.value("running").toBool());
    EXPECT_EQ(running.value("pid").toInteger(), test::BotProcessId(bot_.processId()));
    EXPECT_GT(running.value("today").toObject().value("missions").toInt(), 0);

    bot_.terminate();
    EXPECT_EQ(WaitForExit(), 0);
    const AccountStatus stopped = ReadAccountStatus(dir_.Path(), QDateTime::currentDateTime());
    EXPECT_EQ(stopped.runningPid, 0);
    EXPECT_EQ(stopped.login, login);
    EXPECT_TRUE(stopped.state.nextCycle.isValid());
}

// A saved network other than 0 or 1 has no address to sign in at: refused at
// start like a bad --portal, before any request.
TEST_F(Headless, ASavedPortalOtherThanZeroOrOneIsRefused) {
    const sim::Account& account = VkAccount();
    WriteOptions(QString::fromStdString(account.login), QString::fromStdString(account.password),
                 5);
    Start();
    EXPECT_EQ(WaitForExit(), 3);
    EXPECT_TRUE(
        QString::fromUtf8(bot_.readAllStandardError()).contains(QStringLiteral("portal=5")));
    EXPECT_TRUE(Sim().Requests(Service::VkLogin).empty());
    EXPECT_TRUE(Sim().Requests(Service::VkSite).empty());
}

// What a harness that wrote its kamora.ini too late got: an empty file, so
// the built-in addresses of the real services. Every test keeps to this
// machine, and such a bot stops at start instead of reaching them.
TEST_F(Headless, AnEmptyKamoraIniInATestStopsTheBotAtStart) {
    const sim::Account& account = VkAccount();
    WriteOptions(QString::fromStdString(account.login), QString::fromStdString(account.password));
    QFile ini(ini_);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.close();
    Start();
    EXPECT_EQ(WaitForExit(), 1);
    const QString err = QString::fromUtf8(bot_.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("KAMORA_LOOPBACK_ONLY is set")) &&
                err.contains(QStringLiteral("VkLoginHost (https://login.vk.com)")))
        << err.toStdString();
    EXPECT_TRUE(Sim().Requests().empty());
}

struct RefusalCase {
    const char* name;
    bool withLogin;
    const char* password;  // nullptr: the account's own
    int exitCode;
};

class HeadlessRefusal : public Headless, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(HeadlessRefusal, EndsWithItsExitCode) {
    const RefusalCase& c = GetParam();
    const sim::Account& account = VkAccount();
    const QString password = c.password != nullptr ? QString::fromLatin1(c.password)
                                                   : QString::fromStdString(account.password);
    WriteOptions(c.withLogin ? QString::fromStdString(account.login) : QString(), password);
    Start();
    EXPECT_EQ(WaitForExit(), c.exitCode);
    const QString err = QString::fromUtf8(bot_.readAllStandardError());
    // Where the credentials come from, when they are missing.
    EXPECT_EQ(err.contains(QStringLiteral("KAMORA_PASSWORD")), c.exitCode == 3)
        << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessRefusal,
                         ::testing::Values(RefusalCase{"NoCredentials", false, "", 3},
                                           RefusalCase{"WrongPassword", true, "not-the-password",
                                                       4}),
                         [](const auto& info) { return std::string(info.param.name); });

class HeadlessOutdated : public Headless {
  protected:
    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions options;
        options.currentVersion = "1.2.0";
        return options;
    }
};

TEST_F(HeadlessOutdated, ANewerVersionIsRefusedWithItsExitCode) {
    const sim::Account& account = VkAccount();
    WriteOptions(QString::fromStdString(account.login), QString::fromStdString(account.password));
    Start();
    EXPECT_EQ(WaitForExit(), 5);
    EXPECT_TRUE(QString::fromUtf8(bot_.readAllStandardError()).contains(QStringLiteral("1.2.0")));
    EXPECT_TRUE(Sim().Requests(Service::Game0).empty());
}

}  // namespace
}  // namespace kamora
