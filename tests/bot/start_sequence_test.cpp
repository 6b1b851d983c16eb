// StartBot against kamora-sim: the notice and version checks, what the start
// loads, and the first cycle inside it.
#include <gtest/gtest.h>

#include "bot_fixture.h"
#include "common/day_time.h"

namespace kamora::testing {
namespace {

// Puts the bot in the signed-in state, so each test can call StartBot directly without going
// through the button.
class StartTest : public BotTest {
  protected:
    void SetUp() override {
        BotTest::SetUp();
        MakeBot(March11(12));
        SignedIn({});
        // Nothing to step: the first cycle leaves the energy as loaded.
        TheWorld().SetCities(Player(), {sim::City{1, "Бутырка", false, {{1, 2, 10, 10}}}});
    }
};

TEST_F(StartTest, ANewerVersionIsAnnouncedAndNothingElseHappens) {
    Sim().SetCurrentVersion("1.1.4\r\n");
    MarkRequests();

    bot_->StartBot();

    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_EQ(ui_.messages[0],
              QStringLiteral("Уважаемые пользователи, на нашем сайте доступна более новая версия "
                             "бота «Kamora@") +
                  config_.Brand +
                  QStringLiteral(": 1.1.4\r\n Для продолжения работы бота, Вам необходимо "
                                 "скачать ее и установить, все настройки будут сохранены."));
    EXPECT_EQ(ui_.runningStates, 0);
    EXPECT_FALSE(bot_->Timer1().IsEnabled());
    EXPECT_FALSE(bot_->BotStarted());
    EXPECT_TRUE(GameRequests().isEmpty());
    EXPECT_TRUE(Sim().Requests(sim::Service::VkApi).empty());
    EXPECT_FALSE(QFile::exists(SettingsPath()));
    EXPECT_EQ(LogMessages(),
              QStringList{"Вход не выполнен: требуется более новая версия бота (1.1.4)."});
}

// One garbled answer or an error page from the version page is no version at
// all: it is asked again, as after a failed request, and only a real, different
// version would refuse the start.
TEST_F(StartTest, AVersionPageThatAnswersNoVersionIsAskedAgain) {
    for (const sim::FaultKind kind : {sim::FaultKind::Garbage, sim::FaultKind::WebPage}) {
        Sim().InjectFault({sim::Service::Publisher, "/kamora/curver.php", kind, 1});
    }

    bot_->StartBot();

    EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'|').toStdString();
    EXPECT_TRUE(bot_->BotStarted());
    EXPECT_EQ(LogCount("Сервер не доступен!"), 2);
    EXPECT_EQ(Sim().Requests(sim::Service::Publisher).size(), 4u);  // beta.txt, curver.php x3
}

TEST_F(StartTest, TheNoticeDecidesTheTitleButton) {
    // The notice is not trimmed: a single space still shows the button, and only an empty answer
    // hides it.
    const struct {
        const char* notice;
        bool visible;
    } cases[] = {{"", false}, {"beta", true}, {" ", true}};
    for (const auto& c : cases) {
        Sim().SetNotice(c.notice);
        ui_.titleButton.clear();
        bot_->CheckBetaNotice();
        // Comparing the whole record also proves that one check sets the button exactly once.
        EXPECT_EQ(ui_.titleButton, std::vector<bool>{c.visible}) << '"' << c.notice << '"';
    }
    const auto asked = Sim().Requests(sim::Service::Publisher);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().path, "/kamora/beta.txt");
}

