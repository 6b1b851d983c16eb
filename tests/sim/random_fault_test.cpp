// Random faults of kamora-sim: drawn at the given rate from the given kinds,
// repeatable by seed, named in the record, and the broken gzip stream.
#include <httplib.h>

#include <map>
#include <vector>

#include "sim_client.h"
#include "support/sim_fixture.h"

namespace kamora::testing {
namespace {

using sim::FaultKind;
using sim::RandomFaults;
using sim::Service;

// Requests the publisher's version text over and over under random or injected faults and compares
// what arrives with what the simulator recorded. Use replaces the random settings, GetVersion
// makes one request, and RecordedFaults turns the record into a sequence that can be compared
// between runs. The record grows with each request, so tests that compare whole sequences clear it
// first.
class RandomFaultTest : public SimTest {
  protected:
    httplib::Result GetVersion() { return testing::GetVersion(Sim(), 5); }

    // The fault of each request recorded so far (nullopt: none).
    std::vector<std::optional<FaultKind>> RecordedFaults() {
        std::vector<std::optional<FaultKind>> out;
        for (const auto& r : Sim().Requests()) {
            out.push_back(r.fault);
        }
        return out;
    }

    // Setting the same seed again restarts the sequence, which the repeat test relies on. The 50
    // ms hang stays far below GetVersion's 5 second read timeout.
    void Use(double rate, std::uint32_t seed, std::vector<FaultKind> kinds) {
        RandomFaults faults;
        faults.rate = rate;
        faults.seed = seed;
        faults.kinds = std::move(kinds);
        faults.hangMs = 50;
        Sim().SetRandomFaults(faults);
    }
};

TEST_F(RandomFaultTest, EveryKindSpoilsTheAnswerAndIsNamedInTheRecord) {
    // A default-constructed RandomFaults supplies the full list of kinds, and rate 1.0 leaves no
    // request without a fault.
    Use(1.0, 5, RandomFaults{}.kinds);
    std::map<FaultKind, int> seen;
    for (int i = 0; i < 60; ++i) {
        auto res = GetVersion();
        const auto record = Sim().Requests().back();
        ASSERT_TRUE(record.fault.has_value());
        ++seen[*record.fault];
        // Whatever arrives, it is never the plain answer.
        EXPECT_FALSE(res && res->status == 200 && res->body == "1.1.3" &&
                     !res->has_header("Content-Encoding"));
    }
    // The size is checked before the loop because seen[kind] would add a missing kind with count
    // 0. Sixty requests give about ten per kind if the draw is even.
    EXPECT_EQ(seen.size(), 6u);
    for (const FaultKind kind : RandomFaults{}.kinds) {
        EXPECT_GT(seen[kind], 0) << static_cast<int>(kind);
    }

    Use(0.0, 5, RandomFaults{}.kinds);
    auto res = GetVersion();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "1.1.3");
    EXPECT_FALSE(Sim().Requests().back().fault.has_value());
}

TEST_F(RandomFaultTest, RateHoldsAndTheSeedRepeatsTheSequence) {
    const std::vector<FaultKind> fast = {FaultKind::ErrorStatus, FaultKind::Garbage};
    std::vector<std::vector<std::optional<FaultKind>>> runs;
    for (int run = 0; run < 2; ++run) {
        // Without clearing, the second run's list would hold 800 entries and could not equal the
        // first run's 400.
        Sim().ClearRequests();
        Use(0.3, 42, fast);
        for (int i = 0; i < 400; ++i) {
            GetVersion();
        }
        runs.push_back(RecordedFaults());
    }
    EXPECT_EQ(runs[0], runs[1]);
    int faulted = 0;
    for (const auto& fault : runs[0]) {
        faulted += fault.has_value() ? 1 : 0;
    }
    // The standard deviation is about 9 (the root of 400 * 0.3 * 0.7), so the bounds lie some
    // three deviations out. With a fixed seed the count does not vary between executions.
    EXPECT_GT(faulted, 90);  // 120 expected
    EXPECT_LT(faulted, 150);

    // Cleared again so that the final inequality comes from the seed and not from a longer list.
    Sim().ClearRequests();
    Use(0.3, 43, fast);
    for (int i = 0; i < 400; ++i) {
        GetVersion();
    }
    EXPECT_NE(RecordedFaults(), runs[0]);
}

TEST_F(RandomFaultTest, AnInjectedFaultComesFirst) {
    // At rate 1.0 a random fault would hit the first request too, so a 503 there shows which of
    // the two was taken.
    Use(1.0, 1, {FaultKind::Garbage});
    sim::Fault injected;
    injected.service = Service::Publisher;
    injected.kind = FaultKind::ErrorStatus;
    injected.status = 503;
    Sim().InjectFault(injected);
    EXPECT_EQ(GetVersion()->status, 503);
    EXPECT_EQ(Sim().Requests().back().fault, FaultKind::ErrorStatus);
    // The injected fault is spent after one request; the garbage answer arrives with status 200,
    // so only the record tells it from a good one.
    EXPECT_EQ(GetVersion()->status, 200);
    EXPECT_EQ(Sim().Requests().back().fault, FaultKind::Garbage);
}

TEST_F(RandomFaultTest, BrokenGzipIsAWholeTransferOfAStreamThatEndsEarly) {
    sim::Fault broken;
    broken.service = Service::Publisher;
    broken.kind = FaultKind::BrokenGzip;
    Sim().InjectFault(broken);
    auto res = GetVersion();
    ASSERT_TRUE(res);  // the transfer itself is complete
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
    ASSERT_GE(res->body.size(), 2u);
    // 0x1f 0x8b opens a gzip stream. GetVersion switches off decompression, so these are the bytes
    // as transferred.
    EXPECT_EQ(static_cast<unsigned char>(res->body[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(res->body[1]), 0x8b);
    // 16 + 15 selects the gzip form, and Inflate gives nullopt unless the end of the stream is
    // reached.
    EXPECT_FALSE(Inflate(res->body, 16 + 15).has_value());
}

TEST_F(RandomFaultTest, ControlEndpointSwitchesThemOnAndTheRecordNamesThem) {
    httplib::Client control(Sim().BaseUrl(Service::Probe));
    ASSERT_EQ(control
                  .Post("/__sim/random-faults", "rate=1&seed=9&hangMs=10",
                        "application/x-www-form-urlencoded")
                  ->status,
              200);
    GetVersion();
    const std::string record = control.Get("/__sim/requests?service=Publisher")->body;
    // The pattern includes the opening quote of the value, so a null fault would not match.
    EXPECT_NE(record.find("\"fault\":\""), std::string::npos) << record;

    control.Post("/__sim/random-faults", "rate=0", "application/x-www-form-urlencoded");
    EXPECT_EQ(GetVersion()->body, "1.1.3");
}

}  // namespace
}  // namespace kamora::testing
