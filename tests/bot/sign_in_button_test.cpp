// The sign-in button against kamora-sim: the form is trimmed, refused when
// empty, the bot starts on success, and the saved credentials are stored
// protected or erased after every attempt, whatever its outcome.
#include <gtest/gtest.h>

#include "bot_fixture.h"

namespace kamora::testing {
namespace {

class SignInTest : public BotTest {
  protected:
    void SetUp() override {
        BotTest::SetUp();
        MakeBot(March11(12));
        TheWorld().SetCities(Player(), {});
    }
    // The fallback keeps a key that was never written apart from one stored with an empty value, a
    // difference the tests below depend on.
    QString User(const char* key) const {
        return bot_->TheSettings().ReadString("user", key, "<missing>");
    }
    // Adds up the requests to the site and sign-in services of both networks. VkApi and the
    // publisher are left out, so zero means only that no sign-in was attempted there.
    std::size_t SocialRequests() {
        std::size_t n = 0;
        for (auto service : {sim::Service::VkSite, sim::Service::VkLogin, sim::Service::MoiMirSite,
                             sim::Service::MoiMirAuth}) {
            n += Sim().Requests(service).size();
        }
        return n;
    }
};

TEST_F(SignInTest, TrimmedFormSignsInStartsTheBotAndKeepsTheProtectedPassword) {
    ui_.login = QString::fromStdString("  " + VkAccount().login + " \t");
    ui_.password = QString::fromStdString("\n" + VkAccount().password + " ");
    ui_.saveCredentials = true;

    bot_->sButton20Click();

    EXPECT_EQ(ui_.login, QString::fromStdString(VkAccount().login));
    EXPECT_EQ(ui_.password, QString::fromStdString(VkAccount().password));
    EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join('|').toStdString();
    EXPECT_TRUE(bot_->BotStarted());
    EXPECT_EQ(bot_->State().ViewerId, QString::fromStdString(VkAccount().viewerId));
    EXPECT_EQ(User("login"), QString::fromStdString(VkAccount().login));
    const QString stored = User("pass");
    EXPECT_TRUE(PasswordVault::LooksProtected(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QString::fromStdString(VkAccount().password)));
    EXPECT_EQ(bot_->SavedPassword(), QString::fromStdString(VkAccount().password));
    EXPECT_FALSE(bot_->SignInRunning());
    // The player learns where the key of that password is kept, where the
    // vault has a choice of stores (Windows keeps it for the user alone).
    if (vault_->KeyHolder()) {
        EXPECT_EQ(LogCount(QStringLiteral("Ключ сохранённого пароля хранится в файле %1.")
                               .arg(vault_->KeyFilePath())),
                  1)
            << LogMessages().join('|').toStdString();
    } else {
        EXPECT_TRUE(LogMessages().filter(QStringLiteral("Ключ сохранённого пароля")).isEmpty());
    }

    // Once running, the button does nothing.
    const auto before = SocialRequests();
    bot_->sButton20Click();
    EXPECT_EQ(SocialRequests(), before);
}

// Where the user gives up waiting: the network's site or the publisher's
// version check, each failing for as long as the test lets it.
struct CancelCase {
    // Becomes part of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    sim::Service service;
    const char* path;
};

class CancelSignIn : public SignInTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelSignIn, EndsTheRetriesAtTheNextPauseWithOneLineAndTheBotSignedOut) {
    const CancelCase& c = GetParam();
    ui_.login = QString::fromStdString(VkAccount().login);
    ui_.password = QString::fromStdString(VkAccount().password);
    // Nothing runs yet: nothing to cancel, and the next sign-in is not affected.
    bot_->CancelSignIn();
    // The count of -1 keeps the fault in place until ClearFaults, so the retries cannot end by
    // succeeding.
    Sim().InjectFault({c.service, c.path, sim::FaultKind::ErrorStatus, -1});
    int failures = 0;
    std::size_t requestsAtCancel = 0;
    // sButton20Click returns only when the sign-in has ended, so the cancel has to come from a
    // slot that runs during it. Only lines with this ending raise the counter, and the third one
    // cancels.
    QObject::connect(&bot_->Log(), &ActivityLog::LineAdded, bot_.get(), [&](const QString& line) {
        if (line.endsWith(QStringLiteral("Сервер не доступен!")) && ++failures == 3) {
            requestsAtCancel = Sim().Requests(c.service).size();
            bot_->CancelSignIn();
        }
    });

    bot_->sButton20Click();

    EXPECT_EQ(failures, 3) << "the retries went on after the cancel";
    // Equal counts mean that no further request followed the third failure.
    EXPECT_EQ(Sim().Requests(c.service).size(), requestsAtCancel);
    EXPECT_EQ(LogCount(QStringLiteral("Вход отменён пользователем.")), 1);
    EXPECT_FALSE(bot_->BotStarted());
    EXPECT_FALSE(bot_->SignInRunning());
    EXPECT_EQ(ui_.closeRequests, 0) << "a cancel is no failed start";
    EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join('|').toStdString();

