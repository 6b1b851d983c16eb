// The signed friends request and the reading of the friends answer.

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/delimited_text.h"
#include "social/sign_in.h"
#include "social_fixture.h"

namespace kamora {
namespace {

// The tests check the request signing, the parsing of the friends answer and the log line for a
// skipped id as plain calls, then run them together through LoadFriends against the simulated
// network. Expected signatures come from this helper, which hashes a signed text written out by
// hand, so the way the text is put together is checked apart from the code that builds it.
// ParseFriendsAnswer either gives a list or fails with an error text, and reports ids it left out
// separately. LoadFriendsTest shows where those go: good ids into the state, and a log line for
// each different bad one.
QString Md5(const QString& text) {
    // toLatin1 is enough because the texts signed in these tests are plain ASCII. toHex writes
    // lower-case digits, and the comparison with the sig field is case-sensitive.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

TEST(SignSocialRequest, VkontakteBodyIsSortedWithSigLast) {
    const QString body =
        SignSocialRequest(QStringLiteral("format=JSON&api_id=1979194&method=getAppFriends&v=2.0"),
                          QStringLiteral("12345"), QStringLiteral("kQpLmZrTxW"));
    // The signed text is the viewer id, the sorted fields joined without '&', then the secret:
    // "12345" + "api_id=1979194" + ... + "v=2.0" + the secret. The body has the same fields with
    // '&' between them, and sig is not part of what is hashed.
    EXPECT_EQ(body, QStringLiteral("api_id=1979194&format=JSON&method=getAppFriends&v=2.0&sig=") +
                        Md5(QStringLiteral("12345api_id=1979194format=JSONmethod=getAppFriends"
                                           "v=2.0kQpLmZrTxW")));
}

TEST(SignSocialRequest, MoiMirBodyIsSortedWithSigLast) {
    const QString secret = QStringLiteral("3fd043fbacc5f325690802f2c5273cd6");
    const QString body = SignSocialRequest(
        QStringLiteral("format=JSON&api_id=552078&method=friends.getAppUsers&session_key=9f8e7d"),
        QStringLiteral("1311234567890"), secret);
    // The session key is signed like the other fields and takes its sorted place after method. The
    // secret goes only into the hash, never into the body.
    EXPECT_EQ(body,
              QStringLiteral("api_id=552078&format=JSON&method=friends.getAppUsers&session_key="
                             "9f8e7d&sig=") +
                  Md5(QStringLiteral("1311234567890api_id=552078format=JSONmethod=friends."
                                     "getAppUserssession_key=9f8e7d") +
                      secret));
}

TEST(SignSocialRequest, FieldOrderOfTheRequestDoesNotMatter) {
    const QString viewer = QStringLiteral("42");
    const QString secret = QStringLiteral("s");
    // The expected value comes from the function itself, so this test shows only that the order is
    // irrelevant. The exact bytes are fixed by the two tests above.
    const QString expected = SignSocialRequest(
        QStringLiteral("format=JSON&api_id=1979194&method=getAppFriends&v=2.0"), viewer, secret);
    for (const char* request : {"v=2.0&method=getAppFriends&api_id=1979194&format=JSON",
                                "api_id=1979194&format=JSON&method=getAppFriends&v=2.0",
                                "method=getAppFriends&v=2.0&format=JSON&api_id=1979194"}) {
        EXPECT_EQ(SignSocialRequest(QString::fromLatin1(request), viewer, secret), expected)
            << request;
    }
}

TEST(SignSocialRequest, SortIgnoresCase) {
    const QString body =
        SignSocialRequest(QStringLiteral("b=1&C=2&a=3"), QStringLiteral("v"), QStringLiteral("k"));
    // By character code 'C' (0x43) would come before 'a' (0x61) and give C, a, b. The expected
    // order a, b, C must hold in the body and in the hashed text alike.
    EXPECT_TRUE(body.startsWith(QStringLiteral("a=3&b=1&C=2&sig="))) << body.toStdString();
    EXPECT_TRUE(body.endsWith(Md5(QStringLiteral("va=3b=1C=2k"))));
}

// What the bracket-deleting reading of the answer gives; a well-formed list
// must come out of the JSON reading the same way.
QStringList BracketRule(QString answer) {
    // The order of removal matters. If single brackets went first, "]}" would no longer be found
    // and the last id would keep a brace: {"response":[11,22]} would end in "22}". The opening
    // text holds a '[' as well, so it also has to go before the single brackets.
    answer.remove(QStringLiteral("]}"));
    answer.remove(QStringLiteral("{\"response\":["));
    answer.remove(QLatin1Char(']'));
    answer.remove(QLatin1Char('['));
    return CutDelimited(answer, QLatin1Char(','));
}

struct ListCase {
    const char* answer;
    QStringList ids;
};

TEST(ParseFriendsAnswer, ListsGiveTheIdsInOrder) {
    // Repeated ids stay, as in 5,5,7,5. The id 9007199254740993 is 2^53 + 1, which a double would
    // round to ...992, so whole numbers must not pass through one. Numbers written with a fraction
    // or exponent still count when their value is whole: 1.0e3 gives "1000".
    const ListCase cases[] = {
        {R"({"response":[11,22,33]})", {"11", "22", "33"}},
        {R"(["11","22"])", {"11", "22"}},
        {R"([11,"22",33])", {"11", "22", "33"}},
        {R"({"response":[]})", {}},
        {"[]", {}},
        {R"({"response":[11, 22, 33]})", {"11", "22", "33"}},
        {R"([ "11" , "22" ])", {"11", "22"}},
        {"[5,5,7,5]", {"5", "5", "7", "5"}},
        {"[9007199254740993]", {"9007199254740993"}},
        {R"(["18446744073709551615"])", {"18446744073709551615"}},
        {"[1.0e3,2.0]", {"1000", "2"}},
        {"\n[1,\n 2]\n", {"1", "2"}},
    };
    for (const ListCase& c : cases) {
        const QString answer = QString::fromUtf8(c.answer);
        // Starting from a non-empty text proves that a successful reading clears the error.
        QString error = QStringLiteral("stale");
        const std::optional<QStringList> ids = ParseFriendsAnswer(answer, &error);
        ASSERT_TRUE(ids.has_value()) << c.answer;
        EXPECT_EQ(*ids, c.ids) << c.answer;
        EXPECT_TRUE(error.isEmpty()) << c.answer;
    }
    // The bracket rule agrees on the plain forms the networks send.
    for (const char* answer : {R"({"response":[11,22,33]})", R"(["11","22"])", "[]",
                               R"({"response":[]})", R"({"response":[11, 22, 33]})", "[5,5,7,5]"}) {
        // An optional without a value never equals a list, so "[]" has to give an empty list here
        // and not a failure.
        EXPECT_EQ(ParseFriendsAnswer(QString::fromUtf8(answer)), BracketRule(answer)) << answer;
    }
}

struct ErrorCase {
    const char* answer;
    // An empty text means the answer is refused without any message to pass on.
    const char* error;
};

TEST(ParseFriendsAnswer, AnythingElseIsUnreadable) {
    // The message may sit inside an error object, beside a top-level error_code, or be the error
    // value itself. One null, boolean, object or nested list among the ids fails the whole answer,
    // unlike a string that is no id, which is only skipped.
    const ErrorCase cases[] = {
        {R"({"error":{"error_code":5,"error_msg":"User authorization failed: invalid signature"}})",
         "User authorization failed: invalid signature"},
        {R"({"error":{"error_code":102,"error_msg":"Неверная подпись"}})", "Неверная подпись"},
        {R"({"error_code":104,"error_msg":"session expired"})", "session expired"},
        {R"({"error":"invalid session"})", "invalid session"},
        {R"({"response":{"count":2}})", ""},
        {R"({"response":[[1,2]]})", ""},
        {"[null]", ""},
        {"[true]", ""},
        {R"([{"uid":1}])", ""},
        {"[11,22", ""},
        {"<html><body>502 Bad Gateway</body></html>", ""},
        {"", ""},
        {"42", ""},
    };
    for (const ErrorCase& c : cases) {
        QString error;
        EXPECT_FALSE(ParseFriendsAnswer(QString::fromUtf8(c.answer), &error).has_value())
            << c.answer;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.answer;
    }
}

// Friend ids go into signed game requests unencoded: anything but ASCII
// digits (other scripts' digits, signs, blanks, request syntax) is left out
// and named once.
TEST(ParseFriendsAnswer, KeepsOnlyIdsOfAsciiDigits) {
    // In the raw literal \n is a JSON escape, so that id holds a real line break once parsed. -5
    // comes both as a string and as a number, and 33 both with a leading blank and without.
    const QString answer =
        QString::fromUtf8(R"({"response":[11,"1 2","abc",22,"abc","-5",-5,1.5,"",)"
                          R"("١٢","１２","11\n","11&vote=1"," 33","0",33]})");
    // The old entry must be gone afterwards: the list is replaced, not added to.
    QStringList skipped = {QStringLiteral("stale")};
    const std::optional<QStringList> ids = ParseFriendsAnswer(answer, nullptr, &skipped);
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(*ids, (QStringList{"11", "22", "0", "33"}));
    // Skipped ids are in order of first appearance. "abc" and "-5" each occur twice in the answer
    // and once here.
    EXPECT_EQ(skipped, (QStringList{"1 2", "abc", "-5", "1.5", "", QString::fromUtf8("١٢"),
                                    QString::fromUtf8("１２"), "11\n", "11&vote=1", " 33"}));

    // A bare array is read the same way.
    ASSERT_TRUE(ParseFriendsAnswer(QStringLiteral(R"(["7","x7",8])"), nullptr, &skipped));
    EXPECT_EQ(skipped, QStringList{"x7"});
}

struct SkippedLineCase {
    const char* what;
    QString id;
    QString shown;
};

TEST(SkippedFriendIdLine, NamesTheIdOnOneShortLine) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Each control or separator becomes one blank, so "\r\n" gives two. In the last case 39
    // letters and the emoji are 40 characters but 41 UTF-16 units; cutting at 40 units would leave
    // half a surrogate pair, so the whole emoji stays before the ellipsis.
    const SkippedLineCase cases[] = {
        {"plain", "abc", "abc"},
        {"empty", "", ""},
        {"line breaks", "1\r\n2", "1  2"},
        {"line and paragraph separators", QString(QChar(0x2028)) + QChar(0x2029), "  "},
        {"direction override", QString(QChar(0x202E)) + "21", " 21"},
        {"other controls", QString(QChar(0x07)) + "a" + QChar(0x85), " a "},
        {"forty characters are kept", QString(40, u'x'), QString(40, u'x')},
        {"longer ones are cut", QString(100, u'x'), QString(40, u'x') + QChar(0x2026)},
        {"a cut never splits a character", QString(39, u'x') + emoji + "yy",
         QString(39, u'x') + emoji + QChar(0x2026)},
    };
    for (const SkippedLineCase& c : cases) {
        EXPECT_EQ(SkippedFriendIdLine(c.id),
                  QStringLiteral("Пропустили друга с недопустимым id \"") + c.shown +
                      QStringLiteral("\"."))
            << c.what;
    }
}

class LoadFriendsTest : public testing::SocialTest {
  protected:
    sim::SimOptions MakeSimOptions() const override {
        sim::SimOptions options;
        sim::Account vk;
        vk.portal = 0;
        vk.login = "ivan@kamora.test";
        vk.password = "secret";
        vk.viewerId = "12345";
        vk.friends = {"11", "7\n8", "22", "7\n8", "1&x=2", "33"};
        options.accounts = {vk};
        return options;
    }

    void SetUp() override {
        SocialTest::SetUp();
        // No sign-in runs here, so the portal and the viewer id, which goes into the signature,
        // are set by hand to match the account above.
        state_.Portal = 0;
        state_.ViewerId = QStringLiteral("12345");
    }
};

TEST_F(LoadFriendsTest, LeavesOutIdsThatAreNotDigitsWithOneLineEach) {
    social_->LoadFriends();
    EXPECT_EQ(state_.FriendIds, (QStringList{"11", "22", "33"}));
    // Three of the six entries are bad, but "7\n8" comes twice and is named once, which leaves two
    // lines.
    ASSERT_EQ(logLines_.size(), 2);
    EXPECT_TRUE(
        logLines_[0].endsWith(QStringLiteral("Пропустили друга с недопустимым id \"7 8\".")))
        << logLines_[0].toStdString();
    EXPECT_TRUE(
        logLines_[1].endsWith(QStringLiteral("Пропустили друга с недопустимым id \"1&x=2\".")))
        << logLines_[1].toStdString();
}

}  // namespace
}  // namespace kamora
