// Sign-in, launch parameters and friends against kamora-sim over loopback.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/cp1251.h"
#include "common/service_config.h"
#include "common/state_record.h"
#include "net/local_http_server.h"
#include "net/loopback_tls.h"
#include "net/network.h"
#include "sim/sim_server.h"
#include "social/sign_in.h"
#include "social_fixture.h"
#include "store/activity_log.h"

namespace kamora {
namespace {

using sim::Service;
using Fields = std::vector<std::pair<QString, QString>>;

// The awkward password of both test accounts: every form-encoding pitfall
// and letters outside ASCII.
const char kPassword[] = "p&ss=w+rd Пароль%";
const char kVkLogin[] = "ivan@kamora.test";
// The part before the at sign is sent as Login and the rest as Domain, so this login needs one to
// be sent at all.
const char kMoiMirLogin[] = "ivan@mail.ru";

// One account for each network. The portal number also serves as the index into SocialSecret, and
// the repeated friend 22 shows that repeats survive the whole way into the state.
sim::SimOptions TestWorld() {
    sim::SimOptions options;
    sim::Account vk;
    vk.portal = 0;
    vk.login = kVkLogin;
    vk.password = kPassword;
    vk.viewerId = "12345";
    vk.friends = {"11", "22", "33", "22"};
    sim::Account moiMir;
    moiMir.portal = 1;
    moiMir.login = kMoiMirLogin;
    moiMir.password = kPassword;
    moiMir.viewerId = "1311234567890";
    moiMir.friends = {"44", "55"};
    options.accounts = {vk, moiMir};
    return options;
}

// The sim records names and values as windows-1251 bytes. They have to be decoded before they can
// be compared with QString texts, or the Cyrillic part of the password would not match.
QString Text(const std::string& cp1251Bytes) {
    return FromCp1251(QByteArray::fromStdString(cp1251Bytes));
}

Fields FieldsOf(const sim::RecordedRequest& request) {
    Fields fields;
    // Fields are copied in the order recorded, so comparing two lists checks the order as well as
    // the values.
    for (const auto& [name, value] : request.fields) {
        fields.emplace_back(Text(name), Text(value));
    }
    return fields;
}

class SocialSimTest : public testing::SocialTest {
  protected:
    sim::SimOptions MakeSimOptions() const override { return TestWorld(); }

    void SetUp() override {
        SocialTest::SetUp();
        state_.GameConfig = config_.GameConfig();
    }

    void TearDown() override {
        // The check comes before the base teardown because it still reads the accounts from the
        // sim and the cookies from the network.
        CheckNoSecretLogged();
        SocialTest::TearDown();
    }

    void CheckNoSecretLogged() {
        // Whatever happened, no secret of either account reached the log.
        for (const sim::Account& account : Sim().Accounts()) {
            for (const std::string& secret :
                 {account.password, account.authKey, account.sessionKey}) {
                // Every line contains the empty string, so an account without one of these values
                // would fail the check for no reason.
                if (secret.empty()) {
                    continue;
                }
                for (const QString& line : logLines_) {
                    EXPECT_FALSE(line.contains(QString::fromStdString(secret)))
                        << line.toStdString();
                }
            }
        }
        // This covers the cookies held when the test ends. Clearing the jar or logLines_ in a test
        // takes those cookies or lines out of the check.
        for (const QNetworkCookie& cookie : network_->IdCookieManager1().All()) {
            for (const QString& line : logLines_) {
                EXPECT_FALSE(line.contains(QString::fromLatin1(cookie.value())));
            }
        }
    }

    const sim::Account& Account(int portal) { return Sim().DemoAccount(portal); }

    // What the button handler does around the sign-in.
    bool SignIn(int portal, const QString& login, const QString& password,
                QString* message = nullptr) {
        // The sign-in takes no portal argument and reads it from the state, so it must be set
        // before the calls below.
        state_.Portal = portal;
        // Without this, cookies from an earlier sign-in could carry over, and a wrong password
        // might still reach the application page.
        network_->IdCookieManager1().Clear();
        const QString page = social_->SignInAndFetchAppPage(login, password);
        QString ignored;
        // The result says whether launch parameters were found in the page. That is how these
        // tests tell a good sign-in from a failed one.
        return social_->ParseLaunchParams(page, message ? message : &ignored);
    }

