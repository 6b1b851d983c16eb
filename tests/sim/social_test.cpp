// The social networks of kamora-sim: sign-in forms in windows-1251, session
// cookies, application pages with the launch parameters, signed REST calls.
#include <httplib.h>

#include <atomic>

#include "sim/wire.h"
#include "sim_client.h"
#include "support/sim_fixture.h"

namespace kamora::testing {
namespace {

using sim::Service;

// A login and a password that need the form encoding and the code page.
const std::string kVkLogin = "игрок@kamora.test";
// Sent without encoding, '&' would end the field and '+' would be read as a space, so a sign-in
// with this password also proves the form decoding.
const std::string kVkPassword = "пароль&=+ x";
// MoiMirSignIn splits this at the '@' into two form fields.
const std::string kMoiMirLogin = "игрок@mail.ru";

// Signs in to both networks with a plain HTTP client. No cookie jar is involved: the sign-in
// helpers return the session cookie as text, and Page sends it back in a header.
class SocialTest : public SimTest {
  protected:
    // One account per network, told apart by portal 0 and 1. The friends lists differ in length so
    // that an answer from the wrong account is noticed, and the viewer ids are the ones the REST
    // forms are signed with.
    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions o;
        sim::Account vk;
        vk.portal = 0;
        vk.login = kVkLogin;
        vk.password = kVkPassword;
        vk.viewerId = "12345";
        vk.friends = {"11", "22", "33"};
        sim::Account mm;
        mm.portal = 1;
        mm.login = kMoiMirLogin;
        mm.password = kVkPassword;
        mm.viewerId = "67890";
        mm.friends = {"11", "22"};
        o.accounts = {vk, mm};
        return o;
    }

    // The code page conversion must come before the percent encoding: "п" is the byte EF in
    // windows-1251 and is sent as %EF, while its UTF-8 form would give %D0%BF.
    static std::string Cp(const std::string& utf8) { return Encode(sim::Utf8ToCp1251(utf8)); }

    // The session cookie ("name=value") a sign-in answer set, or empty.
    static std::string SessionCookie(const httplib::Result& res, const std::string& name) {
        // An answer may carry several Set-Cookie headers, so each is looked at until the name
        // fits.
        for (std::size_t i = 0; i < res->get_header_value_count("Set-Cookie"); ++i) {
            const std::string cookie = res->get_header_value("Set-Cookie", i);
            // A match at position 0 only. The '=' keeps a longer name that merely begins the same
            // from matching.
            if (cookie.rfind(name + "=", 0) == 0) {
                // Attributes are cut off: "remixsid=abc; path=/" gives "remixsid=abc", ready for a
                // Cookie header.
                return cookie.substr(0, cookie.find(';'));
            }
        }
        return {};
    }

    // The classic form goes to the site itself, the other one to the login service with nine
    // fields. Status 200 is expected for a wrong password too, so the only sign of refusal is the
    // empty string returned.
    std::string VkSignIn(bool classic, const std::string& password) {
        const std::string host = Sim().BaseUrl(Service::VkSite).substr(7);
        httplib::Client client(Sim().BaseUrl(classic ? Service::VkSite : Service::VkLogin));
        const std::string body =
            classic
                ? "expire=&email=" + Cp(kVkLogin) + "&pass=" + Cp(password) + "&vk="
                : "act=login&q=1&al_frame=1&expire=&captcha_sid=&captcha_key=&from_host=" + host +
                      "&email=" + Cp(kVkLogin) + "&pass=" + Cp(password);
        auto res = client.Post(classic ? "/login.php" : "/?act=login", body,
                               "application/x-www-form-urlencoded");
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        return SessionCookie(res, "remixsid");
    }

    // An empty cookie sends no Cookie header at all. A failed transfer fails the test and yields
    // an empty body, so the callers' searches still have a string to work on.
    std::string Page(Service service, const std::string& path, const std::string& cookie) {
        httplib::Client client(Sim().BaseUrl(service));
        httplib::Headers headers;
        if (!cookie.empty()) {
            headers.emplace("Cookie", cookie);
        }
        auto res = client.Get(path.c_str(), headers);
        EXPECT_TRUE(res);
        return res ? res->body : std::string();
    }

    std::string MoiMirSignIn(const std::string& password) {
        httplib::Client client(Sim().BaseUrl(Service::MoiMirAuth));
        const std::size_t at = kMoiMirLogin.find('@');
        const std::string body = "page=" + Encode(Sim().BaseUrl(Service::MoiMirSite) + "/") +
                                 "&Login=" + Cp(kMoiMirLogin.substr(0, at)) +
                                 "&Domain=" + Cp(kMoiMirLogin.substr(at + 1)) +
                                 "&Password=" + Cp(password);
        auto res = client.Post("/cgi-bin/auth", body, "application/x-www-form-urlencoded");
        EXPECT_TRUE(res);
        return SessionCookie(res, "Mpop");
    }

