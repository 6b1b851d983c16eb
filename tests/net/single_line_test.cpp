/*
 * Feeds strings with various line breaks to SingleLine and compares the whole result, so that text
 * from a server cannot start a line of its own.
 */
#include <gtest/gtest.h>

#include "net/single_line.h"

namespace kamora {
namespace {

TEST(SingleLineTest, EveryLineBreakBecomesASpace) {
    // Breaks are replaced one for one: "\r\n" gives two spaces and the length stays the same.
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
        // Tabs and other characters stay as they are.
        {u"a\tb \u00a0c", u"a\tb \u00a0c"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SingleLine(QString::fromUtf16(c.text)), QString::fromUtf16(c.line))
            << QString::fromUtf16(c.text).toStdString();
    }
}

}  // namespace
}  // namespace kamora
