// The walk over what of a drawing is searched: which shapes of a page, which
// values of a shape, in which order, what names each place, and that a
// visit can stop it.
#include "search/shapewalk.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora::search {
namespace {

// A group "G" holding "G.1" (itself a group holding "G.1.1") and "G.2",
// then a plain shape "S": each with its name as text and one value of
// every other kind.
drawing::Page samplePage()
{
    const auto shape = [](const QString &id, std::vector<drawing::Shape> members = {}) {
        drawing::Shape s;
        s.text = id;
        s.name = id + QStringLiteral(" name");
        s.data = {{QStringLiteral("Row_1"), QStringLiteral("Cost"), id + QStringLiteral(" cost"), false},
                  {QStringLiteral("Row_2"), QStringLiteral("Owner"), id + QStringLiteral(" owner"), true}};
        s.user = {{QStringLiteral("Tag"), id + QStringLiteral(" tag")}};
        s.links = {{QStringLiteral("Site"), QStringLiteral("https://example.org"), QStringLiteral("Page-2")},
                   {QString(), id + QStringLiteral(".pdf"), QString()}};
        s.members = std::move(members);
        return s;
    };
    drawing::Page page;
    page.shapes = {shape(QStringLiteral("G"),
                         {shape(QStringLiteral("G.1"), {shape(QStringLiteral("G.1.1"))}), shape(QStringLiteral("G.2"))}),
                   shape(QStringLiteral("S"))};
    return page;
}

// Every value the walk visits, as "WHERE=VALUE", shape by shape.
QStringList walked(const drawing::Page &page, bool withMembers, const SearchedParts &in)
{
    QStringList seen;
    forEachSearchedShape(page, withMembers, [&](const drawing::Shape &shape) {
        return forEachSearchedValue(shape, in, [&](const SearchedValue &value) {
            seen << value.where() + u'=' + value.value;
            return true;
        });
    });
    return seen;
}

TEST(ShapeWalk, ShapesComeInPageOrderWithMembersDepthFirstOnlyWhenAsked)
{
    const drawing::Page page = samplePage();
    EXPECT_EQ(walked(page, false, {}), (QStringList{"text=G", "text=S"}));
    EXPECT_EQ(walked(page, true, {}),
              (QStringList{"text=G", "text=G.1", "text=G.1.1", "text=G.2", "text=S"}));
}

TEST(ShapeWalk, AShapesValuesComeTextNameDataUserThenEachLinksThreeParts)
{
    drawing::Page page = samplePage();
    page.shapes.resize(1);
    page.shapes[0].members.clear();
    const SearchedParts all{.text = true, .name = true, .data = true, .user = true, .link = true};
    EXPECT_EQ(walked(page, true, all),
              (QStringList{"text=G", "name=G name", "data:Cost=G cost", "data:Owner=G owner", "user:Tag=G tag",
                           "link:Site=Site", "link:Site=https://example.org", "link:Site=Page-2", "link=",
                           "link=G.pdf", "link="}));
    // Each part alone, and none at all.
    const SearchedParts onlyUser{.text = false, .user = true};
    EXPECT_EQ(walked(page, true, onlyUser), (QStringList{"user:Tag=G tag"}));
    EXPECT_TRUE(walked(page, true, SearchedParts{.text = false}).isEmpty());
    EXPECT_EQ(all.readOptions().beyondText(), true);
    EXPECT_EQ(SearchedParts{}.readOptions().beyondText(), false) << "a text search reads nothing more";
}

TEST(ShapeWalk, AVisitThatSaysStopEndsTheWholeWalk)
{
    const drawing::Page page = samplePage();
    const SearchedParts all{.text = true, .name = true, .data = true, .user = true, .link = true};
    QStringList seen;
    const bool ranThrough = forEachSearchedShape(page, true, [&](const drawing::Shape &shape) {
        return forEachSearchedValue(shape, all, [&](const SearchedValue &value) {
            seen << value.value;
            return value.value != QStringLiteral("G.1 owner");
        });
    });
    EXPECT_FALSE(ranThrough);
    EXPECT_EQ(seen.last(), "G.1 owner") << "nothing after the value that stopped it, not even in other shapes";
    EXPECT_FALSE(seen.contains(QStringLiteral("G.1.1")));
}

}  // namespace
}  // namespace velmora::search
