// The whole-bot fuzz target's checks against answers written out here: each
// case is an input the long runs found, or its like, on which the checks
// once reported a broken property that the program's documented behaviour
// explains. A broken property aborts the run, so each run is a death test
// that must end normally.
#include "fuzz/bot_cycle_engine.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>

namespace kamora::fuzz {
namespace {

using Script = std::function<Answer(const OutgoingRequest&, int doCityActionsSoFar)>;

class ScriptedSource final : public AnswerSource {
  public:
    explicit ScriptedSource(Script script) : script_(std::move(script)) {}
    Answer Next(const OutgoingRequest& request) override {
        const bool step = request.method == QLatin1String("doCityAction");
        Answer answer = script_(request, steps_);
        steps_ += step ? 1 : 0;
        return answer;
    }

  private:
    Script script_;
    int steps_ = 0;
};

Answer Body(const QByteArray& body) {
    Answer answer;
    answer.body = body;
    return answer;
}

// What a healthy server with nothing to give answers.
Answer Quiet(const OutgoingRequest& request) {
    switch (request.service) {
        case Service::Game:
            return Body("<result></result>");
        case Service::Social:
            return Body(R"({"response":[]})");
        case Service::Publisher:
            return Body(request.method == QLatin1String("curver.php") ? QByteArray(kVersion)
                                                                      : QByteArray());
        default:
            return Body({});
    }
}

QByteArray MissionList(const QByteArray& necessaryEnergy) {
    QByteArray list = "<city><id>1</id><missions>";
    for (int id = 1; id <= 20; ++id) {
        list += "<mission><id>" + QByteArray::number(id) + "</id><necessaryEnergy>" +
                necessaryEnergy +
                "</necessaryEnergy><allTick>1000</allTick>"
                "<completeTick>0</completeTick></mission>";
    }
    return list + "</missions></city>";
}

struct EngineCase {
    const char* name;
    Script script;
};

void PrintTo(const EngineCase& c, std::ostream* os) {
    *os << c.name;
}

class BotCycleEngine : public ::testing::TestWithParam<EngineCase> {
  protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(BotCycleEngine, RunEndsWithEveryPropertyKept) {
    EXPECT_EXIT(
        {
            QTemporaryDir folder;
            ScriptedSource source(GetParam().script);
            RunBotCycles(source, folder.path());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(FoundByFuzzing, BotCycleEngine,
                         ::testing::Values(
                             // Missions that need less than no energy, each step's answer with an
                             // energy below zero: every such answer starts a nested run over the
                             // whole table (the game's own rule), so the steps far outnumber what
                             // the reported energy could pay for.
                             EngineCase{"MissionsNeedingNoEnergy",
                                        [](const OutgoingRequest& request, int steps) {
                                            if (request.method == QLatin1String("getCityInfo")) {
                                                return Body(MissionList("-5"));
                                            }
                                            if (request.method == QLatin1String("doCityAction") &&
                                                steps < 60) {
                                                return Body("<result><energy>-1</energy></result>");
                                            }
                                            return Quiet(request);
                                        }}),
                         [](const ::testing::TestParamInfo<EngineCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace kamora::fuzz
