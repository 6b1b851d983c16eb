#include "common/cp1251.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

namespace kamora {
namespace {

TEST(Cp1251, EncodesCyrillicAndPunctuation) {
    EXPECT_EQ(ToCp1251(QStringLiteral("Привет, Ёё №1 €")),
              QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xB8 \xB9"
                         "1 \x88"));
    EXPECT_EQ(FromCp1251(QByteArray("\xD5\xEE\xE4\xEA\xE8")), QStringLiteral("Ходки"));
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(ToCp1251(QStringLiteral("a中b")), QByteArray("a?b"));
    // One character outside the basic plane is one '?'.
    EXPECT_EQ(ToCp1251(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    // A real SUB character is kept, not confused with ICU's substitute.
    EXPECT_EQ(ToCp1251(QString(QChar(0x1A))), QByteArray("\x1A"));
    // Half a pair, wherever it stands, is one '?' and leaves its neighbours.
    const char16_t high = 0xD83D;
    const char16_t low = 0xDE00;
    const std::u16string loneHalves[] = {
        {u'a', high}, {high, u'b'}, {low, u'c'}, {u'd', low, high}, {high, high, low},
    };
    const QByteArray expected[] = {"a?", "?b", "?c", "d??", "??"};
    for (std::size_t i = 0; i < std::size(loneHalves); ++i) {
        EXPECT_EQ(ToCp1251(QString::fromStdU16String(loneHalves[i])), expected[i]) << i;
    }
}

TEST(Cp1251, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QString text = FromCp1251(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x98], QChar(0x0098));
    EXPECT_EQ(ToCp1251(text), all);
}

// The program carries its own table; where Qt has the code page (from ICU),
// both must agree byte for byte, in both directions.
TEST(Cp1251, TableMatchesQtsCodePage) {
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid()) {
        GTEST_SKIP() << "this Qt has no windows-1251";
    }
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QString text = decoder.decode(all);
    ASSERT_FALSE(decoder.hasError());
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(FromCp1251(all.mid(b, 1)), text.mid(b, 1)) << "byte " << b;
    }
    QStringEncoder encoder("windows-1251");
    EXPECT_EQ(ToCp1251(text), QByteArray(encoder.encode(text)));
}

TEST(Cp1251, Utf8AnswerSurvivesOneCharPerByteDecoding) {
    const QByteArray utf8 = QStringLiteral("Город «Зона» — ходка").toUtf8();
    EXPECT_EQ(QString::fromUtf8(ToCp1251(FromCp1251(utf8))),
              QStringLiteral("Город «Зона» — ходка"));
}

}  // namespace
}  // namespace kamora