    Sim().ClearFaults();
    // The cancel must not stick: with the fault gone the same button signs in, and the number of
    // cancel lines in the log stays at one.
    bot_->sButton20Click();
    EXPECT_TRUE(bot_->BotStarted());
    EXPECT_EQ(LogCount(QStringLiteral("Вход отменён пользователем.")), 1);
}

// The first case fails at the network's own site. The second lets the network sign-in through and
// fails in the version check made while the bot starts, so the cancel has to work in both stages.
INSTANTIATE_TEST_SUITE_P(Stages, CancelSignIn,
                         ::testing::Values(CancelCase{"NetworkSite", sim::Service::VkSite, "/"},
                                           CancelCase{"VersionCheck", sim::Service::Publisher,
                                                      "/kamora/curver.php"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInTest, AnEmptyFieldIsRefusedBeforeAnythingIsSentOrWritten) {
    // The cases leave the login, the password and both empty; a field of nothing but whitespace
    // counts as empty.
    const struct {
        const char* login;
        const char* password;
    } cases[] = {{"   ", "secret"}, {"user", ""}, {"\t", "\r\n"}};
    for (const auto& c : cases) {
        // Without this the messages of earlier rounds would pile up and the comparison with a
        // single line would fail from the second round on.
        ui_.messages.clear();
        ui_.login = c.login;
        ui_.password = c.password;
        ui_.saveCredentials = true;
        bot_->sButton20Click();
        EXPECT_EQ(ui_.messages, QStringList{"Сначало введите логин и пароль."}) << c.login;
        // The trimmed text goes back into the form even when it is refused: three spaces become an
        // empty field, while "user" stays.
        EXPECT_EQ(ui_.login, QString(c.login).trimmed());
    }
    EXPECT_EQ(SocialRequests(), 0u);
    // Saving was ticked in every round, so the absent file shows that the refusal comes before the
    // step that stores credentials.
    EXPECT_FALSE(QFile::exists(SettingsPath()));
}

TEST_F(SignInTest, AMoiMirLoginWithoutItsDomainIsRefusedBeforeAnythingIsSent) {
    // Changing the page stores the portal at once, so a settings file may already exist here. That
    // is why the test looks for the login key at the end and not for the file.
    bot_->sPageControl4Change(1);
    ui_.login = "demo";
    ui_.password = "demo-password";
    ui_.saveCredentials = true;

    bot_->sButton20Click();

    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_TRUE(ui_.messages[0].contains(u'@'));
    EXPECT_EQ(SocialRequests(), 0u);
    EXPECT_EQ(User("login"), "<missing>");
}

struct FailedSignInCase {
    const char* name;
    // True expects the new credentials to replace the old ones, false expects both to be erased.
    bool save;
};

class FailedSignIn : public SignInTest, public ::testing::WithParamInterface<FailedSignInCase> {};

TEST_P(FailedSignIn, StillStoresOrErasesTheCredentials) {
    // Old values are put in place first, so that a replaced or erased entry can be told from one
    // that was never touched.
    bot_->TheSettings().WriteString("user", "login", "old-login");
    bot_->TheSettings().WriteString("user", "pass", "old-password");
    ui_.login = QString::fromStdString(VkAccount().login);
    ui_.password = "wrong-password";
    ui_.saveCredentials = GetParam().save;

    bot_->sButton20Click();

    EXPECT_EQ(ui_.messages,
              QStringList{"Не найден viewer_id или auth_key!\n Возможно Вы ввели не верный логин "
                          "или пароль!"});
    EXPECT_FALSE(bot_->BotStarted());
    if (GetParam().save) {
        EXPECT_EQ(User("login"), QString::fromStdString(VkAccount().login));
        EXPECT_TRUE(PasswordVault::LooksProtected(User("pass")));
        // The password is kept although the network refused it: storing depends on the check box,
        // not on the outcome.
        EXPECT_EQ(bot_->SavedPassword(), QStringLiteral("wrong-password"));
    } else {
        // An empty result and not "<missing>" means that the keys remain, with empty values.
        EXPECT_EQ(User("login"), QString());
        EXPECT_EQ(User("pass"), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(SaveChoice, FailedSignIn,
                         ::testing::Values(FailedSignInCase{"Kept", true},
                                           FailedSignInCase{"Erased", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInTest, ASecondPressDuringTheSignInIsIgnored) {
    ui_.login = QString::fromStdString(VkAccount().login);
    ui_.password = QString::fromStdString(VkAccount().password);
    int presses = 0;
    std::size_t requestsAtPress = 0;
    // Pressing the button from here re-enters sButton20Click while the outer call is still on the
    // stack. A nested sign-in that went ahead would send new requests and could reach this hook
    // again, so presses has to stay at 1.
    ui_.onTitleButton = [&] {  // inside StartBot, while the sign-in runs
        ++presses;
        requestsAtPress = SocialRequests();
        EXPECT_TRUE(bot_->SignInRunning());
        bot_->sButton20Click();
        EXPECT_EQ(SocialRequests(), requestsAtPress);
    };

    bot_->sButton20Click();

    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(bot_->BotStarted());
    EXPECT_EQ(Sim().Requests(sim::Service::VkLogin).size(), 1u);
}

}  // namespace
}  // namespace kamora::testing
