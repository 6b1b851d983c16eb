/*
 * Checks the pure functions that turn a method text into a signed request, without network or
 * clock. The text is split into lines, joined by the key and user lines and sorted; the sorted
 * lines with the identity and secrets form the base, whose MD5 is appended as the sig line. The
 * form body is then written from lines in the order given, so sorting has to come before signing
 * and signing before encoding.
 */
#include <gtest/gtest.h>

#include "game/game_signature.h"
#include "game/md5.h"

namespace kamora {
namespace {

// Short made-up values that keep the expected strings below readable; the player's id is 42 and
// the key AK.
const GameIdentity kPlayer{QStringLiteral("42"), QStringLiteral("AK")};
const GameSecrets kSecrets{QStringLiteral("x7Kp2"), QStringLiteral("kQpLmZrTxW"),
                           QStringLiteral("Qz4mN8")};

TEST(Md5HexTest, KnownDigestsInLowerCase) {
    // Empty input has a digest of its own and does not give an empty string.
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("a"), "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

struct SortCase {
    const char* methodText;
    QStringList expected;
};

class SortedGameLinesTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortedGameLinesTest, AppendsIdentityAndSortsWholeLinesIgnoringCase) {
    // The key and user lines come from the identity, not from the method text, and are sorted in
    // with the rest: in the first case key lands before method and user after it.
    EXPECT_EQ(SortedGameLines(QString::fromUtf8(GetParam().methodText), kPlayer),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    MethodTexts, SortedGameLinesTest,
    ::testing::Values(SortCase{"method=getInfo", {"key=AK", "method=getInfo", "user=42"}},
                      SortCase{"getidea=3&method=office",
                               {"getidea=3", "key=AK", "method=office", "user=42"}},
                      SortCase{"city=7&action_id=9&action_type=3&method=doCityAction",
                               {"action_id=9", "action_type=3", "city=7", "key=AK",
                                "method=doCityAction", "user=42"}},
                      SortCase{"method=voteForFriend&vote=5&model_id=1&friend_uid=77",
                               {"friend_uid=77", "key=AK", "method=voteForFriend", "model_id=1",
                                "user=42", "vote=5"}},
                      // Upper case sorts among lower case, not before it.
                      SortCase{"Zeta=1&alpha=2", {"alpha=2", "key=AK", "user=42", "Zeta=1"}},
                      // Lines equal but for case keep their order.
                      SortCase{"B=1&b=1&method=x", {"B=1", "b=1", "key=AK", "method=x", "user=42"}},
                      // A trailing '&' adds an empty line, which sorts first.
                      SortCase{"method=x&", {"", "key=AK", "method=x", "user=42"}}));

TEST(GameSignatureTest, WorkedExampleBaseAndSignature) {
    const QStringList sorted = SortedGameLines("method=getInfo", kPlayer);
    // Read from left to right: the id 42, the three sorted lines with nothing between them, then
    // the secrets in the order kSecrets lists them. Changing the order of any part changes the
    // digest below.
    EXPECT_EQ(GameSignatureBase(sorted, kPlayer, kSecrets),
              "42key=AKmethod=getInfouser=42x7Kp2kQpLmZrTxWQz4mN8");
    const QStringList signedLines = SignGameLines(sorted, kPlayer, kSecrets);
    // The sig line is appended after the sorting and is not part of its own base.
    EXPECT_EQ(signedLines, (QStringList{"key=AK", "method=getInfo", "user=42",
                                        "sig=3fe6e1233ffed84d3955bcaa6019882d"}));
}

TEST(GameSignatureTest, LineWithSpaceOrQuoteEntersTheBaseQuoted) {
    const QStringList lines{"a=b c", "d=e\"f", "g=h"};
    // A quoted line is wrapped in double quotes and an inner quote is doubled, so d=e"f becomes
    // "d=e""f", while g=h enters bare. The quotes exist only in the base; the body encodes the
    // same values in its own way.
    EXPECT_EQ(GameSignatureBase(lines, kPlayer, kSecrets),
              "42\"a=b c\"\"d=e\"\"f\"g=hx7Kp2kQpLmZrTxWQz4mN8");
}

TEST(GameSignatureTest, MethodIsTheBareValueOfTheFirstMethodLine) {
    // The name is matched without regard to case, and the later method line is ignored. With no
    // such line the result is empty, which leaves the request URL without a query.
    EXPECT_EQ(GameMethodOf({"key=AK", "METHOD=office", "method=other"}), "office");
    EXPECT_EQ(GameMethodOf({"key=AK", "user=42"}), "");
}

TEST(GameSignatureTest, FormBodyEncodesValuesOnlyAndKeepsOrder) {
    // A space becomes %20, not '+', and an '&' inside a value becomes %26, since a bare one would
    // start a new field.
    EXPECT_EQ(GameFormBody({"recipients=1,2", "key=a b&c", "sig=ff"}),
              "recipients=1%2C2&key=a%20b%26c&sig=ff");
    // Underscore, hyphen, dot and tilde pass through unencoded.
    EXPECT_EQ(GameFormBody({"a_b=x_y-z.~"}), "a_b=x_y-z.~");
}

}  // namespace
}  // namespace kamora
