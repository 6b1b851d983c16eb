#include <gtest/gtest.h>

#include <QStringDecoder>

#include "common/cp1251.h"
#include "net/response_text.h"

namespace kamora {
namespace {

TEST(ResponseTextTest, CharsetParameterOfContentType) {
    EXPECT_EQ(CharsetOf("text/html; charset=windows-1251"), "windows-1251");
    EXPECT_EQ(CharsetOf("text/html;Charset=\"UTF-8\""), "UTF-8");
    EXPECT_EQ(CharsetOf("text/xml; q=1; charset=koi8-r "), "koi8-r");
    EXPECT_EQ(CharsetOf("text/html"), "");
    EXPECT_EQ(CharsetOf(""), "");
}

TEST(ResponseTextTest, NamedCharsetWinsOverFallback) {
    const QString word = QStringLiteral("Город");
    EXPECT_EQ(DecodeResponseText(word.toUtf8(), "text/html; charset=utf-8", "windows-1251"), word);
    EXPECT_EQ(DecodeResponseText(ToCp1251(word), "text/html; charset=windows-1251", ""), word);
}

// Charsets beyond UTF-8 and windows-1251 come from Qt's ICU; the Windows
// build's Qt has none and reads such an answer as UTF-8.
TEST(ResponseTextTest, OtherCharsetsAsQtKnowsThem) {
    if (!QStringDecoder("koi8-r").isValid()) {
        GTEST_SKIP() << "this Qt is built without ICU: koi8-r is unknown to it";
    }
    EXPECT_EQ(DecodeResponseText("\xD0\xD2\xC9\xD7\xC5\xD4", "text/plain; charset=koi8-r", ""),
              QStringLiteral("привет"));
}

TEST(ResponseTextTest, WithoutCharsetUtf8UnlessAFallbackIsSet) {
    const QString word = QStringLiteral("Город");
    EXPECT_EQ(DecodeResponseText(word.toUtf8(), "text/html", ""), word);
    EXPECT_EQ(DecodeResponseText(word.toUtf8(), "text/html; charset=no-such-set", ""), word);
    EXPECT_EQ(DecodeResponseText(ToCp1251(word), "", "windows-1251"), word);
}

// Game answers carry UTF-8 city names but name no charset; read as
// windows-1251 every byte must come back exactly.
TEST(ResponseTextTest, Cp1251FallbackKeepsEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const QString text = DecodeResponseText(all, "text/html", "windows-1251");
    EXPECT_EQ(text.size(), all.size());
    EXPECT_EQ(ToCp1251(text), all);
    const QByteArray utf8 = QStringLiteral("Иркутск").toUtf8();
    EXPECT_EQ(QString::fromUtf8(ToCp1251(DecodeResponseText(utf8, "", "windows-1251"))),
              QStringLiteral("Иркутск"));
}

}  // namespace
}  // namespace kamora
