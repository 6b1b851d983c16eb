// Which bodies are the game's answer: every answer the substitute world gives,
// and nothing that a server under maintenance, a portal or a broken line
// could send instead.
#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "common/cp1251.h"
#include "game/game_answer.h"
#include "sim/world.h"

namespace kamora {
namespace {

// The world's answers, read as the game client reads them.
TEST(GameAnswer, EveryAnswerOfTheWorldIsOne) {
    sim::World world;
    const std::string player = "7001";
    const struct {
        const char* method;
        sim::Fields fields;
    } calls[] = {
        {"getInfo", {}},
        {"getCities", {}},
        {"getCityInfo", {{"city", "1"}}},
        {"getCityInfo", {{"city", "99"}}},  // the game's own error answer
        {"doCityAction", {{"city", "3"}, {"action_id", "4"}}},
        {"doCityAction", {{"city", "1"}, {"action_id", "1"}}},  // mission complete
        {"office", {}},
        {"office", {{"getidea", "2"}}},
        {"getAllBuildingsRewardsInfo", {}},
        {"getAllBuildingsRewards", {}},
        {"getAllBuildingsRewards", {}},  // too early now
        {"useAllPresents", {}},
        {"sendPresent", {{"recipients", "11,22"}, {"present_id", "5"}}},
        {"challengeToDuel", {{"enemy", "11"}}},
        {"voteForFriend", {{"friend_uid", "11"}}},
        {"getUsersTasks", {}},
        {"noSuchMethod", {}},
    };
    for (const auto& call : calls) {
        const std::string body = world.Handle(player, call.method, call.fields);
        EXPECT_TRUE(IsGameAnswer(FromCp1251(QByteArray::fromStdString(body))))
            << call.method << ": " << body;
    }
}

struct AnswerCase {
    const char* what;
    const char* body;
    bool isAnswer;
};

class GameAnswerCases : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(GameAnswerCases, TellTheGameFromTheRest) {
    const AnswerCase& c = GetParam();
    EXPECT_EQ(IsGameAnswer(QString::fromUtf8(c.body)), c.isAnswer) << c.what << ": " << c.body;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, GameAnswerCases,
    ::testing::Values(
        AnswerCase{"one element", "<energy>5</energy>", true},
        AnswerCase{"an empty element", "<office></office>", true},
        AnswerCase{"blank lines around", "\r\n  <energy>5</energy>\r\n", true},
        AnswerCase{"an XML declaration first",
                   "<?xml version=\"1.0\"?><rewards><timetoprofit>60</timetoprofit></rewards>",
                   true},
        AnswerCase{"the game's own error", "<error>unknown user</error>", true},
        AnswerCase{"an element inside text", "ok <result>1</result> ok", true},
        AnswerCase{"a name that only begins like a page's", "<header>1</header>", true},
        AnswerCase{"the failure text", "-1", false}, AnswerCase{"nothing", "", false},
        AnswerCase{"plain text", "Service temporarily unavailable", false},
        AnswerCase{"a maintenance page",
                   "<html><body>Service temporarily unavailable</body></html>", false},
        AnswerCase{"a page in capitals", "<HTML><BODY><P>Down</P></BODY></HTML>", false},
        AnswerCase{"a doctype", "<!DOCTYPE html><title>Вход в сеть</title>", false},
        AnswerCase{"a body with attributes", "<body class=\"x\"><b>503</b></body>", false},
        AnswerCase{"a head alone", "<head>\n<title>x</title>\n</head>", false},
        AnswerCase{"a page after an element", "<energy>5</energy><html></html>", false},
        AnswerCase{"an opening tag only", "<energy>5", false},
        AnswerCase{"a closing tag before the opening one", "</energy>5<energy>", false},
        AnswerCase{"an element with an attribute", "<energy v=1>5</energy>", false},
        AnswerCase{"closing tag of another name", "<energy>5</money>", false},
        AnswerCase{"a name beginning with a digit", "<1a>5</1a>", false},
        AnswerCase{"a cut tag", "<energy>5</energy", false}),
    [](const auto& info) {
        std::string name;
        for (const char c : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// What the sim's garbage fault sends: random bytes, one character each.
TEST(GameAnswer, RandomBytesAreNone) {
    std::mt19937 random(25);
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes(512, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random() & 0xFF);
        }
        ASSERT_FALSE(IsGameAnswer(FromCp1251(bytes))) << i;
    }
}

}  // namespace
}  // namespace kamora
