// The game servers of kamora-sim: signature checks, the record of a call and
// the playable world behind them, over real loopback HTTP.
#include <httplib.h>

#include <atomic>

#include "sim_client.h"
#include "support/sim_fixture.h"

namespace kamora::testing {
namespace {

using sim::City;
using sim::Mission;
using sim::Service;

// Call picks the portal's demo account, CallAs signs the form with that portal's secret, and Post
// sends it and returns the body. Tests that need a forged or hand-made body enter at Post.
class GameServerTest : public SimTest {
  protected:
    // Posts a game call signed the way the program signs it.
    std::string Call(const std::string& methodText, int portal = 0) {
        const sim::Account& account = Sim().DemoAccount(portal);
        return CallAs(methodText, portal, account.viewerId, account.authKey);
    }

    std::string CallAs(const std::string& methodText, int portal, const std::string& viewerId,
                       const std::string& authKey) {
        const sim::Secrets& s = Sim().Options().secrets;
        // Each portal has a social secret of its own; the two game secrets inside s are shared.
        const std::string secret = portal == 0 ? s.socialSecret0 : s.socialSecret1;
        return Post(portal, MethodOf(methodText),
                    GameForm(methodText, viewerId, authKey, secret, s));
    }

    // Sends the body untouched and does not look at the HTTP status, so error pages come back as
    // text too. If no response arrives it records a failure, returns an empty string and leaves
    // lastContentType_ as it was.
    std::string Post(int portal, const std::string& query, const std::string& body) {
        httplib::Client client(Sim().BaseUrl(portal == 0 ? Service::Game0 : Service::Game1));
        auto res = client.Post(("/kamora/universal.php?" + query).c_str(), body,
                               "application/x-www-form-urlencoded");
        EXPECT_TRUE(res) << httplib::to_string(res.error());
        if (!res) {
            return {};
        }
        lastContentType_ = res->get_header_value("Content-Type");
        return res->body;
    }

    std::string Viewer() { return VkAccount().viewerId; }

