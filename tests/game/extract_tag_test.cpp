#include <gtest/gtest.h>

#include "game/extract_tag.h"

namespace kamora {
namespace {

struct ExtractCase {
    const char* what;
    const char* text;
    const char* name;
    const char* expected;
};

class ExtractTagTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractTagTest, ReadsTheValueByPositions) {
    const ExtractCase& c = GetParam();
    EXPECT_EQ(ExtractTag(QString::fromUtf8(c.text), QString::fromUtf8(c.name)),
              QString::fromUtf8(c.expected))
        << c.what;
}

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

}  // namespace
}  // namespace kamora
