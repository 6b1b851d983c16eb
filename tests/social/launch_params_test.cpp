// Finding the launch parameters in the application page text.

#include <gtest/gtest.h>
#include <QString>
#include <optional>

#include "social/sign_in.h"

namespace kamora {
namespace {

// The table test feeds page texts to FindLaunchParams and compares the viewer id, auth key and
// session key it finds, or expects nothing when a required one is missing. The portal number picks
// the reading: 0 looks for JSON-like members named viewer_id and auth_key, while 1 and 2 look for
// name=value pairs named vid and authentication_key, with an optional session_key. The last test
// checks that the message for missing parameters names the pair belonging to the portal.
struct PageCase {
    const char* label;
    int portal;
    QString page;
    std::optional<LaunchParams> expected;
};

LaunchParams Params(const char* viewerId, const char* authKey, const char* sessionKey = "") {
    return {QString::fromUtf8(viewerId), QString::fromUtf8(authKey), QString::fromUtf8(sessionKey)};
}

TEST(LaunchParams, PagesOfBothNetworks) {
    // For portal 0 a member ends at a comma or a blank, and quotes are dropped but braces are not:
    // "auth_key":"k9"}; gives k9};. A blank after the colon therefore parts the name from its
    // value. For the other portals the pieces lie between '&' or blanks and are split at the first
    // '=', so authentication_key=a=b== gives a=b==. An empty auth key counts as missing, a missing
    // session key does not.
    const PageCase cases[] = {
        {"vk members", 0,
         R"(<script>var params = {"api_id":1979194,"viewer_id":12345,"auth_key":"0a1b2c","sid":"x"};</script>)",
         Params("12345", "0a1b2c")},
        {"vk space after the colon splits the member", 0,
         R"(var params = {"api_id":1, "viewer_id": 12345, "auth_key":"0a1b2c", "x":1};)",
         std::nullopt},
        {"vk last member keeps the closing brace", 0,
         R"(var params = {"api_id":1,"viewer_id":777,"auth_key":"k9"};)", Params("777", "k9};")},
        {"vk last member before a space", 0,
         "var params = {\"api_id\":1,\"viewer_id\":777,\"auth_key\":\"k9\"}\n</script>",
         Params("777", "k9}")},
        {"vk names ignore case", 0, R"(x = {"a":1,"VIEWER_ID":5,"Auth_Key":"k"})",
         Params("5", "k}")},
        {"vk session key is never read", 0,
         R"({"a":1,"viewer_id":5,"auth_key":"k","session_key":"s"})", Params("5", "k")},
        {"vk moi mir names do not count", 0, "vid=5&authentication_key=k", std::nullopt},
        {"moi mir query", 1, "vid=111&authentication_key=ak&session_key=sk&app_id=552078",
         Params("111", "ak", "sk")},
        {"moi mir in page text", 1,
         "<param name=flashvars value=x=1&vid=111&authentication_key=ak&session_key=sk >",
         Params("111", "ak", "sk")},
        {"moi mir upper-case VID", 1, "VID=9&Authentication_Key=ak", Params("9", "ak")},
        {"moi mir first occurrence wins", 1,
         "vid=1&authentication_key=a1&vid=2&authentication_key=a2&session_key=s1&session_key=s2",
         Params("1", "a1", "s1")},
        {"moi mir without session key", 1, "vid=1&authentication_key=a", Params("1", "a")},
        {"moi mir value keeps later equals signs", 1,
         "vid=1&authentication_key=a=b==", Params("1", "a=b==")},
        {"moi mir token without '=' is no match", 1, "vid&vid=4&authentication_key=a",
         Params("4", "a")},
        {"moi mir quoted token", 1, R"("vid=1"&authentication_key=a)", Params("1", "a")},
        {"moi mir empty auth key", 1, "vid=1&authentication_key=&session_key=s", std::nullopt},
        {"moi mir vk names do not count", 1,
         R"({"viewer_id":5,"auth_key":"k"} viewer_id=5&auth_key=k)", std::nullopt},
        {"moi mir second network number reads the same way", 2, "vid=1&authentication_key=a",
         Params("1", "a")},
        {"vk empty page", 0, "", std::nullopt},
        {"moi mir empty page", 1, "", std::nullopt},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<LaunchParams> found = FindLaunchParams(c.page, c.portal);
        // Stopping here when only one side has a value makes it valid to read c.expected in the
        // block below.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(found->ViewerId, c.expected->ViewerId);
            EXPECT_EQ(found->AuthKey, c.expected->AuthKey);
            EXPECT_EQ(found->SessionKey, c.expected->SessionKey);
        }
    }
}

TEST(LaunchParams, MissingMessageNamesTheNetworksParameters) {
    // The whole text is compared, including the line break and the blank that starts the second
    // line.
    EXPECT_EQ(LaunchParamsMissingMessage(0),
              QStringLiteral("Не найден viewer_id или auth_key!\n"
                             " Возможно Вы ввели не верный логин или пароль!"));
    EXPECT_EQ(LaunchParamsMissingMessage(1),
              QStringLiteral("Не найден vid или authentication_key!\n"
                             " Возможно Вы ввели не верный логин или пароль!"));
}

}  // namespace
}  // namespace kamora
