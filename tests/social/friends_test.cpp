// The signed friends request and the reading of the friends answer.

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/delimited_text.h"
#include "social/sign_in.h"

namespace kamora {
namespace {

QString Md5(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

TEST(SignSocialRequest, VkontakteBodyIsSortedWithSigLast) {
    const QString body =
        SignSocialRequest(QStringLiteral("format=JSON&api_id=1979194&method=getAppFriends&v=2.0"),
                          QStringLiteral("12345"), QStringLiteral("kQpLmZrTxW"));
    EXPECT_EQ(body, QStringLiteral("api_id=1979194&format=JSON&method=getAppFriends&v=2.0&sig=") +
                        Md5(QStringLiteral("12345api_id=1979194format=JSONmethod=getAppFriends"
                                           "v=2.0kQpLmZrTxW")));
}

TEST(SignSocialRequest, MoiMirBodyIsSortedWithSigLast) {
    const QString secret = QStringLiteral("3f6b1c9e0a4d7e2b8c5f1a6d9e3b7c40");
    const QString body = SignSocialRequest(
        QStringLiteral("format=JSON&api_id=552078&method=friends.getAppUsers&session_key=9f8e7d"),
        QStringLiteral("1311234567890"), secret);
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
    EXPECT_TRUE(body.startsWith(QStringLiteral("a=3&b=1&C=2&sig="))) << body.toStdString();
    EXPECT_TRUE(body.endsWith(Md5(QStringLiteral("va=3b=1C=2k"))));
}

// What the bracket-deleting reading of the answer gives; a well-formed list
// must come out of the JSON reading the same way.
QStringList BracketRule(QString answer) {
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
        QString error = QStringLiteral("stale");
        const std::optional<QStringList> ids = ParseFriendsAnswer(answer, &error);
        ASSERT_TRUE(ids.has_value()) << c.answer;
        EXPECT_EQ(*ids, c.ids) << c.answer;
        EXPECT_TRUE(error.isEmpty()) << c.answer;
    }
    // The bracket rule agrees on the plain forms the networks send.
    for (const char* answer : {R"({"response":[11,22,33]})", R"(["11","22"])", "[]",
                               R"({"response":[]})", R"({"response":[11, 22, 33]})", "[5,5,7,5]"}) {
        EXPECT_EQ(ParseFriendsAnswer(QString::fromUtf8(answer)), BracketRule(answer)) << answer;
    }
}

struct ErrorCase {
    const char* answer;
    const char* error;
};

TEST(ParseFriendsAnswer, AnythingElseIsUnreadable) {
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

}  // namespace
}  // namespace kamora
