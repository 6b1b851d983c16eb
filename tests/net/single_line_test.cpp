#include <gtest/gtest.h>

#include "net/single_line.h"

namespace kamora {
namespace {

TEST(SingleLineTest, EveryLineBreakAndControlCharacterBecomesASpace) {
    const struct {
        const char16_t* text;
        const char16_t* line;
    } cases[] = {
        {u"a\nb", u"a b"},
        {u"a\r\nb", u"a  b"},
        {u"a\rb\vc\fd", u"a b c d"},
        {u"a\u0085b\u2028c\u2029d", u"a b c d"},
        {u"Сервер ответил:\r\n12:00:00: поддельная строка",
         u"Сервер ответил:  12:00:00: поддельная строка"},
        // Every other control character: a tab, NUL, an escape sequence, DEL
        // and the C1 controls that a garbled answer brings along.
        {u"a\tb", u"a b"},
        {u"1.1\u0002\u0001\u001b[2J3\u007f\u009b", u"1.1   [2J3  "},
        // Invisible format characters, also beyond the first plane.
        {u"\u202eabc\u200b\U000E0001d", u" abc  d"},
        // Printable characters stay as they are, a non-breaking space and
        // characters beyond the first plane included.
        {u"b \u00a0c \U0001F600 Кресты", u"b \u00a0c \U0001F600 Кресты"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SingleLine(QString::fromUtf16(c.text)), QString::fromUtf16(c.line))
            << QString::fromUtf16(c.text).toStdString();
    }
}

}  // namespace
}  // namespace kamora