    std::vector<sim::RecordedRequest> SocialRequests() {
        std::vector<sim::RecordedRequest> out;
        for (const sim::RecordedRequest& r : Sim().Requests()) {
            // Probe requests belong to the internet check and not to the sign-in. Leaving them out
            // lets the tests compare exact request lists.
            if (r.service != Service::Probe) {
                out.push_back(r);
            }
        }
        return out;
    }
};

struct Step {
    Service service;
    const char* verb;
    // The path is compared without its query, so a test that cares about the query checks it
    // separately.
    const char* path;
};

void ExpectSteps(const std::vector<sim::RecordedRequest>& requests,
                 const std::vector<Step>& steps) {
    // A failed ASSERT leaves only this helper, not the calling test. It keeps the loop from
    // reading past the end of the shorter list.
    ASSERT_EQ(requests.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(requests[i].service, steps[i].service) << i;
        EXPECT_EQ(requests[i].verb, steps[i].verb) << i;
        EXPECT_EQ(requests[i].path, steps[i].path) << i;
    }
}

TEST_F(SocialSimTest, VkontakteFormsAlternateAndBothSignIn) {
    const QString login = QString::fromUtf8(kVkLogin);
    const QString password = QString::fromUtf8(kPassword);
    const Fields loginServiceFields = {{"act", "login"},
                                       {"q", "1"},
                                       {"al_frame", "1"},
                                       {"expire", ""},
                                       {"captcha_sid", ""},
                                       {"captcha_key", ""},
                                       {"from_host", ServiceConfig::HostName(config_.VkHost)},
                                       {"email", login},
                                       {"pass", password}};
    // The classic form carries the same login and password but has its own fields and order, so
    // the recorded fields tell which form was sent.
    const Fields classicFields = {{"expire", ""}, {"email", login}, {"pass", password}, {"vk", ""}};

    ASSERT_TRUE(SignIn(0, login, password));
    std::vector<sim::RecordedRequest> requests = SocialRequests();
    // The first VKontakte sign-in uses the login service: it opens the site, posts to the separate
    // login host and then fetches the application page. VkLoginVariant is true afterwards.
    ExpectSteps(requests, {{Service::VkSite, "GET", "/"},
                           {Service::VkLogin, "POST", "/"},
                           {Service::VkSite, "GET", "/app1979194"}});
    EXPECT_EQ(requests[1].query, "act=login");
    EXPECT_EQ(FieldsOf(requests[1]), loginServiceFields);
    EXPECT_EQ(state_.ViewerId, QStringLiteral("12345"));
    EXPECT_EQ(state_.AuthKey, QString::fromStdString(Account(0).authKey));
    EXPECT_TRUE(social_->VkLoginVariant());

    Sim().ClearRequests();
    // With the old id cleared, the check below proves that the second sign-in wrote it again.
    state_.ViewerId.clear();
    ASSERT_TRUE(SignIn(0, login, password));
    requests = SocialRequests();
    // The classic form is posted straight to the site without opening it first, so there are two
    // requests instead of three, and the variant goes back to false.
    ExpectSteps(requests,
                {{Service::VkSite, "POST", "/login.php"}, {Service::VkSite, "GET", "/app1979194"}});
    EXPECT_EQ(FieldsOf(requests[0]), classicFields);
    EXPECT_EQ(state_.ViewerId, QStringLiteral("12345"));
    EXPECT_FALSE(social_->VkLoginVariant());

    // A Moi Mir sign-in in between leaves the choice alone.
    ASSERT_TRUE(SignIn(0, login, password));
    ASSERT_TRUE(SignIn(1, QString::fromUtf8(kMoiMirLogin), password));
    // The third VKontakte sign-in turned the variant to true. It is still true after Moi Mir, so
    // the fourth one below must use the classic form.
    EXPECT_TRUE(social_->VkLoginVariant());
    Sim().ClearRequests();
    ASSERT_TRUE(SignIn(0, login, password));
    ExpectSteps(SocialRequests(),
                {{Service::VkSite, "POST", "/login.php"}, {Service::VkSite, "GET", "/app1979194"}});
}

TEST_F(SocialSimTest, MoiMirFormSignsInAndGivesTheSessionKey) {
    ASSERT_TRUE(SignIn(1, QString::fromUtf8(kMoiMirLogin), QString::fromUtf8(kPassword)));
    const std::vector<sim::RecordedRequest> requests = SocialRequests();
    ExpectSteps(requests, {{Service::MoiMirAuth, "POST", "/cgi-bin/auth"},
                           {Service::MoiMirSite, "GET", "/apps/552078"}});
    // The page field is the base address of the Moi Mir host with a slash added, and the login
    // arrives already split at its at sign.
    EXPECT_EQ(FieldsOf(requests[0]),
              (Fields{{"page", ServiceConfig::HostBase(config_.MoiMirHost) + "/"},
                      {"Login", "ivan"},
                      {"Domain", "mail.ru"},
                      {"Password", QString::fromUtf8(kPassword)}}));
    EXPECT_EQ(state_.ViewerId, QStringLiteral("1311234567890"));
    EXPECT_EQ(state_.AuthKey, QString::fromStdString(Account(1).authKey));
    EXPECT_EQ(state_.SessionKey, QString::fromStdString(Account(1).sessionKey));
    // The variant starts as false in a fresh fixture, and a Moi Mir sign-in does not change it.
    EXPECT_FALSE(social_->VkLoginVariant());
}

TEST_F(SocialSimTest, FailedFormPostsAreRetriedWithoutLoggingTheCredentials) {
    // These are the three services that get a post below: VkLogin because the first VKontakte
    // sign-in uses the login service, and MoiMirApi because the friends are loaded while Moi Mir
    // is the current portal. With two faults each, the third attempt gets through.
    for (const Service service : {Service::VkLogin, Service::MoiMirAuth, Service::MoiMirApi}) {
        sim::Fault fault;
        fault.service = service;
        fault.count = 2;
        Sim().InjectFault(fault);
    }
    ASSERT_TRUE(SignIn(0, QString::fromUtf8(kVkLogin), QString::fromUtf8(kPassword)));
    ASSERT_TRUE(SignIn(1, QString::fromUtf8(kMoiMirLogin), QString::fromUtf8(kPassword)));
    social_->LoadFriends();
    EXPECT_EQ(state_.FriendIds, (QStringList{"44", "55"}));
    // Two failures on each of the three posts; the teardown checks the lines
    // for the password, the keys and the cookies.
    EXPECT_EQ(logLines_.size(), 6);
    for (const QString& line : logLines_) {
        EXPECT_TRUE(line.endsWith(QStringLiteral("Сервер не доступен!"))) << line.toStdString();
    }
}

TEST_F(SocialSimTest, VkontakteSignInKeepsTheMoiMirSessionKey) {
    ASSERT_TRUE(SignIn(1, QString::fromUtf8(kMoiMirLogin), QString::fromUtf8(kPassword)));
    ASSERT_TRUE(SignIn(0, QString::fromUtf8(kVkLogin), QString::fromUtf8(kPassword)));
    EXPECT_EQ(state_.ViewerId, QStringLiteral("12345"));
    // A VKontakte page gives no session key, and the one from the earlier Moi Mir sign-in must not
    // be overwritten with an empty text.
    EXPECT_EQ(state_.SessionKey, QString::fromStdString(Account(1).sessionKey));
}

TEST_F(SocialSimTest, WrongPasswordFailsAndKeepsTheEarlierState) {
    // Only the final percent sign of the right password is missing, so the two are told apart only
    // if that character is encoded and compared correctly.
    const QString wrong = QStringLiteral("p&ss=w+rd Пароль");
    // Both VKontakte forms (classic, then the login service again) and Moi Mir.
    const struct {
        int portal;
        const char* login;
        int failures;
    } networks[] = {{0, kVkLogin, 2}, {1, kMoiMirLogin, 1}};
    for (const auto& n : networks) {
        SCOPED_TRACE(n.portal);
        ASSERT_TRUE(SignIn(n.portal, QString::fromUtf8(n.login), QString::fromUtf8(kPassword)));
        // Taken after a good sign-in, so the checks compare with real values. A failed attempt
        // must leave all three as they were, not clear them or fill in some.
        const StateRecord before = state_;
        for (int i = 0; i < n.failures; ++i) {
            QString message;
            EXPECT_FALSE(SignIn(n.portal, QString::fromUtf8(n.login), wrong, &message));
            EXPECT_EQ(message, LaunchParamsMissingMessage(n.portal));
            EXPECT_EQ(state_.ViewerId, before.ViewerId);
            EXPECT_EQ(state_.AuthKey, before.AuthKey);
            EXPECT_EQ(state_.SessionKey, before.SessionKey);
        }
    }
}

TEST_F(SocialSimTest, MissingParametersWithoutInternetSayNoInternet) {
    // Known values set by hand, to show that a page without parameters does not touch them.
    state_.ViewerId = QStringLiteral("1");
    state_.AuthKey = QStringLiteral("k");
    const struct {
        int portal;
        bool probeDown;
        QString message;
    } cases[] = {
        {0, false, LaunchParamsMissingMessage(0)},
        {1, false, LaunchParamsMissingMessage(1)},
        {0, true, QStringLiteral("Нет доступа к интернету!")},
        {1, true, QStringLiteral("Нет доступа к интернету!")},
    };
    for (const auto& c : cases) {
        // Faults outlast a round of the loop, so they are cleared first and each row gets the
        // probe state its flag asks for.
        Sim().ClearFaults();
        if (c.probeDown) {
            sim::Fault down;
            down.service = Service::Probe;
            down.count = -1;
            Sim().InjectFault(down);
        }
        state_.Portal = c.portal;
        QString message;
        // An empty page has no parameters for either portal, so the message depends on the probe
        // alone: if it answers, the parameters are reported as missing, otherwise the internet is.
        EXPECT_FALSE(social_->ParseLaunchParams(QString(), &message));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(state_.ViewerId, QStringLiteral("1"));
        EXPECT_EQ(state_.AuthKey, QStringLiteral("k"));
    }
}

TEST_F(SocialSimTest, MoiMirLoginWithoutAtSignSendsNothing) {
    state_.Portal = 1;
    EXPECT_TRUE(
        social_->SignInAndFetchAppPage(QStringLiteral("ivan"), QStringLiteral("pw")).isEmpty());
    // MoiMirForm gives no body for a login without an at sign. Neither the form post nor the
    // request for the application page may then be sent.
    EXPECT_TRUE(SocialRequests().empty());
}

TEST_F(SocialSimTest, FriendsComeBackFromBothNetworks) {
    const struct {
        int portal;
        const char* login;
        QStringList ids;
        // The request before sorting and signing. The recorded body is compared with what
        // SignSocialRequest makes of it.
        QString request;
    } cases[] = {
        {0,
         kVkLogin,
         {"11", "22", "33", "22"},
         "format=JSON&api_id=1979194&method=getAppFriends&v=2.0"},
        {1,
         kMoiMirLogin,
         {"44", "55"},
         "format=JSON&api_id=552078&method=friends.getAppUsers&session_key=" +
             QString::fromStdString(Account(1).sessionKey)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portal);
        ASSERT_TRUE(SignIn(c.portal, QString::fromUtf8(c.login), QString::fromUtf8(kPassword)));
        // The old entry must disappear, which shows that a successful load replaces the list and
        // does not add to it.
        state_.FriendIds = QStringList{"stale"};
        // Drops the requests of the sign-in, so the one left to count is the friends request.
        Sim().ClearRequests();
        social_->LoadFriends();
        EXPECT_EQ(state_.FriendIds, c.ids);
        const std::vector<sim::RecordedRequest> requests = SocialRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].service, c.portal == 0 ? Service::VkApi : Service::MoiMirApi);
        // Everything is sent in the body of the post, and the address carries no parameters.
        EXPECT_EQ(requests[0].query, "");
        EXPECT_EQ(QString::fromStdString(requests[0].body),
                  SignSocialRequest(c.request, state_.ViewerId, config_.SocialSecret[c.portal]));
        std::vector<std::string> names;
        for (const auto& field : requests[0].fields) {
            names.push_back(field.first);
        }
        // By name v would sort after sig, so the VKontakte row shows that sig is added at the end
        // and not sorted in with the rest.
        EXPECT_EQ(names, (std::vector<std::string>{"api_id", "format", "method",
                                                   c.portal == 0 ? "v" : "session_key", "sig"}));
    }
    EXPECT_TRUE(logLines_.isEmpty());
}

