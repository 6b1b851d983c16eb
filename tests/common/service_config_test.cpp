#include "common/service_config.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "support/scoped_current_dir.h"

namespace kamora {
namespace {

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, so the
// calling test runs on. The file closes on return, which puts the bytes on disk before they are
// loaded.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ServiceConfig, DefaultsAndGameConfig) {
    const ServiceConfig c = ServiceConfig::Defaults();
    EXPECT_EQ(c.Domen0, "http://95.163.84.21");
    EXPECT_EQ(c.SocialSecret[1], "3f6b1c9e0a4d7e2b8c5f1a6d9e3b7c40");
    EXPECT_TRUE(c.SourceFile.isEmpty());
    EXPECT_EQ(c.GameConfig().Lines(),
              QStringList({"Domen0=http://95.163.84.21", "Domen1=http://95.163.84.22",
                           "GameWeb0=https://vk.com/app1979194",
                           "GameWeb1=https://my.mail.ru/apps/552078", "GameName=Kamora"}));
}

TEST(ServiceConfig, HostBaseAndHostName) {
    // A bare host gets https, while a scheme already given is kept. The trailing slash goes, so
    // that a path beginning with '/' can be appended.
    EXPECT_EQ(ServiceConfig::HostBase("vk.com"), "https://vk.com");
    EXPECT_EQ(ServiceConfig::HostBase("http://127.0.0.1:8001"), "http://127.0.0.1:8001");
    EXPECT_EQ(ServiceConfig::HostBase("http://127.0.0.1:8001/"), "http://127.0.0.1:8001");
    EXPECT_EQ(ServiceConfig::HostName("vk.com"), "vk.com");
    // Only the scheme and a trailing slash are cut off; the port stays part of the name.
    EXPECT_EQ(ServiceConfig::HostName("http://127.0.0.1:8001"), "127.0.0.1:8001");
    EXPECT_EQ(ServiceConfig::HostName("https://my.mail.ru/"), "my.mail.ru");
}

TEST(ServiceConfig, FileOverridesTheKeysItHolds) {
    test::ScopedCurrentDir dir;
    WriteFile("sim.ini",
              "\xEF\xBB\xBF; local world\n"
              "[Services]\r\n"
              "Domen0 = http://127.0.0.1:8001/\n"
              "VkHost=http://127.0.0.1:8002\n"
              "MoiMirHost=127.0.0.1:8003\n"
              "Brand=Бот Мастер\n"
              "BotApiUrl=http://127.0.0.1:8009/\n"
              "\n"
              "# secrets\n"
              "[Secrets]\n"
              "GameSecretB=AAAAA1\n");
    const ServiceConfig c = ServiceConfig::LoadFile("sim.ini");
    EXPECT_EQ(c.SourceFile, "sim.ini");
    EXPECT_EQ(c.Domen0, "http://127.0.0.1:8001");
    EXPECT_EQ(c.Domen1, "http://95.163.84.22");
    EXPECT_EQ(c.Brand, "Бот Мастер");
    EXPECT_EQ(c.BotApiUrl, "http://127.0.0.1:8009");
    EXPECT_EQ(ServiceConfig::Defaults().BotApiUrl, "https://api.telegram.org");
    EXPECT_EQ(c.GameSecretB, "AAAAA1");
    EXPECT_EQ(c.GameSecretA, "x7Kp2");
    const NameValueList game = c.GameConfig();
    EXPECT_EQ(game.Value("GameWeb0"), "http://127.0.0.1:8002/app1979194");
    EXPECT_EQ(game.Value("GameWeb1"), "https://127.0.0.1:8003/apps/552078");
}

struct BadConfig {
    const char* name;
    QByteArray text;
    QStringList mentions;  // what the message must name besides the file
};

void PrintTo(const BadConfig& c, std::ostream* os) {
    *os << c.name;
}

class ServiceConfigErrors : public ::testing::TestWithParam<BadConfig> {};

TEST_P(ServiceConfigErrors, NameTheFileTheKeyAndTheExpectedForm) {
    test::ScopedCurrentDir dir;
    WriteFile("bad.ini", GetParam().text);
    // The exception is caught by hand because its message is examined. One of another type would
    // escape the handler and fail the test.
    try {
        ServiceConfig::LoadFile("bad.ini");
        FAIL() << "accepted";
    } catch (const ConfigError& e) {
        const QString message = QString::fromStdString(e.what());
        EXPECT_TRUE(message.contains("bad.ini")) << e.what();
        for (const QString& m : GetParam().mentions) {
            EXPECT_TRUE(message.contains(m)) << e.what() << " lacks " << m.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceConfigErrors,
    ::testing::Values(
        BadConfig{"social_secret1_not_hex",
                  "[Secrets]\nSocialSecret1=3F6B1C9E0A4D7E2B8C5F1A6D9E3B7C40\n",
                  {"SocialSecret1", "32 lowercase hexadecimal digits"}},
        BadConfig{"social_secret0_short",
                  "[Secrets]\nSocialSecret0=abc\n",
                  {"SocialSecret0", "10 Latin letters"}},
        BadConfig{"game_secret_a_long",
                  "[Secrets]\nGameSecretA=abcdef\n",
                  {"GameSecretA", "5 Latin letters or digits"}},
        BadConfig{"game_secret_b_symbol",
                  "[Secrets]\nGameSecretB=abc-de\n",
                  {"GameSecretB", "6 Latin letters or digits"}},
        BadConfig{
            "domen_without_scheme", "[Services]\nDomen0=95.163.84.21\n", {"Domen0", "http://"}},
        BadConfig{"url_with_other_scheme",
                  "[Services]\nProbeUrl=ftp://ya.ru/\n",
                  {"ProbeUrl", "http://"}},
        BadConfig{"url_without_host", "[Services]\nVkApiUrl=https://\n", {"VkApiUrl"}},
        BadConfig{"service_base_without_slash",
                  "[Services]\nServiceBaseUrl=https://botmaster.example\n",
                  {"ServiceBaseUrl", "ending in '/'"}},
        BadConfig{"host_with_path", "[Services]\nVkHost=vk.com/app\n", {"VkHost", "host"}},
        BadConfig{"empty_brand", "[Services]\nBrand=\n", {"Brand"}},
        // The token rides in the Bot API's path: never in the clear on the way.
        BadConfig{"bot_api_plain_http",
                  "[Services]\nBotApiUrl=http://api.telegram.org\n",
                  {"BotApiUrl", "https://"}},
        BadConfig{"bot_api_http_lookalike_host",
                  "[Services]\nBotApiUrl=http://127.0.0.1.evil.example\n",
                  {"BotApiUrl"}},
        BadConfig{"bot_api_with_path",
                  "[Services]\nBotApiUrl=https://api.telegram.org/bot\n",
                  {"BotApiUrl"}},
        BadConfig{"unknown_key", "[Services]\nDomen2=http://x\n", {"Domen2", "line 2"}},
        BadConfig{"key_in_wrong_section", "[Secrets]\nBrand=x\n", {"Brand", "Secrets"}},
        BadConfig{"unknown_section", "[Extras]\n", {"Extras", "line 1"}},
        BadConfig{"key_before_section", "Brand=x\n", {"Brand"}},
        BadConfig{"line_of_no_form", "[Services]\njust words\n", {"line 2"}},
        BadConfig{"not_utf8", "[Services]\nBrand=\xC1\xEE\xF2\n", {"UTF-8"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The authorities' file is found beside the configuration that names it, and
// one that holds no certificate stops the start, as any bad value does.
TEST(ServiceConfig, CaFileIsResolvedAndChecked) {
    test::ScopedCurrentDir dir;
    QDir().mkdir("world");
    WriteFile("world/ca.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    WriteFile("world/kamora.ini", "[Services]\nCaFile=ca.pem\n");
    EXPECT_EQ(ServiceConfig::LoadFile("world/kamora.ini").CaFile,
              QDir::current().absoluteFilePath("world/ca.pem"));
    EXPECT_TRUE(ServiceConfig::Defaults().CaFile.isEmpty());

    const struct {
        const char* content;  // of world/other.pem; nullptr: no such file
        const char* says;
    } bad[] = {{nullptr, "cannot be read"}, {"not a certificate\n", "expected PEM certificates"}};
    for (const auto& c : bad) {
        QFile::remove("world/other.pem");
        if (c.content != nullptr) {
            WriteFile("world/other.pem", c.content);
        }
        WriteFile("world/kamora.ini", "[Services]\nCaFile=other.pem\n");
        try {
            ServiceConfig::LoadFile("world/kamora.ini");
            ADD_FAILURE() << c.says;
        } catch (const ConfigError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains("CaFile")) << error.what();
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(c.says)) << error.what();
        }
    }
}

// A file asked for by name must exist; the defaults do not stand in for it.
TEST(ServiceConfig, UnreadableFileIsRefused) {
    test::ScopedCurrentDir dir;
    EXPECT_THROW(ServiceConfig::LoadFile("missing.ini"), ConfigError);
}

// The environment of a run that may reach the outside world, for as long as
// it lives (every test runs with kLoopbackOnlyVariable set).
class AnyAddressAllowed {
  public:
    AnyAddressAllowed() : before_(qgetenv(kLoopbackOnlyVariable)) {
        qunsetenv(kLoopbackOnlyVariable);
    }
    ~AnyAddressAllowed() { qputenv(kLoopbackOnlyVariable, before_); }
    AnyAddressAllowed(const AnyAddressAllowed&) = delete;
    AnyAddressAllowed& operator=(const AnyAddressAllowed&) = delete;

  private:
    QByteArray before_;
};

TEST(ServiceConfig, FromArgumentsPicksTheFile) {
    test::ScopedCurrentDir dir;
    const AnyAddressAllowed outsideAllowed;
    WriteFile("a.ini", "[Services]\nBrand=FromA\n");
    EXPECT_EQ(ServiceConfig::FromArguments({"kamora-bot"}).Brand, "BotMaster");
    EXPECT_EQ(ServiceConfig::FromArguments({"kamora-bot", "--config", "a.ini"}).Brand, "FromA");
    EXPECT_EQ(ServiceConfig::FromArguments({"kamora-bot", "--config=a.ini"}).Brand, "FromA");
    WriteFile("kamora.ini", "[Services]\nBrand=Local\n");
    EXPECT_EQ(ServiceConfig::FromArguments({"kamora-bot"}).Brand, "Local");
    EXPECT_EQ(ServiceConfig::FromArguments({"kamora-bot"}).SourceFile, "kamora.ini");
    EXPECT_EQ(ServiceConfig::FromArguments({"kamora-bot", "--config", "a.ini"}).Brand, "FromA");
    EXPECT_THROW(ServiceConfig::FromArguments({"kamora-bot", "--config"}), ConfigError);
    EXPECT_THROW(ServiceConfig::FromArguments({"kamora-bot", "--config", "none.ini"}), ConfigError);
}

TEST(ServiceConfig, LoopbackIsThisMachineOnly) {
    const struct {
        const char* url;
        bool loopback;
    } cases[] = {
        {"http://127.0.0.1:8001/x", true},    {"http://127.12.0.3/", true},
        {"http://localhost:80/", true},       {"http://LOCALHOST/", true},
        {"http://[::1]:8080/", true},         {"http://[::ffff:127.0.0.1]/", true},
        {"http://128.0.0.1/", false},         {"http://95.163.84.21", false},
        {"https://vk.com/", false},           {"http://localhost.example/", false},
        {"http://127.0.0.1.example/", false}, {"http://[::2]/", false},
        {"http://0.0.0.0/", false},           {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServiceConfig::IsLoopback(QUrl(QLatin1String(c.url))), c.loopback) << c.url;
    }
    // Names a test's own proxy resolves: only the reserved top-level domain.
    EXPECT_TRUE(ServiceConfig::StaysOnThisMachine(QUrl("http://sim.kamora.test:81/")));
    EXPECT_FALSE(ServiceConfig::StaysOnThisMachine(QUrl("http://kamora.test.example/")));
    EXPECT_FALSE(ServiceConfig::StaysOnThisMachine(QUrl("http://testvk.com/")));
}

// Every test runs as a harness does: a service outside this machine refuses
// the start, naming it; the sim's addresses (all on loopback) start.
TEST(ServiceConfig, ARunKeptToThisMachineRefusesServicesElsewhereAtStart) {
    ASSERT_TRUE(ServiceConfig::LoopbackOnly());
    test::ScopedCurrentDir dir;
    try {
        ServiceConfig::FromArguments({"kamora-bot"});
        ADD_FAILURE() << "the built-in addresses were accepted";
    } catch (const ConfigError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(kLoopbackOnlyVariable), std::string::npos) << what;
        EXPECT_NE(what.find("built in"), std::string::npos) << what;
        EXPECT_NE(what.find("Domen0 (http://95.163.84.21)"), std::string::npos) << what;
        EXPECT_NE(what.find("ProbeUrl (https://ya.ru/)"), std::string::npos) << what;
    }
    QByteArray local = "[Services]\n";
    for (const char* key : {"Domen0", "Domen1", "VkHost", "VkLoginHost", "MoiMirHost",
                            "MoiMirAuthHost", "VkApiUrl", "MoiMirApiUrl", "ProbeUrl"}) {
        local += QByteArray(key) + "=http://127.0.0.1:9\n";
    }
    local += "ServiceBaseUrl=http://localhost:9/\n";
    WriteFile("kamora.ini", local);
    EXPECT_EQ(ServiceConfig::FromArguments({"kamora-bot"}).Domen0, "http://127.0.0.1:9");
    // One service left outside is enough.
    WriteFile("kamora.ini", local + "MoiMirApiUrl=https://www.appsmail.ru/platform/api\n");
    try {
        ServiceConfig::FromArguments({"kamora-bot"});
        ADD_FAILURE() << "MoiMirApiUrl outside was accepted";
    } catch (const ConfigError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("MoiMirApiUrl"), std::string::npos) << what;
        EXPECT_EQ(what.find("Domen0"), std::string::npos) << what;
    }
}

}  // namespace
}  // namespace kamora