    // Content-Type of the latest answered call, whichever portal it went to.
    std::string lastContentType_;
};

TEST_F(GameServerTest, AcceptsCallsSignedWithTheSecretsOfItsPortal) {
    EXPECT_NE(Call("method=getInfo", 0).find("<energy>20</energy>"), std::string::npos);
    EXPECT_NE(Call("method=getInfo", 1).find("<energy>20</energy>"), std::string::npos);
    // Called without a viewer, CallCount adds up the accounts of both portals.
    EXPECT_EQ(TheWorld().CallCount("getInfo"), 2);
}

// Each case breaks one thing in an otherwise valid call and expects the exact error text. The last
// one is signed correctly, so it passes the signature check and fails on the key alone.
TEST_F(GameServerTest, RefusesWrongSignaturesAndUnissuedKeys) {
    const sim::Secrets& s = Sim().Options().secrets;
    const sim::Account& vk = VkAccount();
    // Serves as the template for the forgeries. It ends in the signature's 32 hex digits, which is
    // why cutting 32 characters leaves everything up to "&sig=". The position of "getInfo" found
    // in it also fits a second form built from the same arguments.
    const std::string good =
        GameForm("method=getInfo", vk.viewerId, vk.authKey, s.socialSecret0, s);
    struct Case {
        const char* name;
        int portal;
        std::string body;
        const char* answer;
    } cases[] = {
        {"sig of another text", 0, good.substr(0, good.size() - 32) + Md5("x"),
         "<error>bad signature</error>"},
        {"value changed after signing", 0,
         GameForm("method=getInfo", vk.viewerId, vk.authKey, s.socialSecret0, s)
             .replace(good.find("getInfo"), 7, "getInfX"),
         "<error>bad signature</error>"},
        {"portal 0 secret sent to server 1", 1, good, "<error>bad signature</error>"},
        {"no sig at all", 0, good.substr(0, good.find("&sig=")), "<error>bad signature</error>"},
        {"signed, but a key never issued", 0,
         GameForm("method=getInfo", vk.viewerId, "0123456789abcdef", s.socialSecret0, s),
         "<error>unknown user</error>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Post(c.portal, "getInfo", c.body), c.answer) << c.name;
    }
    // Refused calls are not counted, so they never got as far as the world.
    EXPECT_EQ(TheWorld().CallCount("getInfo"), 0);
}

TEST_F(GameServerTest, SignatureBaseQuotesLinesHoldingSpaces) {
    // A value with a space enters the base in double quotes, as the program's
    // string lists write it.
    const sim::Secrets& s = Sim().Options().secrets;
    const sim::Account& vk = VkAccount();
    // The signed text is the viewer id, then the fields in alphabetical order with nothing between
    // them, then game secret A, the social secret and game secret B. Only the line with the space
    // is quoted.
    const std::string base = vk.viewerId + "key=" + vk.authKey + "method=getInfo" + "\"note=a b\"" +
                             "user=" + vk.viewerId + s.gameSecretA + s.socialSecret0 +
                             s.gameSecretB;
    // The body carries a%20b while the signature covers the decoded "a b", so the server has to
    // decode the fields before it checks them.
    const std::string body = "key=" + vk.authKey +
                             "&method=getInfo&note=a%20b&user=" + vk.viewerId + "&sig=" + Md5(base);
    EXPECT_NE(Post(0, "getInfo", body).find("<energy>"), std::string::npos);
}

// The method shows up twice, as the bare query string and as a form field.
TEST_F(GameServerTest, RecordsTheCallAsReceived) {
    Call("getidea=3&method=office");
    const auto records = Sim().Requests(Service::Game0);
    ASSERT_EQ(records.size(), 1u);
    const sim::RecordedRequest& r = records[0];
    EXPECT_EQ(r.verb, "POST");
    EXPECT_EQ(r.path, "/kamora/universal.php");
    EXPECT_EQ(r.query, "office");
    EXPECT_EQ(r.GameMethod(), "office");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded");
    std::vector<std::string> names;
    for (const auto& field : r.fields) {
        names.push_back(field.first);
    }
    // The fields are sent sorted by name, with sig last because it is computed over the others.
    EXPECT_EQ(names, (std::vector<std::string>{"getidea", "key", "method", "user", "sig"}));
    EXPECT_EQ(r.Field("getidea"), "3");
    // A result of 0 means that the raw body starts with this text, in the order it was sent.
    EXPECT_EQ(r.body.rfind("getidea=3&key=", 0), 0u);
    EXPECT_TRUE(Sim().Requests(Service::Game1).empty());
}

TEST_F(GameServerTest, CitiesComeAsUtf8WithoutACharset) {
    const std::string body = Call("method=getCities");
    // An exact match, so a charset parameter would fail it; the client has to know the encoding by
    // itself.
    EXPECT_EQ(lastContentType_, "text/html");
    EXPECT_NE(
        body.find("<city><id>1</id><name>\xD0\x91\xD1\x83\xD1\x82\xD1\x8B\xD1\x80\xD0\xBA\xD0\xB0"
                  "</name>"),
        std::string::npos);
    EXPECT_NE(body.find("<!-- no data in 'mastery' -->"), std::string::npos);
}

// Regeneration is off so that the energy changes by the steps alone: 7, then 5, then 3.
TEST_F(GameServerTest, MissionStepsSpendEnergyAndAdvanceTicks) {
    // Two missions, the first done, the second with two ticks left at cost 2.
    TheWorld().SetEnergyRegenSeconds(0);
    // A mission is written as id, energy cost, ticks in all and ticks done: {2, 2, 5, 3} costs 2 a
    // step and has done 3 of 5.
    TheWorld().SetCities(Viewer(), {City{7, "Бутырка", false, {{1, 2, 10, 10}, {2, 2, 5, 3}}}});
    TheWorld().SetEnergy(Viewer(), 7);
    const std::string info = Call("method=getCityInfo&city=7");
    EXPECT_NE(
        info.find("<mission><id>2</id><necessaryEnergy>2</necessaryEnergy><allTick>5</allTick>"
                  "<completeTick>3</completeTick></mission>"),
        std::string::npos);

    const std::string step = "city=7&action_id=2&action_type=3&method=doCityAction";
    EXPECT_NE(Call(step).find("<energy>5</energy>"), std::string::npos);
    EXPECT_NE(Call(step).find("<energy>3</energy>"), std::string::npos);
    // The 3 energy left would pay for another step, so the refusal comes from the finished
    // mission, and it costs nothing.
    const std::string refused = Call(step);
    EXPECT_NE(refused.find("<error>mission complete</error>"), std::string::npos);
    EXPECT_NE(refused.find("<energy>3</energy>"), std::string::npos);
    EXPECT_EQ(TheWorld().FindMission(Viewer(), 7, 2)->completeTick, 5);
    EXPECT_EQ(TheWorld().MissionSteps(Viewer()), 2);
    EXPECT_EQ(TheWorld().Energy(Viewer()), 3);
}

// One energy against a cost of 2: the answer holds the error and the unchanged energy, and no tick
// is added.
TEST_F(GameServerTest, MissionStepRefusedWithoutEnoughEnergy) {
    TheWorld().SetEnergyRegenSeconds(0);
    TheWorld().SetCities(Viewer(), {City{1, "A", false, {{9, 2, 5, 0}}}});
    TheWorld().SetEnergy(Viewer(), 1);
    const std::string answer = Call("city=1&action_id=9&action_type=3&method=doCityAction");
    EXPECT_NE(answer.find("<error>not enough energy</error><energy>1</energy>"), std::string::npos);
    EXPECT_EQ(TheWorld().FindMission(Viewer(), 1, 9)->completeTick, 0);
    // An unknown mission id is answered with an error as well.
    EXPECT_NE(Call("city=1&action_id=99&action_type=3&method=doCityAction").find("<error>"),
              std::string::npos);
}

// The mission is complete at 2 of 2 and stays so while renewing is off. Once it is on, the next
// getCityInfo already shows it at 0.
TEST_F(GameServerTest, AllMissionsDoneStartOverWhenRenewing) {
    TheWorld().SetCities(Viewer(), {City{1, "A", false, {{3, 1, 2, 2}}}});
    EXPECT_NE(Call("method=getCityInfo&city=1").find("<completeTick>2</completeTick>"),
              std::string::npos);
    TheWorld().SetRenewMissions(true);
    EXPECT_NE(Call("method=getCityInfo&city=1").find("<completeTick>0</completeTick>"),
              std::string::npos);
}

// Puts the world on a clock that moves only through Advance, so that waits of minutes or hours
// take no real time and land on an exact second.
class WorldClockTest : public GameServerTest {
  protected:
    void SetUp() override {
        GameServerTest::SetUp();
        // The lambda reads a member of this fixture, so the world must not ask for the time after
        // the fixture is gone.
        TheWorld().SetTimeSource([this] { return nowMs_.load(); });
    }
    // Widened before multiplying, so that a long jump cannot overflow an int.
    void Advance(int seconds) { nowMs_ += static_cast<std::int64_t>(seconds) * 1000; }

    // Atomic because the simulator reads the time while serving a request on another thread than
    // the one that advances it.
    std::atomic<std::int64_t> nowMs_{1'000'000};
};

// The period is 300 s: after 299 s the energy is still 5, one second later it is 6. A further 100
// periods would give 106 but stop at the maximum of 30. With the period set to 0 nothing is added,
// however long the wait.
TEST_F(WorldClockTest, EnergyRegeneratesOnePointPerPeriodUpToTheMaximum) {
    TheWorld().SetEnergy(Viewer(), 5);
    Advance(299);
    EXPECT_EQ(TheWorld().Energy(Viewer()), 5);
    Advance(1);
    EXPECT_NE(Call("method=getInfo").find("<energy>6</energy>"), std::string::npos);
    Advance(300 * 100);
    EXPECT_EQ(TheWorld().Energy(Viewer()), 30);
    TheWorld().SetEnergy(Viewer(), 4);
    TheWorld().SetEnergyRegenSeconds(0);
    Advance(3000);
    EXPECT_EQ(TheWorld().Energy(Viewer()), 4);
}

// Energy goes from 28 up to 30, down by two steps of 3 to 24, and up by two periods to 26. The
// accounts agree: 28 + 4 regenerated - 6 spent = 26. Periods that pass at the cap are not counted.
TEST_F(WorldClockTest, EnergyAccountsCountRegenerationBelowTheCapAndMissionCosts) {
    TheWorld().SetCities(Viewer(), {City{1, "A", false, {{9, 3, 50, 0}}}});
    TheWorld().SetEnergy(Viewer(), 28);
    Advance(300 * 5);  // five periods, but only two fit under the cap of 30
    EXPECT_EQ(TheWorld().EnergyRegenerated(Viewer()), 2);
    const std::string step = "city=1&action_id=9&action_type=3&method=doCityAction";
    Call(step);
    Call(step);
    EXPECT_EQ(TheWorld().EnergySpent(Viewer()), 6);
    Advance(300 * 2);
    EXPECT_EQ(TheWorld().Energy(Viewer()), 26);
    EXPECT_EQ(TheWorld().EnergyRegenerated(Viewer()), 4);
}

// TakeCalls hands over the list and empties it, while the per-method counts stay. The times come
// from the test clock: 90 s after 1,000,000 ms is 1,090,000.
TEST_F(WorldClockTest, TakenCallsCarryTheirTimeAndAreForgotten) {
    Call("method=getInfo");
    Advance(90);
    Call("method=office");
    const auto calls = TheWorld().TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "getInfo");
    EXPECT_EQ(calls[0].atMs, 1'000'000);
    EXPECT_EQ(calls[1].atMs, 1'090'000);
    EXPECT_TRUE(TheWorld().TakeCalls().empty());
    EXPECT_EQ(TheWorld().CallCount(Viewer(), "getInfo"), 1);
}

// Two ideas become three in 600 s. A getidea field in an office call then collects them: three are
// handed out although the field says 5, and the same answer already shows a count of 0.
TEST_F(WorldClockTest, IdeasAccumulateAndAreCollected) {
    TheWorld().SetIdeasCount(Viewer(), 2);
    Advance(600);
    EXPECT_NE(Call("method=office").find("<ideascount>3</ideascount>"), std::string::npos);
    const std::string collected = Call("getidea=5&method=office");
    EXPECT_NE(collected.find("<ideascount>0</ideascount>"), std::string::npos);
    EXPECT_NE(collected.find("<collected>3</collected>"), std::string::npos);
    EXPECT_EQ(TheWorld().IdeasCollected(Viewer()), 3);
}

// Collecting with 60 s still to go is refused and leaves the countdown running, since 60 s later
// the reward is due. The successful collection starts a new countdown of 3600 s.
TEST_F(WorldClockTest, BuildingRewardsCountDownAndAreCollectedWhenDue) {
    TheWorld().SetTimeToProfit(Viewer(), 100);
    EXPECT_NE(Call("method=getAllBuildingsRewardsInfo").find("<timetoprofit>100</timetoprofit>"),
              std::string::npos);
    Advance(40);
    EXPECT_NE(Call("method=getAllBuildingsRewardsInfo").find("<timetoprofit>60</timetoprofit>"),
              std::string::npos);
    EXPECT_NE(Call("method=getAllBuildingsRewards").find("<error>"), std::string::npos);
    Advance(60);
    EXPECT_NE(Call("method=getAllBuildingsRewards").find("<collected>1</collected>"),
              std::string::npos);
    EXPECT_EQ(TheWorld().TimeToProfit(Viewer()), 3600);
    EXPECT_EQ(TheWorld().RewardsCollected(Viewer()), 1);
}

// The calls are only remembered here, and the world is asked afterwards what it kept.
TEST_F(GameServerTest, FriendlyActionsAreRememberedInOrder) {
    Call("method=sendPresent&recipients=11,22,33&present_id=2");
    Call("method=challengeToDuel&enemy=22");
    Call("method=challengeToDuel&enemy=11");
    Call("method=voteForFriend&vote=5&model_id=1&friend_uid=33");
    EXPECT_NE(Call("method=useAllPresents").find("<used>3</used>"), std::string::npos);
    EXPECT_NE(Call("method=getUsersTasks").find("<tasks>"), std::string::npos);
    EXPECT_NE(Call("method=noSuchThing").find("<error>unknown method</error>"), std::string::npos);

    const auto sent = TheWorld().PresentsSent(Viewer());
    // One call makes one entry, with the comma-separated recipients split into a list.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].recipients, (std::vector<std::string>{"11", "22", "33"}));
    EXPECT_EQ(sent[0].presentId, "2");
    // In the order of the calls, 22 before 11, not sorted.
    EXPECT_EQ(TheWorld().Duels(Viewer()), (std::vector<std::string>{"22", "11"}));
    EXPECT_EQ(TheWorld().Votes(Viewer()), (std::vector<std::string>{"33"}));
    EXPECT_EQ(TheWorld().PresentsUsed(Viewer()), 3);
    EXPECT_EQ(TheWorld().CallCount(Viewer(), "getUsersTasks"), 1);
    EXPECT_EQ(TheWorld().CallCount(Viewer(), "challengeToDuel"), 2);
}

// The 1 is the number of calls the fixed answer serves; the next call gets the normal one. Both
// are counted, so an override does not hide a call from CallCount.
TEST_F(GameServerTest, AnswerOverrideServesTheNextCallsVerbatim) {
    TheWorld().SetAnswer("getInfo", "<info>nothing</info>", 1);
    EXPECT_EQ(Call("method=getInfo"), "<info>nothing</info>");
    EXPECT_NE(Call("method=getInfo").find("<energy>"), std::string::npos);
    EXPECT_EQ(TheWorld().CallCount("getInfo"), 2);
}

TEST_F(GameServerTest, CitiesFailOnDemandAndGrowWithUnlockedOnes) {
    TheWorld().SetCities(Viewer(), {City{1, "Бутырка", false, {}}});
    // Failures and new cities are ordered over HTTP from the probe service, not from a game
    // server.
    httplib::Client control(Sim().BaseUrl(Service::Probe));
    const auto form = "application/x-www-form-urlencoded";
    ASSERT_EQ(
        control.Post("/__sim/fail-next", "request=getCities&failure=ErrorAnswer", form)->status,
        200);
    // Named as ErrorAnswer, the failure is a game-style error element; without a name, as in the
    // next order, it is an error page.
    EXPECT_EQ(Call("method=getCities"), "<error>server is temporarily unavailable</error>");
    ASSERT_EQ(control.Post("/__sim/fail-next", "request=getCities&count=2", form)->status, 200);
    // A call of another method passes and uses up none of the two failures ordered for getCities.
    EXPECT_EQ(Call("method=getInfo").find("<error>"), std::string::npos);
    // The count is shared by the game servers: one failure is spent on each portal.
    for (int portal : {0, 1}) {
        EXPECT_NE(Call("method=getCities", portal).find("<h1>500</h1>"), std::string::npos);
    }
    // The mission field holds the id, the energy cost and the ticks in all; 70,2,5 is read back
    // below.
    ASSERT_EQ(control
                  .Post("/__sim/unlock-city",
                        "viewer=" + Viewer() +
                            "&id=7&name=%D0%9A%D1%80%D0%B5%D1%81%D1%82%D1%8B"
                            "&mission=70,2,5",
                        form)
                  ->status,
              200);
    const std::string cities = Call("method=getCities");
    // The unlocked city is listed after the one already there.
    EXPECT_LT(cities.find("<name>Бутырка</name>"), cities.find("<name>Кресты</name>"));
    const auto mission = TheWorld().FindMission(Viewer(), 7, 70);
    // Must stop the test when the mission is not found, as the next lines dereference the result.
    ASSERT_TRUE(mission);
    EXPECT_EQ(mission->necessaryEnergy, 2);
    EXPECT_EQ(mission->allTick, 5);
}

}  // namespace
}  // namespace kamora::testing
