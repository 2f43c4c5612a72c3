// Folders that vanish while "Add All Visio File(s) In Folder" walks them:
// the scan leaves them out with everything below, quietly (nothing the user
// could act on), adds the files of the folders that are still there and
// ends with the default pointer. (The kernel's own file systems, whose
// process folders come and go all the time, are not entered at all: the
// folder walk's tests show it.)
#include "filesources_fixture.h"
#include "folderwalk/folderaccess.h"

#include <QDir>

namespace velmora {
namespace {

using testing::FileTree;

const QStringList kTree = {"C/c.vsd", "C/A/a.vsd", "C/A/A1/a1.vsd", "C/B/b.vsd", "C/B/B1/b1.vsd", "C/D/d.vsd"};

// The real disk, which loses a folder at a chosen moment of the scan.
class VanishingDisk : public folderwalk::FileSystem {
public:
    QString removeOnListing;      // removed when the walk lists its subfolders
    QString removeOnFileListing;  // removed when the walk lists its files
    QString victim;               // the folder removed then

    std::vector<folderwalk::SubFolder> subFolders(const QString &folder) override
    {
        if (folder == removeOnListing)
            QDir(victim).removeRecursively();
        return FileSystem::subFolders(folder);
    }
    std::vector<folderwalk::ListedFile> files(const QString &folder, const QString &pattern) override
    {
        if (folder == removeOnFileListing)
            QDir(victim).removeRecursively();
        return FileSystem::files(folder, pattern);
    }
};

class FolderVanishes : public testing::FileSourcesTest {
protected:
    FileTree tree{kTree};
    VanishingDisk disk;

    void scan()
    {
        dialogs.inputs.push_back(QStringLiteral("vsd"));
        dialogs.folderResults.push_back(tree.path(QStringLiteral("C")));
        click(6);
    }
    void expectEnd(const QStringList &boxes = {})
    {
        EXPECT_EQ(dialogs.messages(), boxes);
        for (const testing::DialogCall &call : dialogs.calls) {
            if (call.kind == testing::DialogCall::Message) {
                EXPECT_EQ(call.title, window->applicationTitle());
            }
        }
        EXPECT_EQ(window->pointer(), Pointer::Default);
    }
};

TEST_F(FolderVanishes, ASubfolderGoneBeforeItIsListed)
{
    // The walk is at C/A when C/B, listed a moment ago, goes: its
    // attributes cannot be read, and it is dropped without a box.
    disk.removeOnListing = tree.path(QStringLiteral("C/A/"));
    disk.victim = tree.path(QStringLiteral("C/B"));
    window->fileSources().setFileSystem(disk);
    scan();
    expectEnd();
    EXPECT_EQ(tree.relative(entries()), (QStringList{"C/c.vsd", "C/A/a.vsd", "C/D/d.vsd", "C/A/A1/a1.vsd"}));
}

TEST_F(FolderVanishes, AFolderGoneAfterTheWalkBeforeItsFilesAreListed)
{
    disk.removeOnFileListing = tree.path(QStringLiteral("C/A/"));
    disk.victim = tree.path(QStringLiteral("C/B"));
    window->fileSources().setFileSystem(disk);
    scan();
    expectEnd();
    for (const QString &entry : entries())
        EXPECT_TRUE(QFile::exists(entry)) << "a file of a vanished folder was added: " << entry.toStdString();
    EXPECT_TRUE(entries().contains(tree.path(QStringLiteral("C/D/d.vsd"))));
}

TEST_F(FolderVanishes, TheChosenFolderGoneAtOnce)
{
    disk.removeOnListing = tree.path(QStringLiteral("C/"));
    disk.victim = tree.path(QStringLiteral("C"));
    window->fileSources().setFileSystem(disk);
    scan();
    expectEnd();
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(FolderVanishes, ASubtreeRemovedInTheScansYield)
{
    // Handled in the scan's first yield, on the real disk with no stand-in.
    QMetaObject::invokeMethod(
        window.get(), [&] { QDir(tree.path(QStringLiteral("C/B"))).removeRecursively(); }, Qt::QueuedConnection);
    scan();
    expectEnd();
    EXPECT_EQ(tree.relative(entries()), (QStringList{"C/c.vsd", "C/A/a.vsd", "C/D/d.vsd", "C/A/A1/a1.vsd"}));
}

}  // namespace
}  // namespace velmora
