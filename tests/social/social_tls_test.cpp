// The social networks over https, as a player's bot reaches them: kamora-sim
// serves them under a certificate authority made for the test, which only a
// configuration naming it (CaFile) trusts.

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QUrl>
#include <string>

#include "net/http_client.h"
#include "sim/test_ca.h"
#include "social_fixture.h"

namespace kamora {
namespace {

using sim::Service;

class SocialTlsTest : public testing::SocialTest {
  protected:
    void SetUp() override {
        std::string error;
        authority_ = sim::MakeTestAuthority(authorityDir_.path().toStdString(), error);
        if (!authority_) {
            GTEST_SKIP() << "no test authority: " << error;
        }
        SocialTest::SetUp();
        state_.GameConfig = config_.GameConfig();
    }

    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions options;
        options.tls = authority_;
        return options;
    }

    QTemporaryDir authorityDir_;
    std::optional<sim::TlsFiles> authority_;
};

TEST_F(SocialTlsTest, BothNetworksSignInOverHttps) {
    for (const Service service : {Service::VkLogin, Service::MoiMirAuth, Service::VkApi}) {
        EXPECT_EQ(Sim().BaseUrl(service).rfind("https://", 0), 0u) << sim::ServiceName(service);
    }
    for (int portal : {0, 1}) {
        const sim::Account& account = Sim().DemoAccount(portal);
        state_.Portal = portal;
        const QString page = social_->SignInAndFetchAppPage(
            QString::fromStdString(account.login), QString::fromStdString(account.password));
        QString message;
        EXPECT_TRUE(social_->ParseLaunchParams(page, &message)) << portal << message.toStdString();
    }
    EXPECT_FALSE(Sim().Requests(Service::VkLogin).empty());
    EXPECT_FALSE(Sim().Requests(Service::MoiMirAuth).empty());
}

// The authority is trusted through the configuration only: a client without
// it refuses the certificate before any request reaches the service.
TEST_F(SocialTlsTest, OnlyAClientConfiguredWithTheAuthorityTrustsIt) {
    const QUrl page(QString::fromStdString(Sim().BaseUrl(Service::VkSite) + "/"));
    HttpClient trusting(HttpClient::Kind::Social, config_, clock_, nullptr);
    EXPECT_TRUE(trusting.Get(page).status > 0);
    Sim().ClearRequests();

    ServiceConfig plain = config_;
    plain.CaFile.clear();
    HttpClient untrusting(HttpClient::Kind::Social, plain, clock_, nullptr);
    const HttpResult refused = untrusting.Get(page);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(Sim().Requests(Service::VkSite).empty());
}

}  // namespace
}  // namespace kamora
