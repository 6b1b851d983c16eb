// The probe, the publisher's service, the kamora.ini that points the program
// at the sim, and the control endpoints for tests in another process.
#include <httplib.h>

#include <QTemporaryDir>

#include "sim_client.h"
#include "support/sim_fixture.h"

namespace kamora::testing {
namespace {

using sim::Service;

// Checks the small services over HTTP, and the two ways of configuring around them: the ini file
// and the control endpoints. Get opens a fresh client for each call, so no connection carries over
// between requests. Changes are made either directly on the simulator object or by a POST to the
// Probe service, and are then observed through ordinary requests, the record or the world object.
// The record is shared by all services, so its expected size depends on each earlier call in the
// test.
class ServicesTest : public SimTest {
  protected:
    // Only the notice is set, to the text the publisher test expects back; the other options keep
    // their defaults.
    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions o;
        o.notice = "beta";
        return o;
    }

    httplib::Result Get(Service service, const std::string& path) {
        httplib::Client client(Sim().BaseUrl(service));
        return client.Get(path.c_str());
    }
};

TEST_F(ServicesTest, ProbeAnswersItsRootPage) {
    httplib::Client client(Sim().BaseUrl(Service::Probe));
    // HEAD goes first because the last check takes the front of the probe's record.
    auto head = client.Head("/");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(Get(Service::Probe, "/")->status, 200);
    EXPECT_EQ(Get(Service::Probe, "/elsewhere")->status, 404);
    EXPECT_EQ(Sim().Requests(Service::Probe).front().verb, "HEAD");
}

TEST_F(ServicesTest, PublisherServesNoticeVersionAndDownloadPage) {
    EXPECT_EQ(Get(Service::Publisher, "/kamora/beta.txt")->body, "beta");
    EXPECT_EQ(Get(Service::Publisher, "/kamora/curver.php")->body, "1.1.3");
    // The line ending is part of the value and has to come back byte for byte.
    Sim().SetCurrentVersion("1.1.4\r\n");
    Sim().SetNotice("");
    EXPECT_EQ(Get(Service::Publisher, "/kamora/curver.php")->body, "1.1.4\r\n");
    auto notice = Get(Service::Publisher, "/kamora/beta.txt");
    // An empty notice is still a page: status 200 with an empty body, not a 404.
    EXPECT_EQ(notice->status, 200);
    EXPECT_EQ(notice->body, "");
    EXPECT_EQ(Get(Service::Publisher, "/download.php?game=kamora")->status, 200);
}

TEST_F(ServicesTest, KamoraIniReadsBackAsTheSimsConfiguration) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is written and then parsed by the same loader the other process test uses, so the
    // comparison covers names and values of the keys together.
    const ServiceConfig read = ServiceConfig::LoadFile(WriteSimIni(Sim(), dir.path()));
    const ServiceConfig expected = Config();
    EXPECT_EQ(read.Domen0, expected.Domen0);
    EXPECT_EQ(read.Domen1, expected.Domen1);
    EXPECT_EQ(read.VkHost, expected.VkHost);
    EXPECT_EQ(read.VkLoginHost, expected.VkLoginHost);
    EXPECT_EQ(read.MoiMirHost, expected.MoiMirHost);
    EXPECT_EQ(read.MoiMirAuthHost, expected.MoiMirAuthHost);
    EXPECT_EQ(read.VkApiUrl, expected.VkApiUrl);
    EXPECT_EQ(read.MoiMirApiUrl, expected.MoiMirApiUrl);
    EXPECT_EQ(read.ProbeUrl, expected.ProbeUrl);
    EXPECT_EQ(read.ServiceBaseUrl, expected.ServiceBaseUrl);
    EXPECT_EQ(read.Brand, expected.Brand);
    EXPECT_EQ(read.SocialSecret[0], expected.SocialSecret[0]);
    EXPECT_EQ(read.SocialSecret[1], expected.SocialSecret[1]);
    EXPECT_EQ(read.GameSecretA, expected.GameSecretA);
    EXPECT_EQ(read.GameSecretB, expected.GameSecretB);
}

TEST_F(ServicesTest, ControlEndpointsInjectFaultsAndListTheRecord) {
    httplib::Client control(Sim().BaseUrl(Service::Probe));
    // The form values are percent-encoded: %2Fkamora%2Fcurver.php stands for /kamora/curver.php,
    // the path requested below.
    auto injected = control.Post("/__sim/fault",
                                 "service=Publisher&match=%2Fkamora%2Fcurver.php"
                                 "&kind=ErrorStatus&status=503&count=1",
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(injected);
    EXPECT_EQ(injected->status, 200);
    // An unknown service name is refused with 400.
    EXPECT_EQ(control.Post("/__sim/fault", "service=Nowhere", "application/x-www-form-urlencoded")
                  ->status,
              400);
    EXPECT_EQ(Get(Service::Publisher, "/kamora/curver.php")->status, 503);

    auto list = control.Get("/__sim/requests?service=Publisher");
    ASSERT_TRUE(list);
    // The three fields must stand next to each other in this order, since the search is for plain
    // text and not for parsed JSON.
    EXPECT_NE(list->body.find(R"("service":"Publisher","verb":"GET","path":"/kamora/curver.php")"),
              std::string::npos);
    EXPECT_NE(list->body.find(R"("status":503)"), std::string::npos);
    // Control requests stay out of the record.
    EXPECT_EQ(Sim().Requests().size(), 1u);

    ASSERT_TRUE(
        control.Post("/__sim/world", "viewer=12345&energy=3", "application/x-www-form-urlencoded"));
    // The POST changed the same world object that the test reads in its own process.
    EXPECT_EQ(TheWorld().Energy("12345"), 3);
    ASSERT_TRUE(control.Post("/__sim/clear-requests", "", "application/x-www-form-urlencoded"));
    EXPECT_TRUE(Sim().Requests().empty());
}

}  // namespace
}  // namespace kamora::testing
