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
#include <map>

namespace kamora::fuzz {
namespace {

// Answers a request, knowing how many requests of its method (or file, for
// the publisher) came before it.
using Script = std::function<Answer(const OutgoingRequest&, int sameBefore)>;

class ScriptedSource final : public AnswerSource {
  public:
    explicit ScriptedSource(Script script) : script_(std::move(script)) {}
    Answer Next(const OutgoingRequest& request) override {
        return script_(request, seen_[request.method]++);
    }

  private:
    Script script_;
    std::map<QString, int> seen_;
};

Answer Body(const QByteArray& body) {
    Answer answer;
    answer.body = body;
    return answer;
}

Answer Status(int status) {
    Answer answer;
    answer.kind = Answer::Kind::Status;
    answer.status = status;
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

// Missions that need less than no energy, each step's answer with an energy
// below zero: every such answer starts a nested run over the whole table (the
// game's own rule), so the steps far outnumber what the reported energy could
// pay for.
Answer MissionsNeedingNoEnergy(const OutgoingRequest& request, int before) {
    if (request.method == QLatin1String("getCityInfo")) {
        return Body(MissionList("-5"));
    }
    if (request.method == QLatin1String("doCityAction") && before < 60) {
        return Body("<result><energy>-1</energy></result>");
    }
    return Quiet(request);
}

// Each file of the publisher fails three hundred times before it is served:
// the start asks again after each failure (and a probe), as long as it takes.
Answer PublisherFailingForAWhile(const OutgoingRequest& request, int before) {
    if (request.service == Service::Publisher && before < 300) {
        return Status(503);
    }
    return Quiet(request);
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

INSTANTIATE_TEST_SUITE_P(
    FoundByFuzzing, BotCycleEngine,
    ::testing::Values(EngineCase{"MissionsNeedingNoEnergy", MissionsNeedingNoEnergy},
                      EngineCase{"PublisherFailingForAWhile", PublisherFailingForAWhile}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kamora::fuzz