// An error answer is no list of friends, and no list of no friends either:
// the list stays as it was. Moi Mir refusing the session key is told apart
// (a new sign-in mends it) and left to the caller to report.
TEST_F(SocialSimTest, RefusedFriendsRequestKeepsTheListItHad) {
    const struct {
        int portal;
        const char* login;
        // True spoils the secret used for signing, false spoils the session key instead.
        bool badSecret;
        const char* error;
        FriendsLoad result;
    } cases[] = {
        {0, kVkLogin, true, "Incorrect signature", FriendsLoad::Failed},
        {1, kMoiMirLogin, true, "Incorrect signature", FriendsLoad::Failed},
        {1, kMoiMirLogin, false, nullptr, FriendsLoad::SessionRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error ? c.error : "session");
        ASSERT_TRUE(SignIn(c.portal, QString::fromUtf8(c.login), QString::fromUtf8(kPassword)));
        // The rows share config_, so the right secret is kept and put back after the load. The
        // last row needs it: with a bad signature as well, the answer would not be about the
        // session key alone.
        const QString secret = config_.SocialSecret[c.portal];
        if (c.badSecret) {
            config_.SocialSecret[c.portal] = QStringLiteral("not-the-secret");
        } else {
            // This is done after the sign-in, which would otherwise store the good key over it.
            state_.SessionKey = QStringLiteral("0123456789abcdef0123456789abcdef");
        }
        state_.FriendIds = QStringList{QStringLiteral("stale")};
        // Set to false so that the check after the load shows a refusal does not mark the friends
        // as loaded.
        state_.FriendsLoaded = false;
        logLines_.clear();
        EXPECT_EQ(social_->LoadFriends(), c.result);
        config_.SocialSecret[c.portal] = secret;
        EXPECT_EQ(state_.FriendIds, QStringList{QStringLiteral("stale")});
        EXPECT_FALSE(state_.FriendsLoaded);
        // A refused session key is reported only through the return value, so there must be no log
        // line at all.
        if (c.error == nullptr) {
            EXPECT_TRUE(logLines_.isEmpty());
            continue;
        }
        ASSERT_EQ(logLines_.size(), 1);
        EXPECT_TRUE(logLines_[0].endsWith(QStringLiteral("Не удалось получить список друзей: ") +
                                          QString::fromUtf8(c.error)))
            << logLines_[0].toStdString();
    }
}

