// The action cycle against kamora-sim: which requests a cycle sends at a given
// local time, in which order, what it logs and which gate dates it writes.
#include <gtest/gtest.h>

#include <limits>

#include <QRegularExpression>

#include "bot_fixture.h"
#include "common/day_time.h"
#include "store/day_log.h"
#include "store/today_totals.h"

namespace kamora::testing {
namespace {

// Each test drives whole action cycles by calling bot_->Timer1Timer() directly, against a
// simulated game server and a clock the test controls. The usual order is MakeBot, SignedIn, world
// and checkbox setup, MarkRequests, then the cycle. GameRequests is then compared with the
// expected list from the last mark on, while the log, the stored option dates, the gauge calls and
// the timer interval show what the bot kept from the run. CycleTest prepares missions and gates,
// and the parameterized fixtures below it repeat one scenario over a table of steps or times.
const QString kStep = QStringLiteral("Выполнили задание на зоне.");
const QString kDuel = QStringLiteral("Наехали на случайного друга.");
const QString kProfit = QStringLiteral("Собрали прибыль.");
const QString kTakeFood = QStringLiteral("Собрали подогревы.");
const QString kGiveFood = QStringLiteral("Кинули подогревы друзьям.");

QString MissionStep(int city, int mission) {
    return BotTest::Sent(QStringLiteral("city=%1&action_id=%2&action_type=3&method=doCityAction")
                             .arg(city)
                             .arg(mission));
}

QString Vote(const QString& id) {
    return BotTest::Sent(QStringLiteral("method=voteForFriend&vote=5&model_id=1&friend_uid=") + id);
}

class CycleTest : public BotTest {
  protected:
    // One city whose first mission is used up, the second has two ticks left
    // at 2 energy, the third costs 3; the mission table loaded; `energy` both
    // in the world and in the bot.
    void LoadCityWithMissions(int energy) {
        // The four numbers of a mission are its id, energy cost, total ticks and ticks done.
        // Mission 1 is at 10 of 10, mission 2 at 3 of 5 for 2 energy each, mission 3 at 0 of 8 for
        // 3. With 4 energy a run therefore makes two steps on mission 2 and has nothing left for
        // mission 3.
        TheWorld().SetCities(
            Player(),
            {sim::City{1, "Бутырка", false, {{1, 2, 10, 10}, {2, 2, 5, 3}, {3, 3, 8, 0}}}});
        TheWorld().SetEnergy(Player(), energy);
        // The mission table comes from a real getCities call, which is itself a request. That is
        // why the helper ends with MarkRequests: otherwise the call would show up in the first
        // cycle's expected list.
        bot_->LoadCities(bot_->Game().CallGame(QStringLiteral("method=getCities")));
        bot_->State().Energy = energy;
        MarkRequests();
    }
    void CloseDailyTasksGate() {
        // The daily tasks request has no checkbox, so it goes out in any cycle whose stored date
        // is not today's. Tests of other steps write the date beforehand to keep it out of their
        // lists. The date is the clock's at the time of the call, so a test that passes midnight
        // has to call this again.
        bot_->TheSettings().WriteDate(QStringLiteral("Options"), QStringLiteral("getUsersTasks"),
                                      clock_->Now().date());
    }
};

// The parameter is the local hour at which the cycle starts.
class FirstCycle : public CycleTest, public ::testing::WithParamInterface<int> {};

TEST_P(FirstCycle, SendsWhatTheGatesAllowInOrderAndLogsIt) {
    const int hour = GetParam();
    // With no duel stored yet, the hour alone decides: at 2 the duels are held back, at 5 they go
    // out. The other steps are expected to run at both hours.
    const bool duelsDue = hour >= 4;
    MakeBot(March11(hour));
    SignedIn();
    LoadCityWithMissions(4);
    ui_.CheckOnly({"sCheckBox1", "sCheckBox2", "sCheckBox3", "sCheckBox5", "sCheckBox6",
                   "sCheckBox7", "sCheckBox8"});

    bot_->Timer1Timer();

    // 4 energy at 2 a step gives two mission steps, and they come before the daily tasks request.
    // The missions get another turn after the presents are collected, but the energy is 0 by then,
    // so no third step appears further down.
    QStringList expected = {MissionStep(1, 2), MissionStep(1, 2), Sent("method=getUsersTasks")};
    const auto duels = TheWorld().Duels(Player());
    if (duelsDue) {
        ASSERT_EQ(duels.size(), 2u);
        // The enemies are drawn at random, so the expected requests are built from what the world
        // recorded. The test asks that each one is a friend, not that the two differ.
        for (const std::string& enemy : duels) {
            EXPECT_TRUE(enemy == "11" || enemy == "22" || enemy == "33") << enemy;
            expected.append(Sent("method=challengeToDuel&enemy=" + QString::fromStdString(enemy)));
        }
    } else {
        EXPECT_TRUE(duels.empty());
    }
    // The first office request tells how many ideas there are, here 5, and the second one asks for
    // that number. The same 5 appears in the cigarettes log line. All three friends go into one
    // present request, whereas votes take one request each.
    expected += Sent({"method=office", "getidea=5&method=office", "method=getAllBuildingsRewards",
                      "method=getAllBuildingsRewardsInfo", "method=useAllPresents",
                      "method=sendPresent&recipients=11,22,33&present_id=5"});
    expected += QStringList{Vote("11"), Vote("22"), Vote("33")};
    EXPECT_EQ(GameRequests(), expected);

    // The energy line closes the mission run with the sum of its steps, 2 + 2 = 4. The daily tasks
    // request leaves no line of its own when it succeeds.
    QStringList log = {kStep, kStep, "Потратили энергии на ходки: 4."};
    if (duelsDue) {
        log += QStringList{kDuel, kDuel};
    }
    log += QStringList{"Собрали папиросы(5).", kProfit, kTakeFood, kGiveFood,
                       "Прокачали бицуху друзьям(3 из 3)."};
    EXPECT_EQ(LogMessages(), log);

    for (const char* key : {"getUsersTasks", "TakeFood", "GiveFood", "FrStr"}) {
        EXPECT_EQ(Option(key), Today()) << key;
    }
    // A gate date that was never written reads as an empty string, so at 2 o'clock the duels stay
    // due for a later cycle of the same day.
    EXPECT_EQ(Option("Duel"), duelsDue ? Today() : QString());
    // This value holds a time after the date, so only the date and the space that follows it are
    // compared.
    EXPECT_TRUE(Option("TakeZone").startsWith(Today() + u' ')) << Option("TakeZone").toStdString();
    EXPECT_EQ(bot_->State().Energy, 0);
    // The gauge is opened with the number of friends, moved once for each friend and hidden at the
    // end.
    EXPECT_EQ(ui_.gauge, (QStringList{"show 3", "progress 1", "progress 2", "progress 3", "hide"}));
}

INSTANTIATE_TEST_SUITE_P(AtTwoAndAtFive, FirstCycle, ::testing::Values(2, 5),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

// The first cycle writes the day's dates, so the second one shows which steps are not limited to
// once a day. It also leaves mission 2 used up, at 5 of 5, which makes mission 3 the next one to
// take.
TEST_F(CycleTest, SecondCycleTheSameDayActsOnlyForMissionsCigarettesAndDueRewards) {
    MakeBot(March11(5));
    SignedIn();
    LoadCityWithMissions(4);
    ui_.CheckOnly({"sCheckBox1", "sCheckBox2", "sCheckBox3", "sCheckBox5", "sCheckBox6",
                   "sCheckBox7", "sCheckBox8"});
    bot_->Timer1Timer();

    // Two hours on, the rewards collected at five are due again.
    clock_->Advance(2 * 3600 * 1000);
    // The energy is kept twice, in the world and in the bot, and both have to be set to the same
    // number. 3 is exactly the price of one step on mission 3.
    TheWorld().SetEnergy(Player(), 3);
    TheWorld().SetIdeasCount(Player(), 2);
    bot_->State().Energy = 3;
    MarkRequests();
    // The log keeps growing over both cycles, unlike the marked requests, so the second cycle's
    // lines are taken from this position on.
    const auto logBefore = LogMessages().size();

    bot_->Timer1Timer();

    // The step on the last row leaves the enclosing run to go on at the end
    // marker, which refreshes the table once.
    EXPECT_EQ(GameRequests(),
              (QStringList{MissionStep(1, 3), Sent("method=getCityInfo&city=1")} +
               Sent({"method=office", "getidea=2&method=office", "method=getAllBuildingsRewards",
                     "method=getAllBuildingsRewardsInfo"})));
    EXPECT_EQ(LogMessages().mid(logBefore), (QStringList{kStep, "Потратили энергии на ходки: 3.",
                                                         "Собрали папиросы(2).", kProfit}));
}

TEST_F(CycleTest, MissionsRunAgainRightAfterCollectingPresents) {
    MakeBot(March11(12));
    SignedIn();
    // Without energy the first mission run of the cycle sends and logs nothing, so any mission
    // step seen below must belong to the run after the presents.
    LoadCityWithMissions(0);
    CloseDailyTasksGate();
    ui_.CheckOnly({"sCheckBox3", "sCheckBox8"});
    int missionChecks = 0;
    // The checkbox hook is used as a point inside the running cycle. The counter moves only when
    // sCheckBox3 is asked about: the first time is the normal mission run, the second is the run
    // after the presents, and just then the energy becomes 2.
    ui_.onIsChecked = [&](const QString& box) {
        // The presents have refilled the energy when the second run asks.
        if (box == "sCheckBox3" && ++missionChecks == 2) {
            TheWorld().SetEnergy(Player(), 2);
            bot_->State().Energy = 2;
        }
    };

    bot_->Timer1Timer();

    // The order is the point: the step follows the presents. 2 energy pays for one step on mission
    // 2, and the energy line counts that run alone.
    EXPECT_EQ(GameRequests(), (QStringList{Sent("method=useAllPresents"), MissionStep(1, 2)}));
    EXPECT_EQ(LogMessages(), (QStringList{kTakeFood, kStep, "Потратили энергии на ходки: 2."}));
}

struct PresentCase {
    const char* name;
    // The request carries this index plus one: 1 becomes present_id=2, and -1, nothing chosen,
    // becomes present_id=0.
    int presentIndex;
    QStringList friends;
    const char* request;
};

class SendPresents : public CycleTest, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(SendPresents, CarriesEveryFriendAndTheChosenKind) {
    const PresentCase& c = GetParam();
    MakeBot(March11(12));
    SignedIn(c.friends);
    CloseDailyTasksGate();
    ui_.CheckOnly({"sCheckBox5"});
    ui_.presentIndex = c.presentIndex;
    MarkRequests();

    bot_->Timer1Timer();

    // An empty friend list does not hold the request back. It goes out with empty recipients, and
    // the step is logged and dated like any other.
    EXPECT_EQ(GameRequests(), QStringList{Sent(c.request)});
    EXPECT_EQ(Option("GiveFood"), Today());
    EXPECT_EQ(LogMessages(), QStringList{kGiveFood});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SendPresents,
    ::testing::Values(PresentCase{"Chocolate",
                                  1,
                                  {"11", "22", "33"},
                                  "method=sendPresent&recipients=11,22,33&present_id=2"},
                      PresentCase{"NothingChosenNoFriends",
                                  -1,
                                  {},
                                  "method=sendPresent&recipients=&present_id=0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the presents, these two steps have one request per friend, so an empty list leaves
// nothing to send. The dates must still be written, or the steps would be due again in every cycle
// of the day.
TEST_F(CycleTest, WithoutFriendsDuelsAndVotesSendNothingButStillCountAsDone) {
    MakeBot(March11(5));
    SignedIn({});
    CloseDailyTasksGate();
    ui_.CheckOnly({"sCheckBox6", "sCheckBox7"});
    MarkRequests();

    bot_->Timer1Timer();

    EXPECT_TRUE(GameRequests().isEmpty());
    EXPECT_EQ(Option("Duel"), Today());
    EXPECT_EQ(Option("FrStr"), Today());
    // The duels leave no line when there is nobody to challenge, while the vote still reports its
    // count.
    EXPECT_EQ(LogMessages(), QStringList{"Прокачали бицуху друзьям(0 из 0)."});
    EXPECT_EQ(ui_.gauge, (QStringList{"show 0", "hide"}));
}

// A friend whose vote failed every attempt is owed it: the day's vote is not
// done, and the next cycle votes for that friend only.
TEST_F(CycleTest, AFriendWhoseVoteFailedIsVotedForInTheNextCycleAlone) {
    MakeBot(March11(12));
    SignedIn({"11", "22", "33"});
    CloseDailyTasksGate();
    ui_.CheckOnly({"sCheckBox6"});
    // The hook runs once the first friend is done and before the second friend's request goes out,
    // so the three faults land on friend 22. Set before the cycle, they would have hit friend 11
    // instead.
    ui_.onVoteProgress = [&](int progress) {
        if (progress == 1) {  // the second friend's request fails all three attempts
            Sim().InjectFault(
                {sim::Service::Game0, "voteForFriend", sim::FaultKind::ErrorStatus, 3});
        }
    };
    MarkRequests();

    bot_->Timer1Timer();

    // A failed request is repeated until its three attempts are used up, and then the vote moves
    // on to friend 33 instead of stopping.
    EXPECT_EQ(GameRequests(),
              (QStringList{Vote("11"), Vote("22"), Vote("22"), Vote("22"), Vote("33")}));
    EXPECT_EQ(TheWorld().Votes(Player()), (std::vector<std::string>{"11", "33"}));
    EXPECT_EQ(LogCount("Игровой сервер не доступен!"), 3);
    // The first three lines are the unavailable messages, one for each attempt. A partly
    // successful vote writes both its count and the failure line.
    EXPECT_EQ(LogMessages().mid(3),
              (QStringList{"Прокачали бицуху друзьям(2 из 3).",
                           "Не удалось прокачать бицуху друзьям, попробуем в следующем цикле."}));
    EXPECT_EQ(Option("FrStr"), QString());
    // The gauge counts friends handled, not votes received, so it moves to 2 even though the
    // second friend's vote failed.
    EXPECT_EQ(ui_.gauge, (QStringList{"show 3", "progress 1", "progress 2", "progress 3", "hide"}));

    // Left in place, the hook would inject three new faults when the next cycle reports its first
    // friend.
    ui_.onVoteProgress = {};
    clock_->Advance(61000);
    MarkRequests();
    const auto logBefore = LogMessages().size();
    bot_->Timer1Timer();

    EXPECT_EQ(GameRequests(), QStringList{Vote("22")});
    EXPECT_EQ(TheWorld().Votes(Player()), (std::vector<std::string>{"11", "33", "22"}));
    // The total is the number of friends still owed a vote, so the line reads 1 of 1, not 1 of 3.
    EXPECT_EQ(LogMessages().mid(logBefore), QStringList{"Прокачали бицуху друзьям(1 из 1)."});
    EXPECT_EQ(Option("FrStr"), Today());
}

// What a friend was owed yesterday says nothing about today: today's vote is
// for every friend.
TEST_F(CycleTest, AVoteOwedFromYesterdayGivesWayToTodaysVoteForEveryone) {
    MakeBot(March11(23, 30));
    SignedIn({"11", "22", "33"});
    CloseDailyTasksGate();
    ui_.CheckOnly({"sCheckBox6"});
    // Three faults are one friend's full set of attempts, so friend 11 is left owed and the other
    // two get their votes.
    Sim().InjectFault({sim::Service::Game0, "voteForFriend", sim::FaultKind::ErrorStatus, 3});
    bot_->Timer1Timer();
    EXPECT_EQ(TheWorld().Votes(Player()), (std::vector<std::string>{"22", "33"}));

    // 12 March, after the gate's four hours.
    clock_->Advance(5 * 3600 * 1000);
    // The clock now shows 04:30 on 12 March, so the date written before the first cycle is
    // yesterday's and would let the daily tasks request through.
    CloseDailyTasksGate();
    MarkRequests();
    bot_->Timer1Timer();

    // Friends 22 and 33 voted successfully yesterday and are asked again. Had the owed list been
    // carried over, only friend 11 would appear.
    EXPECT_EQ(GameRequests(), (QStringList{Vote("11"), Vote("22"), Vote("33")}));
    EXPECT_EQ(LogMessages().back(), QStringLiteral("Прокачали бицуху друзьям(3 из 3)."));
    EXPECT_EQ(Option("FrStr"), Today());
}

TEST_F(CycleTest, AVoteWhereEveryRequestFailedIsToldAndTriedAgainInTheNextCycle) {
    MakeBot(March11(12));
    SignedIn({"11", "22"});
    CloseDailyTasksGate();
    ui_.CheckOnly({"sCheckBox6"});
    // Two friends with three attempts each use up exactly six faults, so the second cycle meets a
    // working server.
    Sim().InjectFault({sim::Service::Game0, "voteForFriend", sim::FaultKind::ErrorStatus, 6});

    bot_->Timer1Timer();

    EXPECT_TRUE(TheWorld().Votes(Player()).empty());
    EXPECT_EQ(LogCount("Не удалось прокачать бицуху друзьям, попробуем в следующем цикле."), 1);
    // When no vote got through, the failure line stands alone. The count is left out, unlike the
    // case without friends, where 0 of 0 is logged.
    EXPECT_EQ(LogCount("Прокачали бицуху друзьям(0 из 2)."), 0);
    EXPECT_EQ(Option("FrStr"), QString());
    EXPECT_EQ(ui_.gauge.back(), QStringLiteral("hide"));

    // The clock is not moved: with no date written, the vote is due again at once.
    bot_->Timer1Timer();

    EXPECT_EQ(TheWorld().Votes(Player()), (std::vector<std::string>{"11", "22"}));
    EXPECT_EQ(LogCount("Прокачали бицуху друзьям(2 из 2)."), 1);
    EXPECT_EQ(Option("FrStr"), Today());
}

TEST_F(CycleTest, NoIdeasMeansOneOfficeRequestAndNoLogLine) {
    MakeBot(March11(12));
    SignedIn();
    CloseDailyTasksGate();
    ui_.CheckOnly({"sCheckBox1"});
    // The count is zero, missing and negative in turn. None of them may lead to a getidea request,
    // so each cycle ends its office step after one call.
    for (const char* answer : {"<office><ideascount>0</ideascount></office>", "<office></office>",
                               "<office><ideascount>-2</ideascount></office>"}) {
        TheWorld().SetAnswer("office", answer, 1);
        MarkRequests();
        bot_->Timer1Timer();
        EXPECT_EQ(GameRequests(), QStringList{Sent("method=office")}) << answer;
    }
    EXPECT_TRUE(LogMessages().isEmpty());
}

TEST_F(CycleTest, AFailingLogEndsOnlyTheStepThatWrote) {
    MakeBot(March11(5));
    SignedIn();
    // A file where the log folder should be: every log line fails.
    QFile blocker(LogFolder());
    // Opening for writing creates the file, which needs the folder not to exist yet. The assertion
    // stops the test if the name is already taken, since the log would then work.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui_.CheckOnly({"sCheckBox1", "sCheckBox7"});
    MarkRequests();

    bot_->Timer1Timer();

    const auto duels = TheWorld().Duels(Player());
    ASSERT_EQ(duels.size(), 1u);  // the first duel's log line ended the step
    // The duel step breaks off after its first request, yet the office step that follows still
    // runs and sends both of its requests. The daily tasks step writes no line on success, so it
    // also reaches its date.
    EXPECT_EQ(GameRequests(),
              Sent({"method=getUsersTasks",
                    "method=challengeToDuel&enemy=" + QString::fromStdString(duels[0]),
                    "method=office", "getidea=5&method=office"}));
    EXPECT_EQ(Option("getUsersTasks"), Today());
    EXPECT_EQ(Option("Duel"), QString());  // tried again next cycle
}

// A step whose request fails every attempt says so and stays due: no success
// line, no gate date, and the next cycle sends the request again.
struct FailedStepCase {
    const char* name;
    QStringList boxes;
    const char* method;  // the game method whose next three attempts fail
    int failFromMs;      // into the cycle (0: from its start)
    const char* key;     // the gate date (or time) the step writes when done; "" for none
    QStringList firstRequests;
    QStringList firstLog;  // after the game call's own lines
    QStringList secondRequests;
    QStringList secondLog;
};

// GoogleTest finds this overload through the type's namespace and uses it to name the case in its
// messages instead of dumping the bytes of the struct.
void PrintTo(const FailedStepCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedStep : public CycleTest, public ::testing::WithParamInterface<FailedStepCase> {
  protected:
    // The enemies are picked at random: requests are compared without them.
    static QStringList WithoutEnemies(QStringList requests) {
        static const QRegularExpression enemy(QStringLiteral("enemy=[0-9]+"));
        for (QString& r : requests) {
            // Only the number is replaced, so the count and the order of the duel requests are
            // still compared.
            r.replace(enemy, QStringLiteral("enemy=?"));
        }
        return requests;
    }
    // With 0 the faults are in place before the cycle starts. Otherwise a one-shot timer on the
    // test clock sets them during the cycle, which lets an earlier request to the same method
    // succeed. Time counts from this call, so it belongs right before the cycle.
    void FailThreeAttemptsFrom(const char* method, int ms) {
        const sim::Fault fault{sim::Service::Game0, method, sim::FaultKind::ErrorStatus, 3};
        if (ms == 0) {
            Sim().InjectFault(fault);
            return;
        }
        injector_ = clock_->MakeTimer();
        // The fault is captured by value because the handler runs after this function has
        // returned.
        QObject::connect(injector_.get(), &Timer::Tick, [this, fault] {
            // The timer would otherwise tick again after every interval and add three more faults
            // each time, which could reach the second cycle.
            injector_->SetEnabled(false);
            Sim().InjectFault(fault);
        });
        injector_->SetInterval(ms);
        injector_->SetEnabled(true);
    }
    QString Stored(const char* key) const {
        const QString value = Option(QString::fromLatin1(key));
        // TakeZone holds the time as well.
        return value.left(Today().size());
    }
    // The fixture owns the timer so that it outlives the function that starts it and is still
    // there when the cycle moves the clock.
    std::unique_ptr<Timer> injector_;
};

TEST_P(FailedStep, IsToldAsAFailureAndTriedAgainInTheNextCycle) {
    const FailedStepCase& c = GetParam();
    MakeBot(March11(12));
    SignedIn();
    // The comparison with a std::string checks the characters. Two plain char pointers would
    // compare their addresses.
    if (c.key != std::string("getUsersTasks")) {
        CloseDailyTasksGate();
    }
    ui_.CheckOnly({});
    for (const QString& box : c.boxes) {
        ui_.checks[box] = true;
    }
    FailThreeAttemptsFrom(c.method, c.failFromMs);
    MarkRequests();

    bot_->Timer1Timer();

    EXPECT_EQ(WithoutEnemies(GameRequests()), WithoutEnemies(Sent(c.firstRequests)));
    const QString unavailable = QStringLiteral("Игровой сервер не доступен!");
    // The three unavailable lines must come first, before the step's own failure line and before
    // anything a later part of the step logs.
    EXPECT_EQ(LogMessages(), QStringList(3, unavailable) + c.firstLog);
    EXPECT_EQ(Option(QString::fromLatin1(c.key)), QString());
    // A failure does not lengthen the wait: the next cycle comes after the shortest interval, and
    // the test then moves the clock by the same amount.
    EXPECT_EQ(bot_->Timer1().Interval(), 61000);

    clock_->Advance(61000);
    MarkRequests();
    const auto logBefore = LogMessages().size();

    bot_->Timer1Timer();

    EXPECT_EQ(WithoutEnemies(GameRequests()), WithoutEnemies(Sent(c.secondRequests)));
    EXPECT_EQ(LogMessages().mid(logBefore), c.secondLog);
    if (*c.key != '\0') {
        EXPECT_EQ(Stored(c.key), Today());
    }
}

QStringList Times(int n, const QString& request) {
    return QStringList(n, request);
}

// The enemy number here is arbitrary. Both sides pass through WithoutEnemies, which needs a digit
// after the equals sign to match.
const QString kDuelAny = QStringLiteral("method=challengeToDuel&enemy=0");
const QString kSendAll = QStringLiteral("method=sendPresent&recipients=11,22,33&present_id=5");

// The request lists hold bare methods, which the test passes through Sent. In the duel case the
// first duel takes three attempts and the second one takes one, hence four requests. The next
// cycle sends both duels again, because the date covers them as a pair. In the cigarettes case
// 1500 ms falls between the first office request, sent after a one-second pause, and the
// collecting request one second later, so only the latter fails.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedStep,
    ::testing::Values(
        FailedStepCase{"DailyTasks",
                       {},
                       "getUsersTasks",
                       0,
                       "getUsersTasks",
                       Times(3, "method=getUsersTasks"),
                       {"Не удалось получить ежедневные задания, попробуем в следующем цикле."},
                       {"method=getUsersTasks"},
                       {}},
        // The second duel goes out, but the day's duels are not done.
        FailedStepCase{
            "FirstOfTheDuels",
            {"sCheckBox7"},
            "challengeToDuel",
            0,
            "Duel",
            Times(4, kDuelAny),
            {"Не удалось наехать на случайного друга, попробуем в следующем цикле.", kDuel},
            Times(2, kDuelAny),
            {kDuel, kDuel}},
        // The office answers; the collecting request fails.
        FailedStepCase{"Cigarettes",
                       {"sCheckBox1"},
                       "office",
                       1500,
                       "",
                       QStringList{"method=office"} + Times(3, "getidea=5&method=office"),
                       {"Не удалось собрать папиросы, попробуем в следующем цикле."},
                       {"method=office", "getidea=5&method=office"},
                       {"Собрали папиросы(5)."}},
        // Nothing collected, so the time of the next rewards is not asked.
        FailedStepCase{"BuildingRewards",
                       {"sCheckBox2"},
                       "getAllBuildingsRewards",
                       0,
                       "TakeZone",
                       Times(3, "method=getAllBuildingsRewards"),
                       {"Не удалось собрать прибыль, попробуем в следующем цикле."},
                       {"method=getAllBuildingsRewards", "method=getAllBuildingsRewardsInfo"},
                       {kProfit}},
        FailedStepCase{"CollectPresents",
                       {"sCheckBox8"},
                       "useAllPresents",
                       0,
                       "TakeFood",
                       Times(3, "method=useAllPresents"),
                       {"Не удалось собрать подогревы, попробуем в следующем цикле."},
                       {"method=useAllPresents"},
                       {kTakeFood}},
        FailedStepCase{"SendPresents",
                       {"sCheckBox5"},
                       "sendPresent",
                       0,
                       "GiveFood",
                       Times(3, kSendAll),
                       {"Не удалось кинуть подогревы друзьям, попробуем в следующем цикле."},
                       {kSendAll},
                       {kGiveFood}}),
    [](const auto& info) { return std::string(info.param.name); });

// The game server answers with a web page and a success status (a server
// under maintenance, a captive portal): that is not the game's answer. The
// step says it is not done, writes no date and no success line (so today's
// totals count nothing), and the next cycle does it.
struct PageStepCase {
    const char* name;
    QStringList boxes;
    const char* method;  // the game method answered with the page
    int fromMs;          // into the cycle (0: from its start)
    const char* key;     // the date (or time) the step writes when done; "" for none
    QStringList firstLog;
    QStringList secondLog;
};

void PrintTo(const PageStepCase& c, std::ostream* os) {
    *os << c.name;
}

class PageStep : public CycleTest, public ::testing::WithParamInterface<PageStepCase> {
  protected:
    void AnswerPagesFrom(const char* method, int ms) {
        // The count of -1 keeps the page in place for as many requests as the cycle makes, until
        // ClearFaults removes it. The three-attempt faults above run out by themselves.
        const sim::Fault page{sim::Service::Game0, method, sim::FaultKind::WebPage, -1};
        if (ms == 0) {
            Sim().InjectFault(page);
            return;
        }
        injector_ = clock_->MakeTimer();
        QObject::connect(injector_.get(), &Timer::Tick, [this, page] {
            injector_->SetEnabled(false);
            Sim().InjectFault(page);
        });
        injector_->SetInterval(ms);
        injector_->SetEnabled(true);
    }
    std::unique_ptr<Timer> injector_;
};

TEST_P(PageStep, IsNotDoneAndTriedAgainInTheNextCycle) {
    const PageStepCase& c = GetParam();
    MakeBot(March11(12));
    SignedIn();
    LoadCityWithMissions(4);
    if (c.key != std::string("getUsersTasks")) {
        CloseDailyTasksGate();
    }
    ui_.CheckOnly({});
    for (const QString& box : c.boxes) {
        ui_.checks[box] = true;
    }
    AnswerPagesFrom(c.method, c.fromMs);
    // The signing in and loading above may already have called the method, so the later check
    // compares against this number.
    const int worldCalls = TheWorld().CallCount(Player(), c.method);

    bot_->Timer1Timer();

    EXPECT_EQ(LogMessages(), c.firstLog);
    EXPECT_EQ(Option(QString::fromLatin1(c.key)), QString());
    // The totals are counted from the day's log, so a success line written by mistake would show
    // here as a number other than the default.
    EXPECT_EQ(CountTotals(ReadDayLog(DayLogPath(LogFolder(), clock_->Now().date()))),
              TodayTotals{});
    // A request answered with the page does not reach the world. With the page in place from the
    // start the count stands still, while the delayed case lets exactly one call through, the
    // first office request.
    EXPECT_EQ(TheWorld().CallCount(Player(), c.method), worldCalls + (c.fromMs == 0 ? 0 : 1));

    Sim().ClearFaults();
    clock_->Advance(61000);
    bot_->Timer1Timer();

    // The log up to here was found equal to firstLog, so its length is where the second cycle's
    // lines begin.
    EXPECT_EQ(LogMessages().mid(c.firstLog.size()), c.secondLog);
    if (*c.key != '\0') {
        EXPECT_EQ(Option(QString::fromLatin1(c.key)).left(Today().size()), Today());
    }
}

// The duels report each failed request, so two lines are expected, while the votes report once for
// all three friends. In the missions case the second cycle still spends the full 4 energy, so a
// step answered with the page must not take any from the bot.
INSTANTIATE_TEST_SUITE_P(
    Steps, PageStep,
    ::testing::Values(
        PageStepCase{"DailyTasks",
                     {},
                     "getUsersTasks",
                     0,
                     "getUsersTasks",
                     {"Не удалось получить ежедневные задания, попробуем в следующем цикле."},
                     {}},
        PageStepCase{"Duels",
                     {"sCheckBox7"},
                     "challengeToDuel",
                     0,
                     "Duel",
                     QStringList(2,
                                 "Не удалось наехать на случайного друга, попробуем в "
                                 "следующем цикле."),
                     {kDuel, kDuel}},
        // The office answers; the collecting request gets the page.
        PageStepCase{"Cigarettes",
                     {"sCheckBox1"},
                     "office",
                     1500,
                     "",
                     {"Не удалось собрать папиросы, попробуем в следующем цикле."},
                     {"Собрали папиросы(5)."}},
        PageStepCase{"BuildingRewards",
                     {"sCheckBox2"},
                     "getAllBuildingsRewards",
                     0,
                     "TakeZone",
                     {"Не удалось собрать прибыль, попробуем в следующем цикле."},
                     {kProfit}},
        PageStepCase{"CollectPresents",
                     {"sCheckBox8"},
                     "useAllPresents",
                     0,
                     "TakeFood",
                     {"Не удалось собрать подогревы, попробуем в следующем цикле."},
                     {kTakeFood}},
        PageStepCase{"SendPresents",
                     {"sCheckBox5"},
                     "sendPresent",
                     0,
                     "GiveFood",
                     {"Не удалось кинуть подогревы друзьям, попробуем в следующем цикле."},
                     {kGiveFood}},
        PageStepCase{"Votes",
                     {"sCheckBox6"},
                     "voteForFriend",
                     0,
                     "FrStr",
                     {"Не удалось прокачать бицуху друзьям, попробуем в следующем цикле."},
                     {"Прокачали бицуху друзьям(3 из 3)."}},
        // A mission step has no line of its own for a failure: the run ends
        // with nothing counted, as after a failed request.
        PageStepCase{"Missions",
                     {"sCheckBox3"},
                     "doCityAction",
                     0,
                     "",
                     {},
                     {kStep, kStep, "Потратили энергии на ходки: 4."}}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntervalCase {
    const char* name;
    std::optional<qint64> profitInMs;  // nullopt: never set
    int interval;
};

class NextInterval : public CycleTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(NextInterval, FollowsTheProfitTimeWithinAMinuteAndAnHour) {
    const IntervalCase& c = GetParam();
    MakeBot(March11(12));
    SignedIn();
    CloseDailyTasksGate();
    ui_.CheckOnly({});
    if (c.profitInMs) {
        // DayTime counts in days, so the milliseconds are turned into a fraction of a day: five
        // minutes are 300000 / 86400000, about 0.0035.
        bot_->State().NextProfitTime = ToDayTime(clock_->Now()) + *c.profitInMs / kMsPerDay;
    }
    // With no box ticked and the daily tasks gate closed, the cycle sends nothing and takes no
    // time on the clock, so the interval follows directly from the time set above.
    bot_->Timer1Timer();
    EXPECT_EQ(bot_->Timer1().Interval(), c.interval);
}

// The time left is held between 60000 and 3600000 ms, and one second is added afterwards. Five
// minutes give 300000 + 1000, two hours are cut to 3600000 + 1000, and half a minute, a time
// already passed or no time at all give 60000 + 1000.
INSTANTIATE_TEST_SUITE_P(Clamp, NextInterval,
                         ::testing::Values(IntervalCase{"FiveMinutesAhead", 5 * 60000, 301000},
                                           IntervalCase{"TwoHoursAhead", 2 * 3600000, 3601000},
                                           IntervalCase{"AlreadyPassed", -3600000, 61000},
                                           IntervalCase{"NeverSet", std::nullopt, 61000},
                                           IntervalCase{"HalfAMinuteAhead", 30000, 61000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CycleTest, ProfitTimeReceivedDuringTheCycleSetsTheNextInterval) {
    // getAllBuildingsRewards goes out at 11:59:59 and the info at 12:00:00
    // (each call opens with a one-second pause); ten votes take the cycle to
    // 12:00:10.
    MakeBot(March11(11, 59, 58));
    SignedIn({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    CloseDailyTasksGate();
    ui_.CheckOnly({"sCheckBox2", "sCheckBox6"});
    TheWorld().SetAnswer("getAllBuildingsRewardsInfo",
                         "<rewards><timetoprofit>3600</timetoprofit></rewards>");

    bot_->Timer1Timer();

    EXPECT_EQ(clock_->Now(), March11(12, 0, 10));
    // The 3600 seconds count from the moment the info answer arrives, 12:00:00, not from the start
    // of the cycle.
    EXPECT_EQ(FromDayTime(bot_->State().NextProfitTime), March11(13));
    // The time left is measured when the cycle ends: from 12:00:10 to 13:00:00 are 3590 seconds,
    // plus the added one. Measured at the info answer it would come out ten seconds longer.
    EXPECT_EQ(bot_->Timer1().Interval(), 3591000);
    EXPECT_TRUE(Option("TakeZone").startsWith(Today() + QStringLiteral(" 12:00:00")));
}

TEST_F(CycleTest, AnUnreadableProfitTimeKeepsTheOldOneButTheRewardsCountAsCollected) {
    MakeBot(March11(12));
    SignedIn();
    CloseDailyTasksGate();
    ui_.CheckOnly({"sCheckBox2"});
    const DayTime earlier = ToDayTime(March11(11));
    // The old time has already passed, which is why the interval checked at the end is the
    // shortest one. Any overwriting by the unreadable answer would show in the comparison.
    bot_->State().NextProfitTime = earlier;
    TheWorld().SetAnswer("getAllBuildingsRewardsInfo", "<rewards></rewards>");

    bot_->Timer1Timer();

    EXPECT_EQ(bot_->State().NextProfitTime, earlier);
    EXPECT_EQ(LogMessages(), QStringList{kProfit});
    EXPECT_FALSE(Option("TakeZone").isEmpty());
    EXPECT_EQ(bot_->Timer1().Interval(), 61000);
}

TEST_F(CycleTest, ATickDuringACycleRunsOnceAfterItNeverOnTop) {
    MakeBot(March11(12));
    SignedIn();
    CloseDailyTasksGate();
    TheWorld().SetIdeasCount(Player(), 0);
    ui_.CheckOnly({"sCheckBox1"});
    QStringList events;
    // The missions box is asked about early in each cycle, and just once here because presents are
    // not being collected. That makes it a usable mark for the start of a cycle.
    ui_.onIsChecked = [&](const QString& box) {
        if (box == "sCheckBox3") {
            events.append(bot_->CycleRunning() ? "start" : "start outside a cycle");
        }
    };
    QObject::connect(bot_.get(), &Bot::CycleFinished, [&] { events.append("end"); });
    // Two ticks fall due during the first cycle's office request.
    bot_->Timer1().SetInterval(400);
    bot_->Timer1().SetEnabled(true);
    MarkRequests();

    bot_->Timer1Timer();

    // A cycle started on top of the first would give two starts in a row. Two ticks held back also
    // lead to one extra cycle, not two, and it has ended by the time Timer1Timer returns.
    EXPECT_EQ(events, (QStringList{"start", "end", "start", "end"}));
    EXPECT_EQ(GameRequests(), Sent({"method=office", "method=office"}));
    EXPECT_FALSE(bot_->CycleRunning());
    // The end of a cycle replaces the 400 ms set above with the computed interval.
    EXPECT_EQ(bot_->Timer1().Interval(), 61000);
}

TEST_F(CycleTest, EnergyTimerAddsOnePointEveryFiveMinutesAlsoBeforeTheStart) {
    MakeBot(March11(12));
    bot_->State().Energy = 4;
    // Three periods of 300000 ms raise the energy from 4 to 7. The cycle timer stays off
    // throughout, so the energy timer does not depend on it.
    clock_->Advance(3 * 300000);
    EXPECT_EQ(bot_->State().Energy, 7);
    EXPECT_FALSE(bot_->Timer1().IsEnabled());
}

TEST_F(CycleTest, EnergyTimerStopsAtTheLargestEnergy) {
    MakeBot(March11(12));
    // One point below the limit, the first of the three ticks reaches it, and the other two must
    // leave the value alone instead of overflowing the signed 32-bit number.
    bot_->State().Energy = std::numeric_limits<qint32>::max() - 1;
    clock_->Advance(3 * 300000);
    EXPECT_EQ(bot_->State().Energy, std::numeric_limits<qint32>::max());
}

}  // namespace
}  // namespace kamora::testing
