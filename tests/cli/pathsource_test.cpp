// The drawings of a run in-process: the command line's paths, the folders
// among them walked, then a --files-from list.
#include "cli/pathsource.h"
#include "filetree.h"

#include "gtest_qt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace velmora::cli {
namespace {

// Every item of a source, errors marked with "!".
QStringList itemsOf(const Options &options, const QByteArray &list = QByteArray())
{
    // A temporary file stands in for the list only when filesFrom is set. It is rewound so that
    // PathSource reads from its first byte.
    std::FILE *stream = nullptr;
    if (!options.filesFrom.isEmpty()) {
        stream = std::tmpfile();
        std::fwrite(list.constData(), 1, std::size_t(list.size()), stream);
        std::rewind(stream);
    }
    QStringList items;
    {
        // The inner scope destroys the source before fclose, so the source is done with the stream
        // before it closes.
        PathSource source(options, stream);
        SourceItem item;
        while (source.next(item))
            items << (item.error.isEmpty() ? item.path : "!" + item.path);
    }
    if (stream)
        std::fclose(stream);
    return items;
}

struct ListCase {
    const char *name;
    QByteArray list;
    bool nul;
    QStringList items;
};

TEST(PathSource, GivesTheCommandLinePathsThenTheListsEntries)
{
    // The NUL case passes its length, 14 bytes, so the embedded NULs survive. The double NUL gives
    // an empty entry, which is skipped, and the newline stays inside the name.
    const ListCase cases[] = {
        {"lines", "b.vsd\nc d.vsdx\n", false, {"a.vsd", "b.vsd", "c d.vsdx"}},
        {"CR LF, empty lines and no last break", "b.vsd\r\n\n\r\nc.vsd", false, {"a.vsd", "b.vsd", "c.vsd"}},
        {"NUL separated, line breaks inside names", QByteArray("b\n.vsd\0\0c.vsd\0", 14), true,
         {"a.vsd", "b\n.vsd", "c.vsd"}},
        {"an empty list", "", false, {"a.vsd"}},
    };
    for (const ListCase &c : cases) {
        Options options;
        options.paths = {"a.vsd"};
        options.filesFrom = "list";
        options.nulSeparated = c.nul;
        EXPECT_EQ(itemsOf(options, c.list), c.items) << c.name;
    }
}

TEST(PathSource, WalksAFolderByNameLevelByLevelKeepingTheExtensions)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("sub"));
    // Besides the drawings, "notes.txt" is left out by its extension and "~lock.vsd" is left out
    // too. The expected order sorts names without regard to case (A before b) and puts a folder's
    // own files before those of its subfolder.
    for (const char *name : {"b.VSD", "A.vsdx", "notes.txt", "~lock.vsd", "sub/c.vdx", "c.vsd"})
        testing::writeBytes(root.filePath(name), "");
    Options options;
    options.paths = {dir.path(), "given.txt"};
    EXPECT_EQ(itemsOf(options), (QStringList{root.filePath("A.vsdx"), root.filePath("b.VSD"), root.filePath("c.vsd"),
                                             root.filePath("sub/c.vdx"), "given.txt"}))
        << "a path given by name is taken whatever its extension";

    options.paths = {dir.path()};
    options.extensions = {"txt"};
    // With only "txt" allowed, notes.txt is the single file kept from the walk.
    EXPECT_EQ(itemsOf(options), QStringList{root.filePath("notes.txt")});
}

TEST(PathSource, KeepsANameByItsLastExtensionInAnyCase)
{
    const struct {
        const char *name;
        QStringList extensions;
        bool kept;
    } cases[] = {
        {"a.VSDX", defaultExtensions(), true},
        {"a.vsd.bak", defaultExtensions(), false},
        {"vsd", defaultExtensions(), false},
        {"a.Vdx", {"vdx"}, true},
        {"a.vsd", {"vdx"}, false},
        {"no extension", {"*"}, true},
    };
    // Only the last extension counts, so "a.vsd.bak" is dropped. A bare "vsd" with no dot has no
    // extension, and "*" keeps even a name with none.
    for (const auto &c : cases)
        EXPECT_EQ(PathSource::keeps(c.name, c.extensions), c.kept) << c.name;
}

}  // namespace
}  // namespace velmora::cli