// A cycle does not wait for the network as the start does.
TEST_F(SocialSimTest, ACycleGivesUpOnTheFriendsAfterItsAttempts) {
    ASSERT_TRUE(SignIn(0, QString::fromUtf8(kVkLogin), QString::fromUtf8(kPassword)));
    // The friends request needs no cookie, and a short one ("0") would match
    // the log's times in the check that no cookie is logged.
    network_->IdCookieManager1().Clear();
    state_.FriendIds = QStringList{QStringLiteral("stale")};
    // Three failures match the three attempts allowed below, so the first call uses up all of them
    // and the second one meets a working service.
    Sim().FailNext(sim::ListRequest::Friends, sim::ListFailure::NoAnswer, 3);
    Sim().ClearRequests();
    logLines_.clear();

    EXPECT_EQ(social_->LoadFriends(3), FriendsLoad::Failed);
    EXPECT_EQ(state_.FriendIds, QStringList{QStringLiteral("stale")});
    EXPECT_EQ(SocialRequests().size(), 3u);
    // Three attempts leave four lines. The last one, at index 3, says that the list could not be
    // loaded, and it has no error text because no answer came.
    ASSERT_EQ(logLines_.size(), 4);
    EXPECT_TRUE(logLines_[3].endsWith(QStringLiteral("Не удалось получить список друзей.")));

    // The same call now succeeds: it replaces the old list, keeps the repeated 22 and sets
    // FriendsLoaded, which shows that an earlier failure does not block a later load.
    EXPECT_EQ(social_->LoadFriends(3), FriendsLoad::Loaded);
    EXPECT_EQ(state_.FriendIds, (QStringList{"11", "22", "33", "22"}));
    EXPECT_TRUE(state_.FriendsLoaded);
}

