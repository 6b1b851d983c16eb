/*
 * Pins down how ExtractTag cuts a value out of a text by positions alone, without parsing it as
 * XML. A table of edge cases gives the expected results by hand, and a random comparison with
 * PlainExtractTag covers combinations the table lacks. Both searches start at the beginning of the
 * text, so misplaced or missing tags give odd but fixed results that callers may meet.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <random>

#include "game/extract_tag.h"
#include "support/plain_extract_tag.h"

namespace kamora {
namespace {

using test::PlainExtractTag;

struct ExtractCase {
    const char* what;
    const char* text;
    const char* name;
    const char* expected;
};

class ExtractTagTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractTagTest, ReadsTheValueByPositions) {
    const ExtractCase& c = GetParam();
    // A null and an empty QString compare equal, so an expected "" does not say which of the two
    // comes back.
    EXPECT_EQ(ExtractTag(QString::fromUtf8(c.text), QString::fromUtf8(c.name)),
              QString::fromUtf8(c.expected))
        << c.what;
}

// With L the length of the opening tag, the value starts at the tag's index plus L and ends at the
// first closing tag. A missing opening tag has index -1: for "0123456789</id>" the start is -1 + 4
// = 3 and the end 10, which gives "3456789". An end at or before the start, or no closing tag,
// gives "". An attribute makes the opening tag count as missing too, so "<energy v=1>5</energy>"
// is cut from index 7.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ExtractTagTest,
    ::testing::Values(
        ExtractCase{"value between the tags", "x<energy>12</energy>y", "energy", "12"},
        ExtractCase{"empty element", "<energy></energy>", "energy", ""},
        ExtractCase{"no tags at all", "<level>3</level>", "energy", ""},
        ExtractCase{"failure answer of a game call", "-1", "energy", ""},
        ExtractCase{"empty text", "", "energy", ""},
        ExtractCase{"opening tag without closing tag", "<energy>5", "energy", ""},
        ExtractCase{"closing tag before the opening tag", "</energy><energy>5</energy>", "energy",
                    ""},
        ExtractCase{"missing opening tag counts from its length", "0123456789</id>", "id",
                    "3456789"},
        ExtractCase{"missing opening tag, closing tag at character L", "012</id>", "id", ""},
        ExtractCase{"missing opening tag, closing tag just after L", "0123</id>", "id", "3"},
        ExtractCase{"nested element of the same name ends at the inner close", "<a><a>x</a></a>",
                    "a", "<a>x"},
        ExtractCase{"letter case matters", "<Energy>5</Energy>", "energy", ""},
        ExtractCase{"attribute hides the opening tag", "<energy v=1>5</energy>", "energy",
                    " v=1>5"},
        ExtractCase{"value kept raw with spaces and line breaks", "<name> Город \r\n</name>",
                    "name", " Город \r\n"},
        ExtractCase{"first of repeated elements", "<id>1</id><id>2</id>", "id", "1"},
        ExtractCase{"entities and comments left as they are",
                    "<city>&amp;<!-- no data in 'mastery' --></city>", "city",
                    "&amp;<!-- no data in 'mastery' -->"}));

// Random runs of whole and broken tags, short and long names (a name longer
// than the tag buffer on the stack included).
TEST(ExtractTag, GivesWhatThePlainRuleGivesOnRandomText) {
    // The last name makes an opening tag of 62 characters and a closing tag of 63.
    const QStringList names = {"a", "id", "energy", QString(60, u'n')};
    // The fixed seed repeats the same texts on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(311);
    for (const QString& name : names) {
        const QStringList pieces = {
            "<" + name + ">", "</" + name + ">",    "<",   ">", "/", name, "x", "</" + name,
            name + ">",       "<" + name + " v=1>", "\r\n"};
        // Zero pieces is allowed and gives the empty text.
        std::uniform_int_distribution<int> length(0, 10);
        std::uniform_int_distribution<qsizetype> piece(0, pieces.size() - 1);
        for (int round = 0; round < 3000; ++round) {
            QString text;
            for (int n = length(random); n > 0; --n) {
                text += pieces[piece(random)];
            }
            // Stops at the first difference and prints its text, rather than reporting up to 3000
            // failures for each of the four names.
            ASSERT_EQ(ExtractTag(text, name), PlainExtractTag(text, name)) << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace kamora
