/*
 * Checks a list of name=value lines: lookup by name, access by index, and the raw lines kept in
 * the order they were added.
 */
#include "common/name_value.h"

#include <gtest/gtest.h>

namespace kamora {
namespace {

TEST(NameValueList, FirstMatchIgnoringCaseWithValueAfterFirstEquals) {
    NameValueList list({"Domen0=http://a", "plain line", "key=x=y", "KEY=second", "empty="});
    EXPECT_EQ(list.Value("domen0"), "http://a");
    EXPECT_EQ(list.Value("Key"), "x=y");
    EXPECT_EQ(list.IndexOfName("key"), 2);
    EXPECT_EQ(list.Value("empty"), "");
    EXPECT_EQ(list.IndexOfName("empty"), 4);
    // A line without '=' has no name, not even its own text.
    EXPECT_EQ(list.IndexOfName("plain line"), -1);
    // Value gives empty text both for "empty=" and for an unknown name; only IndexOfName tells
    // them apart, with 4 against -1.
    EXPECT_EQ(list.Value("missing"), "");
    EXPECT_EQ(list.IndexOfName("missing"), -1);
}

TEST(NameValueList, AddAndIndexAccess) {
    NameValueList list;
    list.Add("GameName", "Kamora");
    list.AddLine("=nameless");
    list.AddLine("no separator");
    EXPECT_EQ(list.Lines(), QStringList({"GameName=Kamora", "=nameless", "no separator"}));
    EXPECT_EQ(list.NameAt(0), "GameName");
    EXPECT_EQ(list.ValueAt(0), "Kamora");
    // The empty name can be looked up: it matches the line that begins with '='.
    EXPECT_EQ(list.Value(""), "nameless");
    EXPECT_EQ(list.NameAt(2), "");
    EXPECT_EQ(list.ValueAt(2), "");
    // An index past the three lines reads as empty text.
    EXPECT_EQ(list.ValueAt(7), "");
    EXPECT_EQ(list.Count(), 3);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
}  // namespace kamora
