// The search-set list's stored form, read and written without a window: the
// window's tests show the same list added, restored and searched.
#include "gtest_qt.h"
#include "search/searchsets.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora::search {
namespace {

TEST(StoredSearchSets, SplitAtEverySeparatorLeftToRightDroppingEmptyPieces)
{
    const struct {
        const char *stored;
        QStringList entries;
    } cases[] = {
        {"", {}},
        {"::", {}},
        {"::::", {}},
        {"::alpha", {"alpha"}},
        {"alpha", {"alpha"}},  // a value written by hand, without the leading separator
        {"::alpha::beta gamma", {"alpha", "beta gamma"}},
        {"::a::b", {"a", "b"}},
        {"::a:::b", {"a", ":b"}},  // left to right: the first two colons separate
        {"::a::::b", {"a", "b"}},
        {":::", {":"}},
        {":: a ::b c:: ", {" a ", "b c", " "}},  // spaces belong to the sets
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitFindSets(QString::fromUtf8(c.stored)), c.entries) << c.stored;
}

// How sets that hold the separator come back through the window is the
// window's round-trip test.
TEST(StoredSearchSets, JoinedWithASeparatorBeforeEach)
{
    EXPECT_EQ(joinFindSets({}), "");
    EXPECT_EQ(joinFindSets({"alpha", " b c "}), "::alpha:: b c ");
    EXPECT_EQ(joinFindSets({""}), "::");
}

TEST(StoredSearchSets, OnlyTheSpaceCharacterIsBlank)
{
    for (const char *blank : {"", " ", "    "})
        EXPECT_TRUE(isBlank(QString::fromLatin1(blank))) << '"' << blank << '"';
    for (const char *text : {"\t", " a ", "\xc2\xa0", "\n", "."})
        EXPECT_FALSE(isBlank(QString::fromUtf8(text))) << '"' << text << '"';
}

}  // namespace
}  // namespace velmora::search
