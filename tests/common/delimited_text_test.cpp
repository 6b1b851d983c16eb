/*
 * Checks the cutting of delimited text into items and the joining of items back into text. The cut
 * rules are rows of a table, run one by one through a single test body that compares whole lists.
 * The join tests fix which items get quotes, then cut joined text again and expect the same list.
 * So the quoting rules and the cut rules depend on each other: an item the cut would split must
 * leave the join in quotes.
 */
#include "common/delimited_text.h"

#include <gtest/gtest.h>

namespace kamora {
namespace {

struct CutCase {
    const char* name;
    QString text;
    QChar separator;
    QStringList items;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of CutCase;
// a failing row is then shown by its name.
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class CutDelimitedTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutDelimitedTest, CutsByTheRule) {
    const CutCase& c = GetParam();
    EXPECT_EQ(CutDelimited(c.text, c.separator), c.items);
}

const QChar kComma = u',';

// Blanks and control characters end an item but, unlike separators, add no empty ones: "a,," would
// differ from "a, ", which gives just "a". The control character literal is split in two because
// "\x01c" would be read as one hex escape. The NUL row passes its length, 5, so that the text
// really holds the 'z' that must be dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutDelimitedTest,
    ::testing::Values(
        CutCase{"empty", "", kComma, {}}, CutCase{"only_blanks", "  \t ", kComma, {}},
        CutCase{"plain", "a,b,c", kComma, {"a", "b", "c"}},
        CutCase{"blanks_around_items", "  a ,  b  ", kComma, {"a", "b"}},
        CutCase{"space_ends_item", "a b,c", kComma, {"a", "b", "c"}},
        CutCase{"control_chars_end_and_are_skipped",
                QString("a\tb\x01"
                        "c\r\nd"),
                kComma,
                {"a", "b", "c", "d"}},
        CutCase{"two_separators_enclose_empty", "a,,b", kComma, {"a", "", "b"}},
        CutCase{"separators_with_blank_between", ", ,a", kComma, {"", "", "a"}},
        CutCase{"trailing_separator_adds_empty", "a,", kComma, {"a", ""}},
        CutCase{"separator_then_blank_at_end_adds_nothing", "a, ", kComma, {"a"}},
        CutCase{"lone_separator", ",", kComma, {"", ""}},
        CutCase{"leading_separator", ",a", kComma, {"", "a"}},
        CutCase{"quoted_keeps_blanks_and_separator", "\"a b,c\",d", kComma, {"a b,c", "d"}},
        CutCase{"doubled_quote_stands_for_one", "\"a\"\"b\"", kComma, {"a\"b"}},
        CutCase{"empty_quoted", "\"\",x", kComma, {"", "x"}},
        CutCase{"chars_after_closing_quote_begin_next_item", "\"a\"b,c", kComma, {"a", "b", "c"}},
        CutCase{"blank_after_closing_quote", "\"a\" ,b", kComma, {"a", "b"}},
        CutCase{"unclosed_quote_runs_to_end", "x,\"a b", kComma, {"x", "a b"}},
        CutCase{"quote_inside_plain_item", "a\"b,c", kComma, {"a\"b", "c"}},
        CutCase{"nul_ends_the_text", QString::fromUtf16(u"x,y\0z", 5), kComma, {"x", "y"}},
        CutCase{
            "ampersand_with_trailing", "method=getInfo&x=1&", u'&', {"method=getInfo", "x=1", ""}},
        CutCase{"vk_members_keep_brace",
                "{viewer_id=42,auth_key=ab}",
                kComma,
                {"{viewer_id=42", "auth_key=ab}"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether an item needs quotes depends on the separator in use: "a,b" is quoted for a comma and
// left bare for '&'.
TEST(JoinDelimited, QuotesOnlyItemsThatNeedIt) {
    EXPECT_EQ(JoinDelimited({"a", "b"}, kComma), "a,b");
    EXPECT_EQ(JoinDelimited({"a b", "c"}, kComma), "\"a b\",c");
    EXPECT_EQ(JoinDelimited({"a\"b"}, kComma), "\"a\"\"b\"");
    EXPECT_EQ(JoinDelimited({"a,b"}, kComma), "\"a,b\"");
    EXPECT_EQ(JoinDelimited({"x\ty"}, kComma), "\"x\ty\"");
    EXPECT_EQ(JoinDelimited({"a", ""}, kComma), "a,");
    EXPECT_EQ(JoinDelimited({"", ""}, kComma), ",");
    EXPECT_EQ(JoinDelimited({}, kComma), "");
    // A lone empty item must not vanish when cut again.
    EXPECT_EQ(JoinDelimited({""}, kComma), "\"\"");
    EXPECT_EQ(JoinDelimited({"a,b"}, u'&'), "a,b");
}

TEST(JoinDelimited, CutsBackIntoTheSameItems) {
    const QList<QStringList> lists = {
        {"a", "b"},        {""},
        {"", ""},          {"a", ""},
        {"", "a"},         {" lead", "trail "},
        {"q\"uo\"\"te"},   {"a,b", "c d", "\"", "x\ty"},
        {"Привет", "мир"},
    };
    // For example, the items "a,b" and "c d" join as "a,b","c d" with their quotes, and the cut
    // takes those off again.
    for (const QStringList& items : lists) {
        EXPECT_EQ(CutDelimited(JoinDelimited(items, kComma), kComma), items)
            << JoinDelimited(items, kComma).toStdString();
    }
}

TEST(QuoteDelimitedItem, QuotesLikeJoin) {
    EXPECT_EQ(QuoteDelimitedItem("user=1", u'&'), "user=1");
    EXPECT_EQ(QuoteDelimitedItem("a=b c", u'&'), "\"a=b c\"");
    EXPECT_EQ(QuoteDelimitedItem("a&b", u'&'), "\"a&b\"");
    EXPECT_EQ(QuoteDelimitedItem("say \"hi\"", u'&'), "\"say \"\"hi\"\"\"");
    // An empty item stays empty here, while joining a list of one empty item gives a pair of
    // quotes.
    EXPECT_EQ(QuoteDelimitedItem("", u'&'), "");
}

}  // namespace
}  // namespace kamora
