// The whole system from the button to the first cycle: the real window on a
// real bot signs in against kamora-sim over loopback HTTP, starts, and plays
// its first cycle; time runs twenty times faster than the clock on the wall.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "app/unit1.h"
#include "bot/bot.h"
#include "common/cp1251.h"
#include "common/day_time.h"
#include "store/settings.h"
#include "support/file_bytes.h"
#include "support/message_capture.h"
#include "support/scoped_current_dir.h"
#include "support/sim_fixture.h"

namespace kamora {
namespace {

using sim::Service;

constexpr double kTimeScale = 20;

class FirstCycle : public testing::SimTest {
  protected:
    // Game requests in the order the sim received them.
    std::vector<sim::RecordedRequest> GameRequests() { return Sim().Requests(Service::Game0); }

    test::MessageCapture messages_;
    test::ScopedCurrentDir dir_;
};

TEST_F(FirstCycle, SignInStartAndFirstCycleAgainstTheSim) {
    // Duels and votes are on as well, so that every step of the cycle acts;
    // at 05:00 the duel gate (one day back, 28 hours) is open at once.
    QFile options(dir_.FilePath(QStringLiteral("options.ini")));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("[Options]\r\nsCheckBox6=1\r\nsCheckBox7=1\r\n");
    options.close();

    const QDate today = QDate::currentDate();
    ScaledClock clock(kTimeScale, QDateTime(today, QTime(5, 0)));
    const ServiceConfig config = Config();
    PasswordVault vault(PasswordVault::KeyStore::File, dir_.FilePath(QStringLiteral("keys")));
    Bot bot(config, clock, vault);
    TForm1 form(bot);
    form.show();

    const sim::Account& account = VkAccount();
    form.findChild<QLineEdit*>(QStringLiteral("sEdit1"))
        ->setText(QStringLiteral("  ") + QString::fromStdString(account.login));
    form.findChild<QLineEdit*>(QStringLiteral("sEdit4"))
        ->setText(QString::fromStdString(account.password));
    QTest::mouseClick(form.findChild<QCheckBox*>(QStringLiteral("sCheckBox28")), Qt::LeftButton);
    // The handler returns when the start sequence and the first cycle are done.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("sButton20")), Qt::LeftButton);

    EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front().toStdString();
    ASSERT_TRUE(bot.BotStarted());

    // The sign-in: home page, login service form, application page, friends.
    const auto vkSite = Sim().Requests(Service::VkSite);
    ASSERT_GE(vkSite.size(), 2u);
    EXPECT_EQ(vkSite.front().path, "/");
    EXPECT_EQ(vkSite.back().path, "/app1979194");
    const auto login = Sim().Requests(Service::VkLogin);
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].Field("email"), account.login);  // trimmed
    EXPECT_EQ(Sim().Requests(Service::VkApi).size(), 1u);

    // The publisher's notice and version, then the game.
    const auto publisher = Sim().Requests(Service::Publisher);
    ASSERT_EQ(publisher.size(), 2u);
    EXPECT_EQ(publisher[0].path, "/kamora/beta.txt");
    EXPECT_EQ(publisher[1].path, "/kamora/curver.php");

    // Every game request in the order of the start sequence and the cycle's
    // steps; the missions' own requests are checked by the bot's tests.
    const auto game = GameRequests();
    std::vector<std::string> methods;
    for (const auto& request : game) {
        const std::string method = request.GameMethod();
        if (method != "getCityInfo" && method != "doCityAction") {
            methods.push_back(method);
        }
    }
    const std::vector<std::string> expected = {"getCities",
                                               "getAllBuildingsRewardsInfo",
                                               "getInfo",  // start
                                               "getUsersTasks",
                                               "challengeToDuel",
                                               "challengeToDuel",  // gates
                                               "office",
                                               "office",  // cigarettes
                                               "getAllBuildingsRewards",
                                               "getAllBuildingsRewardsInfo",  // rewards
                                               "useAllPresents",
                                               "sendPresent"};  // presents
    ASSERT_GE(methods.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(methods.begin(), methods.begin() + expected.size()),
              expected);
    const auto votes = std::count(methods.begin(), methods.end(), std::string("voteForFriend"));
    EXPECT_EQ(static_cast<size_t>(votes), account.friends.size());
    EXPECT_GT(TheWorld().MissionSteps(account.viewerId), 0);

    // The sim accepted every signature: each request reached the world.
    EXPECT_EQ(TheWorld().Calls().size(), game.size());
    // One second apart on the bot's clock: 1000 / kTimeScale ms of real time.
    for (size_t i = 1; i < game.size(); ++i) {
        EXPECT_GE(game[i].realMs - game[i - 1].realMs,
                  static_cast<std::int64_t>(1000 / kTimeScale) - 2)
            << "requests " << i - 1 << " and " << i;
    }