TEST_F(SocialSimTest, FriendsErrorTextStaysOnItsLogLine) {
    // The escapes stay as written in the raw literal and turn into real line breaks only when the
    // JSON is parsed. The message has text shaped like a log line after its break, which would
    // pass for a separate entry if the break were kept.
    test::LocalHttpServer api(R"({"error":{"error_code":5,"error_msg":)"
                              R"("Bad key\r\n12:00:01: Собрали подогревы.\u2028\u0085end"}})");
    ASSERT_TRUE(api.Listen());
    // The address is changed after social_ was built and still takes effect, so the load reads it
    // from the configuration when it runs. No sign-in is needed, because this server gives its
    // fixed answer to whatever is sent.
    config_.VkApiUrl = api.BaseUrl() + QStringLiteral("/api.php");
    state_.Portal = 0;
    social_->LoadFriends();
    ASSERT_EQ(logLines_.size(), 1);
    EXPECT_TRUE(logLines_[0].endsWith(QStringLiteral(
        "Не удалось получить список друзей: Bad key  12:00:01: Собрали подогревы.  end")))
        << logLines_[0].toStdString();
    const QDir logDir(dir_.filePath(QStringLiteral("log")));
    const QStringList files = logDir.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(logDir.filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is checked as well as the lines in memory: a single line feed means that the entry
    // was written as one line with its own ending.
    EXPECT_EQ(file.readAll().count('\n'), 1);
}

}  // namespace
}  // namespace kamora
