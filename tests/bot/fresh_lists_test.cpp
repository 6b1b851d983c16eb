// A bot that runs for weeks against kamora-sim: cities and friends that did
// not load are asked for again, both lists are loaded again each day (the
// chosen city kept), and Moi Mir's expiring session is renewed by a sign-in
// in the background.
#include <gtest/gtest.h>

#include "store/day_log.h"

#include "bot_fixture.h"
#include "sim/accounts.h"

namespace kamora::testing {
namespace {

using sim::ListFailure;
using sim::ListRequest;

// Runs the whole bot through many cycles by moving the virtual clock to each timer tick, and
// checks when the city and friend lists are asked for again. A test builds the bot, signs in,
// prepares the world, settings and faults, and only then starts the bot; NextCycle and RunToDay
// carry it on from there. Request counts are totals since the simulator started and include failed
// attempts, so later expectations build on earlier ones.
const QString kStep = QStringLiteral("Выполнили задание на зоне.");
const QString kSignInAgain = QStringLiteral("Сессия Мой Мир истекла, входим заново.");

QDateTime March(int day, int hour) {
    return QDateTime(QDate(2011, 3, day), QTime(hour, 0));
}

// Shared helpers for the long runs. Those that write settings or read the timer need the bot, so
// MakeBot has to come first.
class FreshTest : public BotTest {
  protected:
    void SetUp() override {
        BotTest::SetUp();
        // A password set in the environment of the machine must not influence the sign-in tests.
        qunsetenv("KAMORA_PASSWORD");
    }