    // The log file of the day and the window's log list.
    const QByteArray logBytes = test::ReadBytes(dir_.FilePath(
        QStringLiteral("log/log%1.txt").arg(today.toString(QStringLiteral("yyyy-MM-dd")))));
    ASSERT_FALSE(logBytes.isEmpty());
    for (const char* line : {"Наехали на случайного друга.", "Собрали папиросы(",
                             "Собрали прибыль.", "Собрали подогревы.", "Кинули подогревы друзьям.",
                             "Прокачали бицуху друзьям(", "Выполнили задание на зоне."}) {
        EXPECT_TRUE(logBytes.contains(ToCp1251(QString::fromUtf8(line)))) << line;
    }
    EXPECT_TRUE(logBytes.contains(":\t"));
    EXPECT_TRUE(logBytes.endsWith("\r\n"));
    auto* logList = form.findChild<QComboBox*>(QStringLiteral("sComboBox2"));
    ASSERT_GT(logList->count(), 0);
    EXPECT_LE(logList->count(), 20);
    EXPECT_EQ(logList->currentIndex(), logList->count() - 1);

    // The gates' dates and the protected password in options.ini.
    Settings settings(dir_.FilePath(QStringLiteral("options.ini")));
    for (const char* key : {"getUsersTasks", "Duel", "TakeFood", "GiveFood", "FrStr"}) {
        EXPECT_EQ(settings.ReadString(QStringLiteral("Options"), QString::fromLatin1(key), {}),
                  today.toString(QStringLiteral("dd.MM.yyyy")))
            << key;
    }
    EXPECT_FALSE(
        settings.ReadString(QStringLiteral("Options"), QStringLiteral("TakeZone"), {}).isEmpty());
    const QString storedPass =
        settings.ReadString(QStringLiteral("user"), QStringLiteral("pass"), {});
    EXPECT_TRUE(PasswordVault::LooksProtected(storedPass));
    // Read and closed at once: on Windows a file open elsewhere cannot be
    // replaced, and the program writes options.ini again below.
    EXPECT_FALSE(test::ReadBytes(dir_.FilePath(QStringLiteral("options.ini")))
                     .contains(QByteArray::fromStdString(account.password)));

    // The window: only "Игровые настройки", the status bar shown, the timer on.
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("sPageControl1"));
    EXPECT_FALSE(pages->isTabVisible(0));
    EXPECT_TRUE(pages->isTabVisible(1));
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("sStatusBar1"))->isVisible());
    EXPECT_TRUE(bot.Timer1().IsEnabled());
    EXPECT_GE(bot.Timer1().Interval(), 61000);
    EXPECT_LE(bot.Timer1().Interval(), 3601000);

    // Today at a glance, counted from what was logged, and the same after a
    // restart of the program on the same folder.
    const QString logText = FromCp1251(logBytes);
    const int missions =
        static_cast<int>(logText.count(QStringLiteral("Выполнили задание на зоне.")));
    ASSERT_GT(missions, 0);
    // Each name is bound to its figure with a no-break space.
    const QString todayText =
        form.findChild<QLabel*>(QStringLiteral("TodayTotals"))->text().replace(QChar(0xa0), u' ');
    EXPECT_TRUE(todayText.startsWith(QStringLiteral("Сегодня — ходки: %1,").arg(missions)))
        << todayText.toStdString();
    EXPECT_FALSE(todayText.contains(QStringLiteral("энергия: 0,"))) << todayText.toStdString();
    EXPECT_TRUE(
        form.TrayIcon().toolTip().contains(QStringLiteral("Сегодня: ходки %1").arg(missions)))
        << form.TrayIcon().toolTip().toStdString();
    EXPECT_TRUE(form.findChild<QLabel*>(QStringLiteral("StatusLabel"))
                    ->text()
                    .endsWith(QStringLiteral("ходок: %1").arg(missions)));

    Bot restartedBot(config, clock, vault);
    TForm1 restarted(restartedBot);
    EXPECT_EQ(restarted.findChild<QLabel*>(QStringLiteral("TodayTotals"))
                  ->text()
                  .replace(QChar(0xa0), u' '),
              todayText);
    auto* restartedList = restarted.findChild<QComboBox*>(QStringLiteral("sComboBox2"));
    // The list's line and the file's line of one entry each read the clock,
    // the file's after the window has taken its own, so under load their
    // seconds may differ by one: the restart shows the file's.
    const auto message = [](const QString& entry) {
        return entry.mid(entry.indexOf(QStringLiteral(": ")));
    };
    EXPECT_EQ(message(restartedList->currentText()), message(logList->currentText()));
}

}  // namespace
}  // namespace kamora
