// Fault injection of kamora-sim: every kind, the count and the match, and the
// three compressed encodings decoded with zlib.
#include <httplib.h>

#include <thread>

#include "sim_client.h"
#include "support/sim_fixture.h"

namespace kamora::testing {
namespace {

using sim::Fault;
using sim::FaultKind;
using sim::Service;

// Injects faults into the simulator's services and compares what an HTTP client gets with what the
// simulator records. Most tests follow one round: Inject sets a fault on the publisher's version
// path, GetVersion makes the request, and the result is checked. A fault is chosen by service and
// match and is used up after count matching requests, or stays until ClearFaults when count is -1.
// One test builds its own fault for a game service, and another sets none to show the plain
// behaviour.
class FaultTest : public SimTest {
  protected:
    // The namespace is needed in the call: inside the class the bare name would find this member,
    // which takes no arguments, and hide the free function.
    httplib::Result GetVersion() { return testing::GetVersion(Sim(), 10); }

    // The status is filled in for every kind, but it reaches the client only with ErrorStatus: in
    // the table below 503 is passed each time, and garbage still arrives with 200.
    void Inject(FaultKind kind, int count = 1, int delayMs = 0, int status = 500,
                const std::string& match = "/kamora/curver.php") {
        Fault f;
        f.service = Service::Publisher;
        f.match = match;
        f.kind = kind;
        f.count = count;
        f.delayMs = delayMs;
        f.status = status;
        Sim().InjectFault(f);
    }
};

TEST_F(FaultTest, EachKindAffectsTheNextMatchingRequest) {
    // The recorded status is the simulator's view and can differ from the client's. A truncated
    // reply is recorded as 200 though no complete response arrives, and 0 means that no status was
    // sent.
    struct Case {
        const char* name;
        FaultKind kind;
        int delayMs;
        bool delivered;   // a complete response arrives
        int status;       // when delivered
        bool normalBody;  // when delivered
        int recordedStatus;
    } cases[] = {
        {"error status", FaultKind::ErrorStatus, 0, true, 503, false, 503},
        {"drop", FaultKind::Drop, 0, false, 0, false, 0},
        {"hang, bounded", FaultKind::Hang, 200, false, 0, false, 0},
        {"delay", FaultKind::Delay, 50, true, 200, true, 200},
        {"garbage", FaultKind::Garbage, 0, true, 200, false, 200},
        {"web page", FaultKind::WebPage, 0, true, 200, false, 200},
        {"truncated", FaultKind::Truncated, 0, false, 0, false, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round leaves two requests behind, the faulty one and the normal one after it, so
        // without clearing the count of one below would fail from the second row on.
        Sim().ClearRequests();
        Inject(c.kind, 1, c.delayMs, 503);
        auto res = GetVersion();
        // The result is true only when a response arrived. The check has to stop the test here,
        // because the lines below read through res.
        ASSERT_EQ(static_cast<bool>(res), c.delivered) << httplib::to_string(res.error());
        if (c.delivered) {
            EXPECT_EQ(res->status, c.status);
            EXPECT_EQ(res->body == "1.1.3", c.normalBody);
        }
        ASSERT_EQ(Sim().Requests().size(), 1u);
        EXPECT_EQ(Sim().Requests()[0].status, c.recordedStatus);
        // The fault was used up: the next request is answered normally.
        auto next = GetVersion();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->body, "1.1.3");
    }
}

TEST_F(FaultTest, CountAndMatchSelectWhichRequestsFail) {
    // The request for beta.txt goes first to show that a path without a match does not use up the
    // count. After it the version path gives 500, 500 and then 200.
    Inject(FaultKind::ErrorStatus, 2);
    httplib::Client client(Sim().BaseUrl(Service::Publisher));
    EXPECT_EQ(client.Get("/kamora/beta.txt")->status, 200);  // other path untouched
    EXPECT_EQ(GetVersion()->status, 500);
    EXPECT_EQ(GetVersion()->status, 500);
    EXPECT_EQ(GetVersion()->status, 200);

    Inject(FaultKind::ErrorStatus, -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetVersion()->status, 500);
    }
    Sim().ClearFaults();
    EXPECT_EQ(GetVersion()->status, 200);
}

TEST_F(FaultTest, GameFaultsMatchTheMethodField) {
    Fault f;
    f.service = Service::Game0;
    // Game requests share one script path, so the match is the method's name. Neither kind nor
    // count is set: the results 502 and then 200 show that the defaults are an error status used
    // once.
    f.match = "getInfo";
    f.status = 502;
    Sim().InjectFault(f);
    const sim::Account& vk = VkAccount();
    const sim::Secrets& s = Sim().Options().secrets;
    httplib::Client client(Sim().BaseUrl(Service::Game0));
    auto post = [&](const std::string& text) {
        return client.Post(("/kamora/universal.php?" + MethodOf(text)).c_str(),
                           GameForm(text, vk.viewerId, vk.authKey, s.socialSecret0, s),
                           "application/x-www-form-urlencoded");
    };
    EXPECT_EQ(post("method=office")->status, 200);
    EXPECT_EQ(post("method=getInfo")->status, 502);
    EXPECT_EQ(post("method=getInfo")->status, 200);
}

TEST_F(FaultTest, CompressedEncodingsDecodeToThePlainBody) {
    struct Case {
        FaultKind kind;
        const char* header;
        // The number tells zlib which wrapper to expect: 16 + 15 is gzip, 15 a zlib header, -15
        // bare deflate data. The last two rows carry the same "deflate" header over different
        // bytes, so the header alone does not tell them apart.
        int windowBits;
    } cases[] = {
        {FaultKind::Gzip, "gzip", 16 + 15},
        {FaultKind::Deflate, "deflate", 15},
        {FaultKind::RawDeflate, "deflate", -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Inject(c.kind);
        auto res = GetVersion();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.header);
        EXPECT_NE(res->body, "1.1.3");
        // A body that cannot be inflated shows up as a readable mismatch, where reading an empty
        // optional would not.
        EXPECT_EQ(Inflate(res->body, c.windowBits).value_or("<not inflated>"), "1.1.3");
    }
}

TEST_F(FaultTest, RepliesAreNotCompressedUnasked) {
    // The client accepts gzip, yet without a fault the body comes plain.
    httplib::Client client(Sim().BaseUrl(Service::VkSite));
    // With httplib's own decompression on, a compressed body could be unpacked unseen and pass the
    // text search below.
    client.set_decompress(false);
    auto res = client.Get("/", {{"Accept-Encoding", "deflate, gzip, identity"}});
    ASSERT_TRUE(res);
    EXPECT_FALSE(res->has_header("Content-Encoding"));
    EXPECT_NE(res->body.find("<html>"), std::string::npos);
}

TEST_F(FaultTest, HangEndsWhenTheSimStops) {
    // No delay is given, so the hang has no end of its own, unlike the 200 ms one in the table
    // above.
    Inject(FaultKind::Hang);
    bool answered = true;
    // GetVersion blocks until the hang ends, so it needs a thread of its own. The flag starts as
    // true, so false can only come from the call, and it is read after join because it is a plain
    // bool.
    std::thread client([&] { answered = static_cast<bool>(GetVersion()); });
    // Stopping before the request is recorded would only test a failed connection, not a hang cut
    // short.
    while (Sim().Requests().empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Sim().Stop();
    client.join();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace kamora::testing