    // Runs the cycles up to and including the first one on `day`.
    void RunToDay(int day) {
        // Does nothing when the clock is already on that day or later. It stops right after
        // midnight's first cycle, which is before the gates that need extra hours have opened.
        while (clock_->Now().date() < QDate(2011, 3, day)) {
            NextCycle();
        }
    }
    // Advances exactly to the next tick, but by at least 1 ms, so the clock still moves when the
    // tick is already due.
    void NextCycle() {
        const QDateTime tick = bot_->Timer1().NextTickAt();
        ASSERT_TRUE(tick.isValid());
        clock_->Advance(std::max<qint64>(1, clock_->Now().msecsTo(tick)));
    }
    // An empty method counts the service's requests of any kind. Each attempt counts: a call that
    // fails three times adds 3.
    int Requests(sim::Service service, const std::string& method = {}) {
        int n = 0;
        for (const auto& r : Sim().Requests(service)) {
            n += method.empty() || r.GameMethod() == method ? 1 : 0;
        }
        return n;
    }
    int GameCalls(const char* method) { return TheWorld().CallCount(Player(), method); }
    // savedChoice is an index into the list, not a city id. Call it before StartBot, which reads
    // the saved choice when it loads the cities.
    void WithCities(std::vector<sim::City> cities, int savedChoice) {
        TheWorld().SetCities(Player(), std::move(cities));
        bot_->TheSettings().WriteInteger("Options", "sComboBox4", savedChoice);
    }
    // Turns on the duels, presents and votes, the steps that need the friend list.
    void TickFriendSteps() {
        for (const char* box : {"sCheckBox5", "sCheckBox6", "sCheckBox7"}) {
            bot_->TheSettings().WriteBool("Options", box, true);
        }
    }
};

// Each mission has the same id as its city, costs 1 energy and has 40 open ticks, so progress on
// mission 2 proves that the run took place in city 2.
const sim::City kButyrka{1, "Бутырка", false, {{1, 1, 40, 0}}};
const sim::City kKresty{2, "Кресты", false, {{2, 1, 40, 0}}};
const sim::City kLefortovo{3, "Лефортово", false, {{3, 1, 40, 0}}};

// The fault names no method and so hits the whole game server until ClearFaults. The saved index 1
// must survive the time without a list: after recovery Кресты is selected and its mission 2 moves
// on. Request 7 is the one that succeeds, and the following cycle must not add another.
TEST_F(FreshTest, AStartDuringAGameServerOutagePlaysMissionsFromTheNextCycleOn) {
    MakeBot(March11(12));
    SignedIn();
    WithCities({kButyrka, kKresty}, 1);
    Sim().InjectFault({sim::Service::Game0, "", sim::FaultKind::ErrorStatus, -1, 500, 0});

    bot_->StartBot();

    ASSERT_TRUE(bot_->BotStarted());
    EXPECT_TRUE(ui_.cities.isEmpty());
    EXPECT_EQ(LogCount(kStep), 0);
    // Three attempts at start, three in the first cycle: the missions ran
    // twice in it (again after the presents), the list was asked for once.
    EXPECT_EQ(Requests(sim::Service::Game0, "getCities"), 6);

    Sim().ClearFaults();
    // What the energy timer gave while the game was down.
    bot_->State().Energy = 5;
    NextCycle();

    EXPECT_EQ(Requests(sim::Service::Game0, "getCities"), 7);
    EXPECT_EQ(ui_.cities, (QStringList{"Бутырка", "Кресты"}));
    EXPECT_EQ(ui_.CurrentCityText(), QStringLiteral("Кресты"));
    EXPECT_GT(LogCount(kStep), 0);
    EXPECT_GT(TheWorld().FindMission(Player(), 2, 2)->completeTick, 0);

    NextCycle();
    EXPECT_EQ(Requests(sim::Service::Game0, "getCities"), 7);
}

// Here the city list arrives but the mission table does not. The six failures are used up by the
// start and the first cycle, so the next cycle is the first that can get an answer, and it has to
// ask without being told.
TEST_F(FreshTest, CitiesWhoseMissionsDidNotLoadGetThemAtTheNextCycle) {
    MakeBot(March11(12));
    SignedIn();
    WithCities({kButyrka}, 0);
    // Three failed attempts at start, three in the first cycle.
    Sim().InjectFault({sim::Service::Game0, "getCityInfo", sim::FaultKind::ErrorStatus, 6, 500, 0});

    bot_->StartBot();

    EXPECT_EQ(LogCount(kStep), 0);
    EXPECT_EQ(Requests(sim::Service::Game0, "getCityInfo"), 6);
    NextCycle();
    EXPECT_GT(LogCount(kStep), 0);
}

// An error answer is not tried again within the cycle, hence one request. The three friend steps
// must leave their dates unwritten: a date of today would close their gates until tomorrow
// although nothing was done. The tasks do not need friends, so their date is written.
TEST_F(FreshTest, AFriendsErrorAtStartHoldsTheFriendStepsAndTheirDatesUntilTheListLoads) {
    MakeBot(March11(12));
    SignedIn({});
    // Set by hand after SignedIn, so that the bot starts out without a usable list and has to load
    // it.
    bot_->State().FriendsLoaded = false;
    TickFriendSteps();
    Sim().FailNext(ListRequest::Friends, ListFailure::ErrorAnswer);

    bot_->StartBot();

    ASSERT_TRUE(bot_->BotStarted());
    EXPECT_TRUE(bot_->State().FriendIds.isEmpty());
    EXPECT_EQ(LogCount("Не удалось получить список друзей: Unknown error occurred"), 1);
    for (const char* method : {"challengeToDuel", "sendPresent", "voteForFriend"}) {
        EXPECT_EQ(GameCalls(method), 0) << method;
    }
    for (const char* key : {"Duel", "GiveFood", "FrStr"}) {
        EXPECT_EQ(Option(key), QString()) << key;
    }
    EXPECT_EQ(Option("getUsersTasks"), Today());
    EXPECT_EQ(Requests(sim::Service::VkApi), 1);

    // It is still the same day. The steps can run now only because their dates stayed empty, and
    // noon is past the four hours that a duel without a stored date waits for.
    NextCycle();

    EXPECT_EQ(Requests(sim::Service::VkApi), 2);
    EXPECT_EQ(bot_->State().FriendIds, (QStringList{"11", "22", "33"}));
    EXPECT_EQ(TheWorld().Duels(Player()).size(), 2u);
    ASSERT_EQ(TheWorld().PresentsSent(Player()).size(), 1u);
    EXPECT_EQ(TheWorld().PresentsSent(Player())[0].recipients,
              (std::vector<std::string>{"11", "22", "33"}));
    EXPECT_EQ(TheWorld().Votes(Player()), (std::vector<std::string>{"11", "22", "33"}));
    for (const char* key : {"Duel", "GiveFood", "FrStr"}) {
        EXPECT_EQ(Option(key), Today()) << key;
    }
    NextCycle();
    EXPECT_EQ(Requests(sim::Service::VkApi), 2);
}

// Account 0 is the one that signs in; its friends are removed before the simulator starts, so the
// empty list is a genuine answer and not a failure.
class NoFriendsTest : public FreshTest {
  protected:
    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions options = BotTest::MakeSimOptions();
        options.accounts = sim::DefaultAccounts(options.secrets);
        options.accounts[0].friends.clear();
        return options;
    }
};

// An empty list that loaded counts as loaded. Otherwise the bot would ask again in each cycle and
// the friend steps would never get their dates. One present request still goes out.
TEST_F(NoFriendsTest, APlayerWithoutFriendsHasTheDaysFriendStepsDone) {
    MakeBot(March11(12));
    SignedIn({});
    bot_->State().FriendsLoaded = false;
    TickFriendSteps();

    bot_->StartBot();

    EXPECT_TRUE(bot_->State().FriendsLoaded);
    EXPECT_EQ(GameCalls("sendPresent"), 1);
    for (const char* key : {"Duel", "GiveFood", "FrStr"}) {
        EXPECT_EQ(Option(key), Today()) << key;
    }
    NextCycle();
    EXPECT_EQ(Requests(sim::Service::VkApi), 1);
}

// Starting at 22:00 puts the change of day a few cycles away. The cycle before midnight must still
// show the old lists, because a loaded list is refreshed only once a day. The chosen city moves
// from index 1 to 2, so the bot has to find it again and save the new index; keeping the 1 would
// switch the missions to Бутырка.
TEST_F(FreshTest, AFriendAndACityAddedWhileRunningAreSeenFromTheNextDayWithTheChoiceKept) {
    MakeBot(March11(22));
    SignedIn();
    TickFriendSteps();
    WithCities({kButyrka, kKresty}, 1);
    bot_->StartBot();
    ASSERT_EQ(ui_.CurrentCityText(), QStringLiteral("Кресты"));

    ASSERT_TRUE(Sim().AddFriend(Player(), "77"));
    // The new city comes first, so the chosen one moves down a place.
    TheWorld().SetCities(Player(), {kLefortovo, kButyrka, kKresty});
    NextCycle();
    EXPECT_EQ(bot_->State().FriendIds.size(), 3);
    EXPECT_EQ(ui_.cities.size(), 2);

    RunToDay(12);

    EXPECT_EQ(bot_->State().FriendIds, (QStringList{"11", "22", "33", "77"}));
    EXPECT_EQ(ui_.cities, (QStringList{"Лефортово", "Бутырка", "Кресты"}));
    EXPECT_EQ(ui_.CurrentCityText(), QStringLiteral("Кресты"));
    EXPECT_EQ(Option("sComboBox4"), QStringLiteral("2"));
    EXPECT_EQ(Requests(sim::Service::VkApi), 2);
    EXPECT_EQ(Requests(sim::Service::Game0, "getCities"), 2);

    // The day's presents and votes, once their gates open, reach the new friend.
    while (clock_->Now() < March(12, 5)) {
        NextCycle();
    }
    const auto presents = TheWorld().PresentsSent(Player());
    ASSERT_EQ(presents.size(), 2u);
    EXPECT_EQ(presents[1].recipients, (std::vector<std::string>{"11", "22", "33", "77"}));
    EXPECT_EQ(TheWorld().Votes(Player()).back(), "77");
    EXPECT_EQ(Requests(sim::Service::VkApi), 2);
}

// Missing answers are tried three times and an error answer once, so the faults cover exactly one
// refresh of each list. The old lists stay in use and the reload is due again at the next cycle: 1
// + 3 + 1 = 5 friend requests.
TEST_F(FreshTest, AFailedRefreshKeepsTheListsAndAVanishedCityIsSaidOnce) {
    MakeBot(March11(22));
    SignedIn();
    WithCities({kButyrka, kKresty}, 1);
    bot_->StartBot();

    Sim().FailNext(ListRequest::Friends, ListFailure::NoAnswer, 3);
    Sim().FailNext(ListRequest::GetCities, ListFailure::ErrorAnswer);
    RunToDay(12);

    EXPECT_EQ(bot_->State().FriendIds, (QStringList{"11", "22", "33"}));
    EXPECT_EQ(ui_.cities, (QStringList{"Бутырка", "Кресты"}));
    EXPECT_EQ(ui_.CurrentCityText(), QStringLiteral("Кресты"));
    EXPECT_EQ(LogCount("Не удалось получить список друзей."), 1);
    EXPECT_EQ(Requests(sim::Service::VkApi), 4);  // the start, then three attempts
    NextCycle();
    EXPECT_EQ(Requests(sim::Service::VkApi), 5);  // loaded again at the next cycle
    NextCycle();
    EXPECT_EQ(Requests(sim::Service::VkApi), 5);

    // Кресты is gone and its place, index 1, now holds Лефортово. The line about it belongs to the
    // change itself, so the refresh on the 14th must not repeat it.
    TheWorld().SetCities(Player(), {kButyrka, kLefortovo});
    RunToDay(13);
    const QString gone =
        QStringLiteral("Города «Кресты» больше нет, ходки пойдут в городе «Лефортово».");
    EXPECT_EQ(LogCount(gone), 1);
    EXPECT_EQ(ui_.CurrentCityText(), QStringLiteral("Лефортово"));
    RunToDay(14);
    EXPECT_EQ(LogCount(gone), 1);
}

// City names are the server's words. A line break in the name of the city the
// missions move to must not end the log line and start a forged one (today's
// totals count what such lines say).
TEST_F(FreshTest, ACityNameCannotAddALineToTheLog) {
    const sim::City gone{2, "Кресты\n9:00:00:\tЧужая строка.", false, {{2, 1, 40, 0}}};
    const sim::City next{4, "Лефортово\r\n9:00:01:\tЧужая строка.\nX", false, {{4, 1, 40, 0}}};
    MakeBot(March11(22));
    SignedIn();
    WithCities({kButyrka, gone}, 1);
    bot_->StartBot();
    TheWorld().SetCities(Player(), {kButyrka, next});
    RunToDay(12);

    EXPECT_EQ(LogCount(QStringLiteral("Чужая строка.")), 0);
    // The tabs are control characters too: nothing of that kind reaches the log.
    EXPECT_EQ(LogCount(QStringLiteral("Города «Кресты 9:00:00: Чужая строка.» больше нет, ходки "
                                      "пойдут в городе «Лефортово  9:00:01: Чужая строка. X».")),
              1);
    for (const int day : {11, 12}) {
        for (const DayLogLine& line : ReadDayLog(DayLogPath(LogFolder(), QDate(2011, 3, day)))) {
            EXPECT_FALSE(line.time.isEmpty()) << day << ": " << line.text.toStdString();
        }
    }
}

// Signs in through the window's fields and button, so the start itself already counts as one
// sign-in.
class MoiMirSessionTest : public FreshTest {
  protected:
    const std::string& MoiMirPlayer() const { return MoiMirAccount().viewerId; }
    void StartOnMoiMir(bool saveCredentials) {
        MakeBot(March11(22));
        bot_->sPageControl4Change(1);
        ui_.login = QString::fromStdString(MoiMirAccount().login);
        ui_.password = QString::fromStdString(MoiMirAccount().password);
        ui_.saveCredentials = saveCredentials;
        // Connected before the button is pressed, so that cycles run during the start are counted
        // as well.
        QObject::connect(bot_.get(), &Bot::CycleFinished, [this] { ++cycles_; });
        bot_->sButton20Click();
        ASSERT_TRUE(bot_->BotStarted());
        ASSERT_EQ(bot_->State().FriendIds, (QStringList{"44", "55", "66"}));
    }
    int SignIns() { return Requests(sim::Service::MoiMirAuth); }
    int cycles_ = 0;
};

// Two clocks matter: worldMs_ ages the session at the server, while the virtual clock decides
// which day the bot thinks it is. The lifetime is one hour, so moving the world to 2 h expires the
// first session, and moving it to 4 h expires the one made at 2 h. The second expiry falls on a
// day that already had its sign-in, so it has to wait for the 13th, when friend 88 finally
// appears.
TEST_F(MoiMirSessionTest, AnExpiredSessionIsRenewedByOneSignInADayWithoutStoppingTheBot) {
    Sim().SetMoiMirSessionLifetime(3600);
    StartOnMoiMir(true);
    ASSERT_TRUE(Sim().AddFriend(MoiMirPlayer(), "88"));

    worldMs_ = 2 * 3600 * 1000;  // the session key is older than its lifetime
    // The friends of the new session do not come at once: a reload is due.
    Sim().FailNext(ListRequest::Friends, ListFailure::NoAnswer, 3);
    RunToDay(12);
    EXPECT_EQ(SignIns(), 2);
    EXPECT_EQ(LogCount(kSignInAgain), 1);
    EXPECT_EQ(bot_->State().FriendIds, (QStringList{"44", "55", "66"}));

    // That session expires too the same day: no second sign-in, one line.
    worldMs_ = 4 * 3600 * 1000;
    NextCycle();
    NextCycle();
    EXPECT_EQ(SignIns(), 2);
    EXPECT_EQ(LogCount(QStringLiteral("Сессия Мой Мир снова истекла. Повторный вход будет завтра, "
                                      "а пока список друзей остаётся прежним.")),
              1);
    EXPECT_EQ(bot_->State().FriendIds, (QStringList{"44", "55", "66"}));

    // A restart would also bring new friends, so the checks below rule it out: cycles go on, the
    // window was set to running once, and the start's publisher requests were not sent again.
    const int cyclesBefore = cycles_;
    RunToDay(13);
    EXPECT_EQ(SignIns(), 3);
    EXPECT_EQ(bot_->State().FriendIds, (QStringList{"44", "55", "66", "88"}));
    // Never stopped, never started again.
    EXPECT_GT(cycles_, cyclesBefore);
    EXPECT_TRUE(bot_->Timer1().IsEnabled());
    EXPECT_EQ(ui_.runningStates, 1);
    EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join('|').toStdString();
    EXPECT_EQ(Requests(sim::Service::Publisher), 2);  // the start's notice and version only
}

// Without stored credentials the bot cannot renew the session, so the one sign-in is the user's
// own. Several cycles meet the expired session, yet the explanation is logged once, the old
// friends stay and the timer keeps running.
TEST_F(MoiMirSessionTest, WithoutSavedCredentialsOneLineSaysTheListStays) {
    Sim().SetMoiMirSessionLifetime(3600);
    StartOnMoiMir(false);
    worldMs_ = 2 * 3600 * 1000;

    RunToDay(12);
    NextCycle();
    NextCycle();

    EXPECT_EQ(SignIns(), 1);
    EXPECT_EQ(LogCount(QStringLiteral("Сессия Мой Мир истекла, а логин и пароль не сохранены, "
                                      "поэтому войти заново нельзя. Список друзей остаётся "
                                      "прежним.")),
              1);
    EXPECT_EQ(bot_->State().FriendIds, (QStringList{"44", "55", "66"}));
    EXPECT_TRUE(bot_->Timer1().IsEnabled());
}

}  // namespace
}  // namespace kamora::testing