TEST_F(StartTest, LoadsEverythingAndRunsTheFirstCycleBeforeReturning) {
    // Both stored values differ from what the front end starts with, an unticked box and index 4,
    // so the checks below pass only if StartBot loaded them.
    bot_->TheSettings().WriteBool("Options", "sCheckBox6", true);
    bot_->TheSettings().WriteInteger("Options", "sComboBox1", 2);
    TheWorld().SetEnergy(Player(), 17);
    TheWorld().SetTimeToProfit(Player(), 3600);
    int started = 0;
    int cycles = 0;
    QObject::connect(bot_.get(), &Bot::Started, [&] { ++started; });
    QObject::connect(bot_.get(), &Bot::CycleFinished, [&] { ++cycles; });
    MarkRequests();
    // Read before the start, because the pauses inside StartBot move the test's clock forward.
    const QDateTime start = clock_->Now();

    bot_->StartBot();

    EXPECT_TRUE(ui_.messages.isEmpty());
    EXPECT_EQ(ui_.runningStates, 1);
    EXPECT_TRUE(bot_->BotStarted());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(cycles, 1);
    EXPECT_TRUE(bot_->Timer1().IsEnabled());
    // The stored action choices, and the friends from the social network.
    EXPECT_TRUE(ui_.checks["sCheckBox6"]);
    EXPECT_EQ(ui_.presentIndex, 2);
    EXPECT_EQ(bot_->State().FriendIds, (QStringList{"11", "22", "33"}));
    EXPECT_EQ(bot_->State().Energy, 17);
    // The answer came after the pauses of getCities, getCityInfo and its own.
    EXPECT_EQ(FromDayTime(bot_->State().NextProfitTime), start.addSecs(3 + 3600));

    const QStringList requests = GameRequests();
    // An ASSERT, since the comparison below needs four entries. Only these four are checked in
    // order; the first cycle's requests follow and are looked up by content.
    ASSERT_GE(requests.size(), 4);
    EXPECT_EQ(requests.mid(0, 4), Sent({"method=getCities", "method=getCityInfo&city=1",
                                        "method=getAllBuildingsRewardsInfo", "method=getInfo"}));
    // The first cycle: daily tasks and the gated actions that are ticked.
    EXPECT_TRUE(requests.contains(Sent("method=getUsersTasks")));
    EXPECT_EQ(Option("getUsersTasks"), Today());
}

TEST_F(StartTest, UnreadableEnergyAndProfitTimeLeaveZeroAndTheOldValue) {
    // "12a" must not be read as 12: a partly numeric text is rejected as a whole and the energy
    // becomes 0. The empty rewards answer holds no time at all, so NextProfitTime keeps its
    // initial 0.0.
    TheWorld().SetAnswer("getInfo", "<info><energy>12a</energy></info>");
    TheWorld().SetAnswer("getAllBuildingsRewardsInfo", "<rewards></rewards>");
    bot_->TheSettings().WriteBool("Options", "sCheckBox2", false);
    // Not zero, so the 0 expected below can only come from the failed read.
    bot_->State().Energy = 9;

    bot_->StartBot();

    EXPECT_TRUE(bot_->BotStarted());
    EXPECT_EQ(bot_->State().Energy, 0);
    EXPECT_EQ(bot_->State().NextProfitTime, 0.0);
}

TEST_F(StartTest, AnErrorEscapingTheStartIsLoggedAndClosesTheApplication) {
    // Makes EnterRunningState throw. The exception must not leave StartBot; its text ends up in
    // the single log line, the timer stays off and no game request is sent.
    ui_.failEnterRunningState = true;

    bot_->StartBot();

    EXPECT_EQ(ui_.closeRequests, 1);
    EXPECT_EQ(LogMessages(), QStringList{"Ошибка запуска: the window is gone"});
    EXPECT_FALSE(bot_->Timer1().IsEnabled());
    EXPECT_TRUE(GameRequests().isEmpty());
}

TEST_F(StartTest, TheTitleButtonOpensTheDownloadPage) {
    bot_->sSkinProvider1TitleButtons0MouseDown();
    // OpenUrl only records the address, so no browser is started.
    ASSERT_EQ(ui_.opened.size(), 1u);
    EXPECT_EQ(ui_.opened[0], QUrl(config_.ServiceBaseUrl + "download.php?game=kamora"));
}

}  // namespace
}  // namespace kamora::testing
