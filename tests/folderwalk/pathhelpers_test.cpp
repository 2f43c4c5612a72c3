#include "filetree.h"
#include "folderwalk/pathhelpers.h"

namespace velmora::folderwalk {
namespace {

TEST(CleanPath, CollapsesEachPairOfSeparatorsOnce)
{
    const struct {
        const char *path;
        const char *clean;
    } cases[] = {
        {"/mnt/share//plan.vsd", "/mnt/share/plan.vsd"},  // a folder that ends in the separator, joined
        {"//plan.vsd", "/plan.vsd"},                      // the root joined with a name
        {"/a///b", "/a//b"},                              // three become two
        {"/a////b", "/a//b"},                             // four become two
        {"/a/b/", "/a/b/"},
        {"relative//x", "relative/x"},
        {"////", "//"},
        {"", ""},
        {"C:\\\\x", "C:\\\\x"},                           // backslashes are no separators here
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.clean)) << c.path;
}

TEST(PathExists, TellsWhetherThePathCanBeRead)
{
    testing::FileTree tree({"f.vsd", "d/"});
    EXPECT_TRUE(PathExists(tree.path("f.vsd")));
    EXPECT_TRUE(PathExists(tree.path("d")));
    EXPECT_FALSE(PathExists(tree.path("missing.vsd")));
    EXPECT_FALSE(PathExists(QString()));
}

}  // namespace
}  // namespace velmora::folderwalk