    std::string Rest(Service service, const std::string& path, const std::string& body) {
        httplib::Client client(Sim().BaseUrl(service));
        auto res = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
        EXPECT_TRUE(res);
        return res ? res->body : std::string();
    }
};

TEST_F(SocialTest, BothVkFormsSignInAndOpenTheLaunchParameters) {
    const sim::Account& vk = VkAccount();
    for (bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic login page" : "login service");
        const std::string cookie = VkSignIn(classic, kVkPassword);
        ASSERT_FALSE(cookie.empty());
        // The session cookie comes second in the header, so the simulator has to find it by name
        // among others.
        const std::string page = Page(Service::VkSite, "/app1979194", "remixlang=0; " + cookie);
        EXPECT_NE(page.find("\"viewer_id\":12345,"), std::string::npos);
        EXPECT_NE(page.find("\"auth_key\":\"" + vk.authKey + "\","), std::string::npos);
    }
    // Only the first pass of the loop used the login service; the classic form went to VkSite.
    const auto logins = Sim().Requests(Service::VkLogin);
    ASSERT_EQ(logins.size(), 1u);
    // The recorded field is already percent-decoded but still in windows-1251, hence the
    // conversion of the expected value.
    EXPECT_EQ(logins[0].Field("pass"), sim::Utf8ToCp1251(kVkPassword));
    // Counts the names in the body from act to pass, including those sent with an empty value.
    EXPECT_EQ(logins[0].fields.size(), 9u);
}

TEST_F(SocialTest, WrongVkPasswordGivesNoSessionAndNoParameters) {
    EXPECT_TRUE(VkSignIn(false, "пароль").empty());
    // The right password with one character added, which a comparison of the beginning alone would
    // accept.
    EXPECT_TRUE(VkSignIn(true, kVkPassword + "x").empty());
    // The cookie has the right name but a value that no sign-in gave out.
    const std::string page = Page(Service::VkSite, "/app1979194", "remixsid=forged");
    EXPECT_EQ(page.find("viewer_id"), std::string::npos);
    EXPECT_EQ(page.find("auth_key"), std::string::npos);
}

TEST_F(SocialTest, MoiMirSignInOpensTheApplicationQuery) {
    const sim::Account& mm = MoiMirAccount();
    const std::string cookie = MoiMirSignIn(kVkPassword);
    ASSERT_FALSE(cookie.empty());
    const std::string page = Page(Service::MoiMirSite, "/apps/552078", cookie);
    // The parameters are matched as one run, so their order and the '&' on both sides count as
    // well.
    EXPECT_NE(page.find("&vid=67890&authentication_key=" + mm.authKey +
                        "&session_key=" + mm.sessionKey + "&"),
              std::string::npos);

    EXPECT_TRUE(MoiMirSignIn("wrong").empty());
    // A session of one network opens nothing in the other.
    const std::string vkCookie = VkSignIn(false, kVkPassword);
    EXPECT_EQ(Page(Service::MoiMirSite, "/apps/552078", vkCookie).find("vid="), std::string::npos);
}

TEST_F(SocialTest, VkRestAnswersFriendsForAValidSignatureOnly) {
    // RestForm puts the viewer id in front of the signed text but not among the fields. Signing
    // for 12346 therefore sends the same fields with another sig, and the simulator can only
    // refuse it by its own calculation. The last call keeps the viewer and signs with the other
    // network's secret.
    const sim::Secrets& s = Sim().Options().secrets;
    const std::vector<std::string> fields = {"format=JSON", "api_id=1979194",
                                             "method=getAppFriends", "v=2.0"};
    EXPECT_EQ(Rest(Service::VkApi, "/api.php", RestForm(fields, "12345", s.socialSecret0)),
              R"({"response":[11,22,33]})");
    EXPECT_EQ(Rest(Service::VkApi, "/api.php", RestForm(fields, "12346", s.socialSecret0)),
              R"({"error":{"error_code":4,"error_msg":"Incorrect signature"}})");
    EXPECT_EQ(Rest(Service::VkApi, "/api.php", RestForm(fields, "12345", s.socialSecret1)),
              R"({"error":{"error_code":4,"error_msg":"Incorrect signature"}})");
}

TEST_F(SocialTest, MoiMirRestAnswersABareArrayOfStrings) {
    const sim::Secrets& s = Sim().Options().secrets;
    const std::string sessionKey = MoiMirAccount().sessionKey;
    const std::vector<std::string> fields = {
        "format=JSON", "api_id=552078", "method=friends.getAppUsers", "session_key=" + sessionKey};
    // The ids are quoted and there is no "response" wrapper, unlike the VK answer for the same
    // kind of request.
    EXPECT_EQ(Rest(Service::MoiMirApi, "/platform/api", RestForm(fields, "67890", s.socialSecret1)),
              R"(["11","22"])");
    EXPECT_NE(Rest(Service::MoiMirApi, "/platform/api", RestForm(fields, "67890", s.socialSecret0))
                  .find("\"error_code\":4"),
              std::string::npos);
}

// The controls a long-running program is tried with: the next friends
// requests fail or answer an error, friends are added while it runs.
TEST_F(SocialTest, FriendsRequestsFailOnDemandAndFollowAddedFriends) {
    const sim::Secrets& s = Sim().Options().secrets;
    const std::string vkForm =
        RestForm({"format=JSON", "api_id=1979194", "method=getAppFriends", "v=2.0"}, "12345",
                 s.socialSecret0);
    const std::string mmForm =
        RestForm({"format=JSON", "api_id=552078", "method=friends.getAppUsers",
                  "session_key=" + MoiMirAccount().sessionKey},
                 "67890", s.socialSecret1);
    httplib::Client control(Sim().BaseUrl(Service::Probe));
    const auto form = "application/x-www-form-urlencoded";
    // The count of 2 is shared by both networks: the VK call takes the first failure, the MoiMir
    // call the second, and the third call is answered normally again.
    ASSERT_EQ(control.Post("/__sim/fail-next", "request=friends&failure=ErrorAnswer&count=2", form)
                  ->status,
              200);
    const std::string error = R"({"error":{"error_code":1,"error_msg":"Unknown error occurred"}})";
    EXPECT_EQ(Rest(Service::VkApi, "/api.php", vkForm), error);
    EXPECT_EQ(Rest(Service::MoiMirApi, "/platform/api", mmForm), error);
    EXPECT_EQ(Rest(Service::VkApi, "/api.php", vkForm), R"({"response":[11,22,33]})");

    // With no failure or count given, one request gets a plain status 500 instead of an error
    // answer in JSON.
    ASSERT_EQ(control.Post("/__sim/fail-next", "request=friends", form)->status, 200);
    httplib::Client api(Sim().BaseUrl(Service::VkApi));
    EXPECT_EQ(api.Post("/api.php", vkForm, form)->status, 500);
    // An unknown request name is refused with 400.
    EXPECT_EQ(control.Post("/__sim/fail-next", "request=cities", form)->status, 400);

    ASSERT_EQ(control.Post("/__sim/add-friend", "viewer=12345&id=44", form)->status, 200);
    // No account has viewer id 1, so there is no list to add to.
    EXPECT_EQ(control.Post("/__sim/add-friend", "viewer=1&id=44", form)->status, 400);
    // The new friend is appended at the end, and only to the list of viewer 12345; the other
    // network's answer below stays as it was.
    EXPECT_EQ(Rest(Service::VkApi, "/api.php", vkForm), R"({"response":[11,22,33,44]})");
    EXPECT_EQ(Rest(Service::MoiMirApi, "/platform/api", mmForm), R"(["11","22"])");
}

TEST_F(SocialTest, MoiMirSessionKeysExpireAfterTheirLifetimeOnTheWorldsClock) {
    // The world reads this variable through the lambda, so storing a value moves its clock at once
    // and no test time is spent sleeping. It is atomic because the simulator answers while the
    // test thread waits in a client call.
    std::atomic<std::int64_t> worldMs{0};
    TheWorld().SetTimeSource([&worldMs] { return worldMs.load(); });
    httplib::Client control(Sim().BaseUrl(Service::Probe));
    ASSERT_EQ(
        control.Post("/__sim/session-lifetime", "seconds=60", "application/x-www-form-urlencoded")
            ->status,
        200);
    // Signs in anew and cuts the key out of the application page. 12 is the length of
    // "session_key=", so "session_key=abc&" gives "abc".
    const auto issueKey = [&] {
        const std::string page =
            Page(Service::MoiMirSite, "/apps/552078", MoiMirSignIn(kVkPassword));
        const std::size_t at = page.find("session_key=") + 12;
        return page.substr(at, page.find('&', at) - at);
    };
    // The form is signed over the key it carries, so an old key is refused for its age and not for
    // a bad signature.
    const auto friendsWith = [&](const std::string& key) {
        return Rest(Service::MoiMirApi, "/platform/api",
                    RestForm({"format=JSON", "api_id=552078", "method=friends.getAppUsers",
                              "session_key=" + key},
                             "67890", Sim().Options().secrets.socialSecret1));
    };
    const std::string first = issueKey();
    // With a lifetime set, the page hands out a key of its own instead of the account's fixed one.
    EXPECT_NE(first, MoiMirAccount().sessionKey);
    EXPECT_EQ(friendsWith(first), R"(["11","22"])");

    // The first key was issued at 0 with a lifetime of 60 seconds, so it has already expired at
    // exactly 60000 ms.
    worldMs = 60000;
    const std::string expired = R"({"error":{"error_code":102,"error_msg":"Session key expired"}})";
    EXPECT_EQ(friendsWith(first), expired);
    const std::string second = issueKey();
    EXPECT_NE(second, first);
    EXPECT_EQ(friendsWith(second), R"(["11","22"])");
    // The second key was issued at 60000, which makes 119999 its last valid millisecond and 120000
    // the first expired one.
    worldMs = 119999;
    EXPECT_EQ(friendsWith(second), R"(["11","22"])");
    worldMs = 120000;
    EXPECT_EQ(friendsWith(second), expired);
}

}  // namespace
}  // namespace kamora::testing
