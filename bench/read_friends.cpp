// Reading a hostile friends answer must stay linear in its size: every id that
// is not ASCII digits is named once, so the check for "named already" must not
// walk the ids named so far.
//
// The answers are 4 MB (under the network client's limit on an answer), read
// as the sign-in hands them over. Figures: time per read, the answer's size,
// the ids kept and the ids skipped.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "social/sign_in.h"
#include "support/loopback_only.h"

namespace {

constexpr std::size_t kAnswerBytes = 4000000;

struct Shape {
    const char* name;
    std::string body;
};

// {"response":[<item 0>,<item 1>,...]} with items up to about kAnswerBytes.
template <typename Item>
std::string ResponseOf(Item item) {
    std::string body = "{\"response\":[";
    for (int i = 0; body.size() < kAnswerBytes; ++i) {
        body += item(i) + ',';
    }
    body.back() = ']';
    return body + '}';
}

std::vector<Shape> Shapes() {
    return {
        {"distinct_bad_ids", ResponseOf([](int i) { return "\"x" + std::to_string(i) + '"'; })},
        {"one_bad_id_repeated", ResponseOf([](int) { return std::string("\"x1\""); })},
        {"digit_ids", ResponseOf([](int i) { return std::to_string(100000000 + i); })},
    };
}

void BM_ParseFriendsAnswer(benchmark::State& state) {
    const Shape shape = Shapes().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(shape.name);
    const QString answer = QString::fromStdString(shape.body);
    qsizetype kept = 0;
    qsizetype skipped = 0;
    for (auto _ : state) {
        QStringList names;
        kept = kamora::ParseFriendsAnswer(answer, nullptr, &names).value_or(QStringList()).size();
        skipped = names.size();
    }
    state.counters["answer_bytes"] = static_cast<double>(shape.body.size());
    state.counters["ids"] = static_cast<double>(kept);
    state.counters["skipped"] = static_cast<double>(skipped);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(shape.body.size()));
}

BENCHMARK(BM_ParseFriendsAnswer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
