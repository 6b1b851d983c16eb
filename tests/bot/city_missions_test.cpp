// The city list, the mission table and the mission runs against kamora-sim.
#include <gtest/gtest.h>

#include <QTimer>
#include <limits>

#include "bot_fixture.h"

namespace kamora::testing {
namespace {

// The bot logs this line once per counted step. Tests match it exactly, so the number of these
// lines is the number of steps the bot believes it made.
const QString kStep = QStringLiteral("Выполнили задание на зоне.");

// The fields are written with the method last, but Sent puts them in the order they go out. The
// result can therefore be compared directly with an entry of GameRequests.
QString MissionStep(int city, int mission) {
    return BotTest::Sent(QStringLiteral("city=%1&action_id=%2&action_type=3&method=doCityAction")
                             .arg(city)
                             .arg(mission));
}

// The id is text, not a number, because some tests expect a request whose city is empty.
QString CityInfo(const QString& city) {
    return BotTest::Sent(QStringLiteral("method=getCityInfo&city=") + city);
}

// Signs in a bot at noon but never calls StartBot. Tests load cities and then call the mission
// methods directly, so requests and log lines come only from those calls.
class MissionTest : public BotTest {
  protected:
    // The order matters: MakeBot needs what the base SetUp prepares, and SignedIn fills in the bot
    // that MakeBot creates.
    void SetUp() override {
        BotTest::SetUp();
        MakeBot(March11(12));
        SignedIn();
    }
    // The world's cities, loaded by the bot (which also loads the table of
    // the saved city), and `energy` in the world and in the bot.
    void Load(std::vector<sim::City> cities, int energy) {
        TheWorld().SetCities(Player(), std::move(cities));
        TheWorld().SetEnergy(Player(), energy);
        // The bot keeps its own energy count, and the run decides by it. It has to start equal to
        // the world's, or the expected steps would not match what the game charges.
        bot_->State().Energy = energy;
        // The mark comes before the list is asked for, so after Load the tests see getCities first
        // and getCityInfo second. Tests that look only at a run mark again after Load.
        MarkRequests();
        bot_->LoadCities(bot_->Game().CallGame(QStringLiteral("method=getCities")));
    }
    // The single city has id 1, which is why the tests using this overload expect MissionStep(1,
    // ...) and CityInfo("1"). Callers spell out the vector type where a bare brace list could fit
    // both overloads.
    void Load(std::vector<sim::Mission> missions, int energy) {
        Load({sim::City{1, "Бутырка", false, std::move(missions)}}, energy);
    }
    // Energy after every change during the run.
    std::vector<qint32> energies_;
    // StatusChanged can fire without a change of energy, so a value equal to the last one recorded
    // is dropped. What remains is the sequence of distinct levels: a run from 7 with two steps of
    // 2 gives 5, 3.
    void TrackEnergy() {
        QObject::connect(bot_.get(), &Bot::StatusChanged, [this] {
            if (energies_.empty() || energies_.back() != bot_->State().Energy) {
                energies_.push_back(bot_->State().Energy);
            }
        });
    }
};

TEST_F(MissionTest, CitiesWithoutMasteryDataAreSkippedAndNamesReadAsUtf8) {
    Load({sim::City{1, "Иркутск", false, {}}, sim::City{2, "Матросская Тишина", true, {}},
          sim::City{3, "Кресты", false, {}}},
         0);
    EXPECT_EQ(ui_.cities, (QStringList{"Иркутск", "Кресты"}));
    // Each line is name=id. The skipped city leaves no gap, so Кресты with id 3 sits at index 1.
    EXPECT_EQ(bot_->State().CityList.Lines(), (QStringList{"Иркутск=1", "Кресты=3"}));
    EXPECT_EQ(ui_.CurrentCityText(), QStringLiteral("Иркутск"));
    EXPECT_EQ(GameRequests(), (QStringList{Sent("method=getCities"), CityInfo("1")}));
}

TEST_F(MissionTest, CitiesWhoseIdWouldChangeARequestAreSkipped) {
    TheWorld().SetAnswer("getCities",
                         "<cities>"
                         "<city><id>1&amp;x=2</id><name>A</name></city>"
                         "<city><id>1&method=getInfo</id><name>B</name></city>"
                         "<city><id> 1.1.3</id><name>C</name></city>"
                         "<city><id>7 </id><name>D</name></city>"
                         "<city><id></id><name>E</name></city>"
                         "<city><id>-5</id><name>F</name></city>"
                         "<city><id>3</id><name>a=b</name></city>"
                         "<city><id>4</id><name>Кресты</name></city>"
                         "</cities>",
                         1);
    MarkRequests();
    bot_->LoadCities(bot_->Game().CallGame(QStringLiteral("method=getCities")));
    // Of eight cities only two have an id made of plain digits. An ampersand, raw or escaped,
    // would add a field to the request, and blanks, dots, a minus sign or an empty id are refused
    // too. The "=" in a name is no reason to skip a city.
    EXPECT_EQ(ui_.cities, (QStringList{"a=b", "Кресты"}));
    EXPECT_EQ(bot_->State().CityList.IdAt(0), "3");
    EXPECT_EQ(bot_->State().CityList.IdAt(1), "4");
    EXPECT_EQ(GameRequests(), (QStringList{Sent("method=getCities"), CityInfo("3")}));
}

// A name is the server's text: "=" in it, or a name that two cities share,
// must not lose a city, shift the others or send another city's id.
TEST_F(MissionTest, EveryCityIsKeptAndPlayedWithItsOwnId) {
    // Two traps for a list kept as name=id text: "Зона=2" contains the separator, and the other
    // two names differ only in case. Lookup by name could return 22 for the city with id 23.
    Load({sim::City{21, "Зона=2", false, {{5, 1, 3, 0}}},
          sim::City{22, "Барак", false, {{6, 1, 3, 0}}},
          sim::City{23, "барак", false, {{7, 1, 3, 0}}}},
         10);
    EXPECT_EQ(ui_.cities, (QStringList{"Зона=2", "Барак", "барак"}));
    EXPECT_EQ(GameRequests(), (QStringList{Sent("method=getCities"), CityInfo("21")}));

    MarkRequests();
    bot_->RunCityMissions();
    EXPECT_EQ(GameRequests().value(0), MissionStep(21, 5));

    // The load already selected index 0, so visiting it last makes each pass a real change of
    // city.
    for (const auto& [index, id] : {std::pair{1, 22}, std::pair{2, 23}, std::pair{0, 21}}) {
        MarkRequests();
        ui_.SelectCity(index);
        bot_->sComboBox4Change();
        EXPECT_EQ(GameRequests(), QStringList{CityInfo(QString::number(id))}) << index;
    }
}

struct SavedCityCase {
    const char* name;
    const char* saved;  // nullptr: never saved
    // The index the front end should show; -1 means that no city is selected.
    int selected;
    const char* cityId;
};

class SavedCity : public MissionTest, public ::testing::WithParamInterface<SavedCityCase> {};

TEST_P(SavedCity, SelectsTheSavedIndexNegativesAsTheFirst) {
    const SavedCityCase& c = GetParam();
    if (c.saved != nullptr) {
        // This has to be stored before Load, because loading the cities is what reads the saved
        // index and picks the city whose missions are fetched.
        bot_->TheSettings().WriteString("Options", "sComboBox4", c.saved);
    }
    Load({sim::City{1, "Бутырка", false, {}}, sim::City{3, "Кресты", false, {}}}, 0);
    EXPECT_EQ(ui_.cityIndex, c.selected);
    // Request 0 is getCities and request 1 the mission table. An index past the end, 7 with two
    // cities, selects nothing, yet the request still goes out with an empty city.
    EXPECT_EQ(GameRequests().value(1), CityInfo(c.cityId));
}

INSTANTIATE_TEST_SUITE_P(Indexes, SavedCity,
                         ::testing::Values(SavedCityCase{"Missing", nullptr, 0, "1"},
                                           SavedCityCase{"Second", "1", 1, "3"},
                                           SavedCityCase{"MinusThree", "-3", 0, "1"},
                                           SavedCityCase{"SevenOfTwo", "7", -1, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MissionTest, AFailedCityListLeavesNoCitiesAndAsksForAnEmptyCity) {
    // A game call is tried three times before it counts as failed, so three faults use up exactly
    // one call. With fewer, a retry would succeed and the list would load.
    Sim().InjectFault({sim::Service::Game0, "getCities", sim::FaultKind::ErrorStatus, 3});
    Load(std::vector<sim::City>{}, 0);
    EXPECT_TRUE(ui_.cities.isEmpty());
    EXPECT_TRUE(bot_->State().CityList.IsEmpty());
    EXPECT_EQ(GameRequests().last(), CityInfo(""));
}

TEST_F(MissionTest, TableHoldsTheFirstTwentyMissionsAndAnEndMarker) {
    std::vector<sim::Mission> many;
    for (int i = 1; i <= 25; ++i) {
        // The fields are id, energy per step, allTick and completeTick. TicksLeft is the
        // difference of the last two, here (10 + i) - i = 10 in every row, while the energy cycles
        // through 1, 2, 0.
        many.push_back({i, i % 3, 10 + i, i});
    }
    Load(many, 0);
    const auto& table = bot_->State().MissionTable;
    for (int row = 0; row < kMissionRows; ++row) {
        EXPECT_EQ(table[row].Id, row + 1);
        EXPECT_EQ(table[row].NecessaryEnergy, (row + 1) % 3);
        EXPECT_EQ(table[row].TicksLeft, 10);
    }

    // A shorter list must also wipe the rows of the longer one before it. If old rows stayed
    // behind the single new one, a run would step missions the city no longer offers.
    Load(std::vector<sim::Mission>{{7, 2, 5, 3}}, 0);
    EXPECT_EQ(table[0].Id, 7);
    EXPECT_EQ(table[0].TicksLeft, 2);
    for (int row = 1; row < kMissionRows; ++row) {
        EXPECT_EQ(table[row].Id, -1);
        EXPECT_EQ(table[row].TicksLeft, -1);
        EXPECT_EQ(table[row].NecessaryEnergy, -1);
    }
}

TEST_F(MissionTest, MissingOrUnreadableFieldsReadAsZeroAndAFailedRefreshKeepsTheTable) {
    Load(std::vector<sim::Mission>{{7, 2, 5, 3}}, 0);
    TheWorld().SetAnswer("getCityInfo",
                         "<city><missions><mission><id>8</id><allTick>x</allTick>"
                         "<completeTick></completeTick></mission></missions></city>",
                         1);
    // In this answer necessaryEnergy is missing, allTick is not a number and completeTick is
    // empty. All three read as 0, and the row still counts as a mission because its id is valid.
    bot_->PickMission();
    const auto& table = bot_->State().MissionTable;
    EXPECT_EQ(table[0].Id, 8);
    EXPECT_EQ(table[0].NecessaryEnergy, 0);
    EXPECT_EQ(table[0].TicksLeft, 0);
    EXPECT_EQ(table[1].Id, -1);

    // Three faults exhaust the attempts, so no answer arrives at all. The row from the previous
    // answer must survive, unlike after a valid shorter answer, which replaces the table.
    Sim().InjectFault({sim::Service::Game0, "getCityInfo", sim::FaultKind::ErrorStatus, 3});
    bot_->PickMission();
    EXPECT_EQ(table[0].Id, 8);
}

TEST_F(MissionTest, TicksLeftOfCountsAtTheEndsOfTheRangeStayInTheRange) {
    struct Case {
        const char* allTick;
        const char* completeTick;
        qint32 ticksLeft;
    };
    // The difference is limited to the 32-bit range instead of wrapping. 2147483647 - (-1) is one
    // above the maximum and stays at the maximum; a wrapped result would be negative and make an
    // open mission look finished.
    const Case cases[] = {
        {"2147483647", "-1", std::numeric_limits<qint32>::max()},
        {"1346266477", "-1137557916", std::numeric_limits<qint32>::max()},
        {"-2147483648", "1", std::numeric_limits<qint32>::min()},
        {"-2147483648", "2147483647", std::numeric_limits<qint32>::min()},
        {"2147483647", "2147483647", 0},
        {"5", "3", 2},
    };
    Load(std::vector<sim::Mission>{{7, 2, 5, 3}}, 0);
    for (const Case& c : cases) {
        TheWorld().SetAnswer("getCityInfo",
                             std::string("<city><missions><mission><id>8</id><allTick>") +
                                 c.allTick + "</allTick><completeTick>" + c.completeTick +
                                 "</completeTick></mission></missions></city>",
                             1);
        bot_->PickMission();
        EXPECT_EQ(bot_->State().MissionTable[0].TicksLeft, c.ticksLeft)
            << c.allTick << " - " << c.completeTick;
    }
}

TEST_F(MissionTest, WorkedExampleTwoStepsThenARefresh) {
    // Mission 1 is used up (10 of 10) and is passed over. Mission 2 has 5 - 3 = 2 steps left at 2
    // energy each, so the energy goes 7, 5, 3 before the table runs out of open missions.
    Load(std::vector<sim::Mission>{{1, 2, 10, 10}, {2, 2, 5, 3}}, 7);
    TrackEnergy();
    MarkRequests();

    bot_->RunCityMissions();

    EXPECT_EQ(GameRequests(), (QStringList{MissionStep(1, 2), MissionStep(1, 2), CityInfo("1")}));
    // The energy the run spent, as the game took it (7 - 3).
    EXPECT_EQ(LogMessages(), (QStringList{kStep, kStep, "Потратили энергии на ходки: 4."}));
    EXPECT_EQ(energies_, (std::vector<qint32>{5, 3}));
    EXPECT_EQ(bot_->State().Energy, 3);
    EXPECT_EQ(bot_->State().MissionTable[1].TicksLeft, 0);
}

TEST_F(MissionTest, TwentyFullRowsEndAfterTheLastRowWithoutARefresh) {
    std::vector<sim::Mission> many;
    for (int i = 1; i <= 25; ++i) {
        many.push_back({i, 1, 1, 0});
    }
    // All 20 rows are real missions, so the scan meets no end marker, and only that marker leads
    // to a refresh. Missions 21 to 25 stay open in the world but are not played: 100 - 20 = 80.
    Load(many, 100);
    MarkRequests();

    bot_->RunCityMissions();

    QStringList expected;
    for (int i = 1; i <= 20; ++i) {
        expected.append(MissionStep(1, i));
    }
    EXPECT_EQ(GameRequests(), expected);
    EXPECT_EQ(bot_->State().Energy, 80);
}

TEST_F(MissionTest, TooLittleEnergyForTheFirstOpenMissionStopsTheRun) {
    // The later mission would be cheap enough, but the run never gets there.
    Load(std::vector<sim::Mission>{{1, 2, 10, 10}, {2, 2, 5, 3}, {3, 1, 5, 0}}, 1);
    MarkRequests();
    bot_->RunCityMissions();
    EXPECT_TRUE(GameRequests().isEmpty());
    EXPECT_TRUE(LogMessages().isEmpty());
}

TEST_F(MissionTest, AFailedStepEndsTheRunUnloggedAndUncounted) {
    Load(std::vector<sim::Mission>{{2, 2, 5, 3}}, 7);
    Sim().InjectFault({sim::Service::Game0, "doCityAction", sim::FaultKind::ErrorStatus, 3});
    MarkRequests();

    bot_->RunCityMissions();

    // These are three attempts at one step, not three steps. No refresh follows, and ticks and
    // energy keep their values because only an answered step is counted.
    EXPECT_EQ(GameRequests(),
              (QStringList{MissionStep(1, 2), MissionStep(1, 2), MissionStep(1, 2)}));
    EXPECT_EQ(LogCount(kStep), 0);
    EXPECT_EQ(bot_->State().MissionTable[0].TicksLeft, 2);
    EXPECT_EQ(bot_->State().Energy, 7);
}

TEST_F(MissionTest, AStepWithoutEnergyCountsAndTheScanGoesOnWithTheNextRow) {
    Load(std::vector<sim::Mission>{{1, 1, 1, 0}, {2, 1, 1, 0}}, 5);
    // The canned answer takes the place of the world's own handling once, so the world neither
    // charges energy nor advances mission 1. The bot has counted the step all the same.
    TheWorld().SetAnswer("doCityAction", "<result><money>10</money></result>", 1);
    TrackEnergy();
    MarkRequests();

    bot_->RunCityMissions();

    // Row 0's answer had no energy: no fresh scan, row 1 next. Row 1's answer
    // (4) starts a nested run that finds the end marker; the refresh shows
    // mission 1 still open in the world, so it is stepped (3); the second
    // refresh offers nothing and the run ends.
    EXPECT_EQ(GameRequests(), (QStringList{MissionStep(1, 1), MissionStep(1, 2), CityInfo("1"),
                                           MissionStep(1, 1), CityInfo("1")}));
    // There is no leading 5: the answer without energy left the bot's count as it was and reported
    // no status change.
    EXPECT_EQ(energies_, (std::vector<qint32>{4, 3}));
    EXPECT_EQ(LogCount(kStep), 3);
}

struct DryCase {
    const char* name;
    std::vector<sim::City> cities;
    int failedRefreshAttempts;
    // Counts requests on the wire, where one failing refresh shows up as three attempts; the
    // refreshes counter of the run counts it once.
    int getCityInfoRequests;
};

class NothingToStep : public MissionTest, public ::testing::WithParamInterface<DryCase> {};

TEST_P(NothingToStep, EndsAfterOneRefresh) {
    const DryCase& c = GetParam();
    Load(c.cities, 10);
    if (c.failedRefreshAttempts > 0) {
        // Injected after Load, so the table is filled normally and only the refresh inside the run
        // fails.
        Sim().InjectFault({sim::Service::Game0, "getCityInfo", sim::FaultKind::ErrorStatus,
                           c.failedRefreshAttempts});
    }
    MarkRequests();

    bot_->RunCityMissions();

    const QStringList requests = GameRequests();
    EXPECT_EQ(requests.size(), c.getCityInfoRequests);
    for (const QString& r : requests) {
        EXPECT_TRUE(r.contains("method=getCityInfo")) << r.toStdString();
    }
    EXPECT_LE(bot_->LastMissionRun().refreshes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, NothingToStep,
    ::testing::Values(
        DryCase{"AllUsedUp", {sim::City{1, "Бутырка", false, {{1, 1, 5, 5}, {2, 3, 2, 2}}}}, 0, 1},
        DryCase{"NoMissions", {sim::City{1, "Бутырка", false, {}}}, 0, 1},
        DryCase{"NoCity", {}, 0, 1},
        DryCase{"RefreshFails", {sim::City{1, "Бутырка", false, {{1, 1, 5, 5}}}}, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The choice is made from inside the run, in the handler of the step's log line. The run must read
// the city and the table anew for each step: going on with old values would send mission 1 again,
// or mission 7 with city 1.
TEST_F(MissionTest, ACityChosenDuringARunTakesEffectAtTheNextStep) {
    Load({sim::City{1, "Бутырка", false, {{1, 1, 3, 0}}},
          sim::City{3, "Кресты", false, {{7, 1, 3, 0}}}},
         10);
    bool changed = false;
    QObject::connect(&bot_->Log(), &ActivityLog::LineAdded, [&](const QString&) {
        if (!changed) {  // the user picks the second city while the first step is logged
            // Set before the handler runs, so later log lines cannot choose the city again.
            changed = true;
            ui_.SelectCity(1);
            bot_->sComboBox4Change();
        }
    });
    MarkRequests();

    bot_->RunCityMissions();

    const QStringList requests = GameRequests();
    ASSERT_GE(requests.size(), 3);
    // Only the first three requests matter here; with energy left the run goes on in the second
    // city.
    EXPECT_EQ(requests.mid(0, 3),
              (QStringList{MissionStep(1, 1), CityInfo("3"), MissionStep(3, 7)}));
    EXPECT_EQ(Option("sComboBox4"), QStringLiteral("1"));
}

TEST_F(MissionTest, ChoosingACityLoadsItsMissionsAndSavesTheIndex) {
    Load({sim::City{1, "Бутырка", false, {}}, sim::City{3, "Кресты", false, {{7, 1, 3, 0}}}}, 0);
    MarkRequests();
    ui_.SelectCity(1);
    bot_->sComboBox4Change();
    EXPECT_EQ(GameRequests(), QStringList{CityInfo("3")});
    EXPECT_EQ(bot_->State().MissionTable[0].Id, 7);
    // The saved value is the position in the list, 1, not the city's id, 3.
    EXPECT_EQ(Option("sComboBox4"), QStringLiteral("1"));
}

TEST_F(MissionTest, ACityChosenWhileTheMissionsLoadIsTheIndexSaved) {
    Load({sim::City{1, "Бутырка", false, {}}, sim::City{2, "Кресты", false, {}},
          sim::City{3, "Матросская Тишина", false, {}}},
         0);
    // The first choice's request is slow; the user chooses again meanwhile.
    sim::Fault slow{sim::Service::Game0, "getCityInfo", sim::FaultKind::Delay, 1};
    // The answer takes 600 ms and the timer fires after 100 ms, so the second choice is handled
    // completely while the first call is still waiting.
    slow.delayMs = 600;
    Sim().InjectFault(slow);
    bool chosenAgain = false;
    QTimer::singleShot(100, [&] {
        chosenAgain = true;
        ui_.SelectCity(2);
        bot_->sComboBox4Change();
    });
    MarkRequests();

    ui_.SelectCity(1);
    bot_->sComboBox4Change();

    // Without this check a timer that never fired would be hard to tell from a wrong saved index.
    ASSERT_TRUE(chosenAgain);
    EXPECT_EQ(GameRequests(), (QStringList{CityInfo("2"), CityInfo("3")}));
    // The first call finishes last. It must save the selection as it is by then, 2; saving the
    // index it started with would put back 1.
    EXPECT_EQ(Option("sComboBox4"), QStringLiteral("2"));
}

TEST_F(MissionTest, NestingDoesNotDeepenTheStack) {
    // One mission with 300 steps at 1 energy each, and exactly 300 energy, so each answer starts
    // another nested run.
    Load(std::vector<sim::Mission>{{1, 1, 300, 0}}, 300);
    bot_->RunCityMissions();
    const auto& run = bot_->LastMissionRun();
    EXPECT_EQ(run.steps, 300);
    EXPECT_EQ(run.maxNesting, 300);
    // Nesting is counted logically, 300 deep, while the run holds a single pending entry. Real
    // recursion would grow with the number of steps.
    EXPECT_EQ(run.maxStackEntries, 1);
}

}  // namespace
}  // namespace kamora::testing
