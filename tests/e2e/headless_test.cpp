// `kamora-bot --headless` as a server runs it: a child process in a folder
// with a kamora.ini and an options.ini, playing against kamora-sim.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <string>

#include "common/cp1251.h"
#include "store/password_vault.h"
#include "support/scoped_current_dir.h"
#include "support/sim_fixture.h"

namespace kamora {
namespace {

using sim::Service;

QString BotProgram() {
    const QString buildDir = qEnvironmentVariable("KAMORA_BUILD_DIR");
    return buildDir + QStringLiteral("/app/kamora-bot");
}

class Headless : public testing::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_TRUE(QFile::exists(BotProgram())) << "set KAMORA_BUILD_DIR (ctest does)";
        ini_ = testing::WriteSimIni(Sim(), dir_.Path());
    }
    void TearDown() override {
        if (bot_.state() != QProcess::NotRunning) {
            bot_.kill();
            bot_.waitForFinished();
        }
        SimTest::TearDown();
    }

    void WriteOptions(const QString& login, const QString& password) {
        QFile file(dir_.FilePath(QStringLiteral("options.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A clear password, as older settings files hold it.
        file.write(ToCp1251(
            QStringLiteral("[user]\r\nportal=0\r\nlogin=%1\r\npass=%2\r\n").arg(login, password)));
    }

    void Start(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        QProcessEnvironment environment = env;
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.FilePath(QStringLiteral("data")));
        bot_.setProcessEnvironment(environment);
        bot_.setWorkingDirectory(dir_.Path());
        bot_.start(BotProgram(), {QStringLiteral("--headless"), QStringLiteral("--config"), ini_,
                                  QStringLiteral("--time-scale"), QStringLiteral("20")});
        ASSERT_TRUE(bot_.waitForStarted());
    }

    // Waits until standard output holds `text`; returns what it holds.
    bool WaitForOutput(const QString& text, int ms = 60000) {
        return QTest::qWaitFor(
                   [&] {
                       output_ += QString::fromUtf8(bot_.readAllStandardOutput());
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

TEST_F(Headless, PlaysTheFirstCycleAndStopsAtOnceOnSigterm) {
    const sim::Account& account = VkAccount();
    WriteOptions(QString::fromStdString(account.login), QString::fromStdString(account.password));
    Start();

    ASSERT_TRUE(WaitForOutput(QStringLiteral("Кинули подогревы друзьям.")))
        << output_.toStdString();
    EXPECT_GT(TheWorld().CallCount(account.viewerId, "useAllPresents"), 0);
    EXPECT_GT(TheWorld().MissionSteps(account.viewerId), 0);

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
    EXPECT_EQ(WaitForExit(), c.exitCode)
        << QString::fromUtf8(bot_.readAllStandardError()).toStdString();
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
