#include "common/nativepath.h"
#include "filetree.h"
#include "folderwalk/folderaccess.h"
#include "folderwalk/folderscan.h"
#include "folderwalk/pathhelpers.h"
#include "scripteddialogs.h"
#include "shell/apperror.h"
#include "shell/errortrap.h"

#include <map>
#include <set>
#include <optional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::folderwalk {
namespace {

using testing::FileTree;

// The disk with attribute values and listing failures stood in for chosen
// folders (given relative to the tree's root, ending in "/").
class FakeDisk : public FileSystem {
public:
    explicit FakeDisk(const FileTree &tree) : root_(tree.root() + QLatin1Char('/')) {}

    std::map<QString, int> attributeOf;
    std::map<QString, int> listingFailure;  // error number

    int attributes(const QString &path) override
    {
        if (auto it = attributeOf.find(relative(path)); it != attributeOf.end())
            return it->second;
        return FileSystem::attributes(path);
    }
    std::vector<SubFolder> subFolders(const QString &folder) override
    {
        if (auto it = listingFailure.find(relative(folder)); it != listingFailure.end())
            throw AppError(it->second, QStringLiteral("Listing failed (%1)").arg(it->second));
        return FileSystem::subFolders(folder);
    }

private:
    QString relative(const QString &path) const { return path.startsWith(root_) ? path.mid(root_.size()) : path; }
    QString root_;
};

// A tree C with A (A1, A2) and B (B1), one drawing in each folder. B is
// made first: the order must not follow the order of making.
const QStringList kTree = {"C/B/b.vsd", "C/B/B1/b1.vsd", "C/c.vsd", "C/A/a.vsd", "C/A/A2/a2.vsd", "C/A/A1/a1.vsd"};

class FolderWalkTest : public ::testing::Test {
protected:
    testing::ScriptedDialogs dialogs;

    // The folder list of a walk from tree/top, relative to the root.
    QStringList walk(const FileTree &tree, FileSystem &disk, const QString &top = QStringLiteral("C"))
    {
        QStringList folders{tree.path(top) + QLatin1Char('/')};
        FolderWalk(dialogs, QStringLiteral("Velmora"), disk).GetSubDirectories2016(folders, true);
        return tree.relative(folders);
    }
    QStringList walk(const FileTree &tree, const QString &top = QStringLiteral("C"))
    {
        return walk(tree, diskFileSystem(), top);
    }
    // The files a walk from tree/top adds, relative to the root.
    // Walked both ways: reading each folder twice, and once within a scan
    // that keeps what the walk read; the two must agree.
    QStringList added(const FileTree &tree, const QString &pattern, FileSystem &disk,
                      const QString &top = QStringLiteral("C"))
    {
        QStringList result[2];
        for (const bool keep : {false, true}) {
            std::optional<FileSystem::ScanScope> scan;
            if (keep)
                scan.emplace(disk);
            QStringList folders{tree.path(top) + QLatin1Char('/')};
            FolderWalk(dialogs, QStringLiteral("Velmora"), disk).GetSubDirectories2016(folders, true);
            AddFolderFiles(folders, pattern, disk, [&](const QStringList &paths) { result[keep] << paths; });
        }
        EXPECT_EQ(result[0], result[1]) << "a scan that keeps its listings adds the same files";
        return tree.relative(result[1]);
    }
    QStringList added(const FileTree &tree, const QString &pattern) { return added(tree, pattern, diskFileSystem()); }
};

TEST_F(FolderWalkTest, FoldersComeBreadthFirstInListingOrder)
{
    FileTree tree(kTree);
    EXPECT_EQ(walk(tree), (QStringList{"C/", "C/A/", "C/B/", "C/A/A1/", "C/A/A2/", "C/B/B1/"}));
    EXPECT_EQ(added(tree, "*.vsd"),
              (QStringList{"C/c.vsd", "C/A/a.vsd", "C/B/b.vsd", "C/A/A1/a1.vsd", "C/A/A2/a2.vsd", "C/B/B1/b1.vsd"}));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(FolderWalkTest, StarAddsEveryFileButTildeNamesAndHiddenArchiveFiles)
{
    FileTree tree({"C/plan.vsd", "C/notes.txt", "C/README", "C/~$plan.vsd", "C/~tmp", "C/.hidden.vsd",
                   "C/.readonly.vsd", "C/sub/ok.bin", "C/sub/.cache"});
    ASSERT_EQ(::chmod(QFile::encodeName(tree.path("C/.readonly.vsd")).constData(), 0444), 0);
    tree.link("C/link.vsd", "plan.vsd");
    tree.link("C/dangling.vsd", "missing.vsd");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path("C/pipe.vsd")).constData(), 0644), 0);

    // Hidden read-only (35) and a link to a file (1056) are not hidden plus
    // archive; a dangling link and a pipe are no present files.
    EXPECT_EQ(added(tree, "*.*"),
              (QStringList{"C/.readonly.vsd", "C/link.vsd", "C/notes.txt", "C/plan.vsd", "C/README", "C/sub/ok.bin"}));
}

TEST_F(FolderWalkTest, TheExtensionMatchesLetterCaseAside)
{
    FileTree tree({"C/PLAN.VSD", "C/b.Vsd", "C/c.vsdx", "C/d.vsd.bak", "C/vsd", "C/x/Straße.VSD"});
    EXPECT_EQ(added(tree, "*.vsd"), (QStringList{"C/b.Vsd", "C/PLAN.VSD", "C/x/Straße.VSD"}));
    EXPECT_EQ(added(tree, "*.vs*"), (QStringList{"C/b.Vsd", "C/c.vsdx", "C/d.vsd.bak", "C/PLAN.VSD", "C/x/Straße.VSD"}));
}

TEST(FilePattern, MatchesAsTheWindowsListingDoes)
{
    const struct {
        const char *name;
        const char *pattern;
        bool matches;
    } cases[] = {
        {"README", "*.*", true},     {"a.b.c", "*.*", true},        {"plan", "plan.*", true},
        {"a.vsdx", "*.vs*", true},   {"a.txt", "*.vs*", false},     {"ÄRGER.VSD", "ärger.vsd", true},
        {"a.vsd", "*..vsd", false},  {"a..vsd", "*..vsd", true},    {"x", "?", true},
        {"xy", "?", false},          {"abcabc", "*a*bc", true},      {"abcab", "*a*bc", false},
        {"star*name", "star*", true}, {"", "*", true},               {"a", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesFilePattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.matches)
            << c.name << " / " << c.pattern;
}

TEST_F(FolderWalkTest, HiddenSystemFoldersAreLeftOutWithEverythingBelow)
{
    FileTree tree(kTree);
    const struct {
        int value;
        bool walked;
    } cases[] = {{22, false}, {1046, false}, {22 + 32, true}, {16 + 2, true}, {1040, true}};
    for (const auto &c : cases) {
        FakeDisk disk(tree);
        disk.attributeOf["C/A/"] = c.value;
        const QStringList expected = c.walked
                                         ? QStringList{"C/", "C/A/", "C/B/", "C/A/A1/", "C/A/A2/", "C/B/B1/"}
                                         : QStringList{"C/", "C/B/", "C/B/B1/"};
        EXPECT_EQ(walk(tree, disk), expected) << c.value;
    }

    // The chosen folder itself keeps its files, but nothing below it is walked.
    FakeDisk disk(tree);
    disk.attributeOf["C/"] = 22;
    EXPECT_EQ(added(tree, "*.vsd", disk), QStringList{"C/c.vsd"});
}

TEST_F(FolderWalkTest, AFolderThatCannotBeListedIsDroppedAndItsSiblingsAreScanned)
{
    FileTree tree(kTree);
    for (const int number : {errors::PermissionDenied, errors::PathNotFound}) {
        FakeDisk disk(tree);
        disk.listingFailure["C/A/"] = number;
        EXPECT_EQ(added(tree, "*.vsd", disk), (QStringList{"C/c.vsd", "C/B/b.vsd", "C/B/B1/b1.vsd"})) << number;
        EXPECT_TRUE(dialogs.calls.empty()) << "dropped silently";
    }
    // The first folder of a level fails as well as the last.
    FakeDisk disk(tree);
    disk.listingFailure["C/B/"] = errors::PermissionDenied;
    disk.listingFailure["C/A/A1/"] = errors::PermissionDenied;
    EXPECT_EQ(walk(tree, disk), (QStringList{"C/", "C/A/", "C/A/A2/"}));
}

TEST_F(FolderWalkTest, AFolderWithoutReadPermissionIsDroppedOnTheRealDisk)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder; the injected failure above covers this";
    FileTree tree(kTree);
    ASSERT_EQ(::chmod(QFile::encodeName(tree.path("C/A")).constData(), 0), 0);
    const QStringList files = added(tree, "*.vsd");
    ::chmod(QFile::encodeName(tree.path("C/A")).constData(), 0755);
    EXPECT_EQ(files, (QStringList{"C/c.vsd", "C/B/b.vsd", "C/B/B1/b1.vsd"}));
}

TEST_F(FolderWalkTest, OtherListingErrorsShowTheWalksOwnBoxAndKeepTheFolder)
{
    FileTree tree(kTree);
    FakeDisk disk(tree);
    disk.listingFailure["C/A/"] = 75;
    EXPECT_EQ(walk(tree, disk), (QStringList{"C/", "C/A/", "C/B/", "C/B/B1/"}));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const testing::DialogCall &box = dialogs.calls[0];
    EXPECT_EQ(box.title, "Velmora");
    EXPECT_EQ(box.icon, MessageIcon::Exclamation);
    EXPECT_EQ(box.text, errorBoxText("Listing failed (75)", folderWalkLocation(), 108));
    EXPECT_TRUE(box.text.contains("\r\nin Halvorn2021/08/31.AddFolder.GetSubDirectories2016 at line 108\r\r"));
}

TEST_F(FolderWalkTest, LinksBackIntoTheTreeAreWalkedOnce)
{
    FileTree tree(kTree);
    tree.link("C/A/up", "..");             // back to C
    tree.link("C/B/self", ".");            // B itself
    tree.link("C/A/A1/cousin", "../../B"); // across to B
    tree.link("C/A/A2/top", tree.root());  // above the chosen folder
    const QStringList folders = walk(tree);
    EXPECT_EQ(folders, (QStringList{"C/", "C/A/", "C/B/", "C/A/A1/", "C/A/A2/", "C/B/B1/", "C/A/A2/top/"}));
    // The root above C leads to C only, which has been walked.
    EXPECT_EQ(added(tree, "*.vsd").size(), 6);
}

TEST_F(FolderWalkTest, ARealFolderWinsOverALinkToIt)
{
    FileTree tree({"C/B/b.vsd"});
    tree.link("C/0link", "B");  // listed before B
    EXPECT_EQ(walk(tree), (QStringList{"C/", "C/B/"}));
    EXPECT_EQ(added(tree, "*.vsd"), QStringList{"C/B/b.vsd"});
}

TEST_F(FolderWalkTest, FolderNamesTheSystemCanHoldAreWalkedUnsafeOnesLeftOut)
{
    // File names are UTF-8 here, which holds every character: only control
    // characters, "?" and what cannot be held are left out.
    const struct {
        QString name;
        bool walked;
    } cases[] = {
        {QStringLiteral("Straße"), true},           {QStringLiteral("café déjà"), true},
        {QString::fromUtf8("Дмитрий"), true},        {QString::fromUtf8("Ελληνικά"), true},
        {QString::fromUtf8("図面"), true},           {QString::fromUtf8("plan 📐"), true},
        {QString::fromUtf8("€uro"), true},           {QString::fromUtf8("wait…"), true},
        {QString::fromUtf8("ÿ nbsp"), true},
        {QStringLiteral("ctl"), false},          {QStringLiteral("tab	"), false},
        {QStringLiteral("del"), false},          {QString::fromUtf8("c1"), false},
        {QString::fromUtf8("c1"), false},      {QStringLiteral("q?x"), false},
    };
    for (const auto &c : cases) {
        FileTree tree({"C/" + c.name + "/inner/x.vsd"});
        const QStringList expected = c.walked ? QStringList{"C/" + c.name + "/inner/x.vsd"} : QStringList{};
        EXPECT_EQ(added(tree, "*.vsd"), expected) << c.name.toStdString();
        EXPECT_EQ(HasUnsafeCharacters(c.name), !c.walked) << c.name.toStdString();
    }
    // Text that names no file: a lone surrogate, or the replacement for
    // bytes that were no valid UTF-8.
    EXPECT_TRUE(HasUnsafeCharacters(QString(QChar(0xD800)) + QStringLiteral("x")));
    EXPECT_TRUE(HasUnsafeCharacters(QStringLiteral("x") + QChar(0xDC00)));
    EXPECT_TRUE(HasUnsafeCharacters(QString(QChar::ReplacementCharacter)));

    // A folder whose name's bytes are no valid UTF-8, with a sibling that is.
    FileTree tree({"C/ok/x.vsd"});
    const QByteArray bad = QFile::encodeName(tree.path("C")) + "/bad\xff\xfe";
    ASSERT_EQ(::mkdir(bad.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((bad + "/inner").constData(), 0755), 0);
    const int file = ::open((bad + "/inner/y.vsd").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    EXPECT_EQ(added(tree, "*.vsd"), QStringList{"C/ok/x.vsd"});
    // Qt cannot name these to remove them with the tree.
    ::unlink((bad + "/inner/y.vsd").constData());
    ::rmdir((bad + "/inner").constData());
    ::rmdir(bad.constData());
    EXPECT_TRUE(dialogs.calls.empty());
}

// Names the system holds in bytes that are no valid UTF-8, files in the
// walked folders: found by their bytes, which the program's other file
// operations take as they are.
TEST_F(FolderWalkTest, FilesWhoseNamesAreNoValidUtf8AreFoundByTheirBytes)
{
    FileTree tree({"C/ok/x.vsd"});
    tree.addBytes("C/bad\xff.vsd");
    tree.addBytes("C/ok/odd\xfe.vsd");
    tree.addBytes("C/ok/notes\xfe.txt");
    EXPECT_EQ(added(tree, "*.vsd"), (QStringList{common::decodeNativePath(QByteArray("C/bad\xff.vsd")),
                                                 common::decodeNativePath(QByteArray("C/ok/odd\xfe.vsd")), "C/ok/x.vsd"}));
    const QString bad = tree.bytesPath("C/bad\xff.vsd");
    EXPECT_TRUE(IsFilePresent(bad));
    EXPECT_TRUE(PathExists(bad));
    EXPECT_EQ(FileAttributes(bad), attribute::Archive);
    EXPECT_EQ(ListFolderFiles(tree.bytesPath("C/ok"), "*"),
              (QStringList{common::decodeNativePath(QByteArray("notes\xfe.txt")), common::decodeNativePath(QByteArray("odd\xfe.vsd")),
                           "x.vsd"}));
}

// Folders with such names are left out, as before; the walk keeps a note
// of them, at every level, for the user to be told.
TEST_F(FolderWalkTest, FoldersWhoseNamesAreNoValidUtf8AreLeftOutAndNoted)
{
    FileTree tree({"C/ok/x.vsd"});
    tree.addBytes("C/dir\xfe/inner.vsd");
    tree.addBytes("C/ok/deep\xff\xfe/y.vsd");
    QStringList folders{tree.path("C") + QLatin1Char('/')};
    FolderWalk walk(dialogs, QStringLiteral("Velmora"));
    walk.GetSubDirectories2016(folders, true);
    EXPECT_EQ(tree.relative(folders), (QStringList{"C/", "C/ok/"}));
    EXPECT_EQ(walk.undecodableFolders(), (QStringList{tree.bytesPath("C/dir\xfe"), tree.bytesPath("C/ok/deep\xff\xfe")}));

    // A second walk forgets what the first noted.
    QStringList again{tree.path("C/ok") + QLatin1Char('/')};
    walk.GetSubDirectories2016(again, true);
    EXPECT_EQ(walk.undecodableFolders(), QStringList{tree.bytesPath("C/ok/deep\xff\xfe")});
    EXPECT_TRUE(dialogs.calls.empty());
}

// A file system of the given type mounted over a folder for the life of
// the object; mounting needs root, so mounted() says whether it happened.
class Mount {
public:
    Mount(const QString &folder, const char *type) : folder_(QFile::encodeName(folder))
    {
        mounted_ = ::mount(type, folder_.constData(), type, 0, nullptr) == 0;
    }
    ~Mount()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;
    bool mounted() const { return mounted_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

TEST_F(FolderWalkTest, KernelFileSystemsAreNotEnteredWhicheverWayTheyAreReached)
{
    if (!QFileInfo(QStringLiteral("/proc/self")).exists())
        GTEST_SKIP() << "no /proc on this machine";
    // Links into /proc and /sys inside the tree: followed like any link,
    // they lead onto the kernel's file systems, which are left out.
    FileTree tree({"C/c.vsd", "C/A/a.vsd"});
    tree.link("C/proc", "/proc");
    if (QFileInfo(QStringLiteral("/sys/kernel")).isDir())
        tree.link("C/sys", "/sys");
    EXPECT_EQ(walk(tree), (QStringList{"C/", "C/A/"}));
    EXPECT_EQ(added(tree, "*"), (QStringList{"C/c.vsd", "C/A/a.vsd"}));

    // Chosen itself: nothing of it is listed, not even its own files.
    for (const QString &top : {QStringLiteral("/proc/"), QStringLiteral("/proc/self/")}) {
        QStringList folders{top};
        FolderWalk(dialogs, QStringLiteral("Velmora"), diskFileSystem()).GetSubDirectories2016(folders, true);
        EXPECT_TRUE(folders.isEmpty()) << top.toStdString() << ": " << folders.join(' ').left(200).toStdString();
        QStringList files;
        AddFolderFiles(folders, "*.*", diskFileSystem(), [&](const QStringList &paths) { files << paths; });
        EXPECT_TRUE(files.isEmpty());
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(FolderWalkTest, TheFileSystemTypeDecidesNotTheFoldersPath)
{
    // A kernel file system mounted under an ordinary name is left out; an
    // ordinary one mounted where the kernel's usually are is walked.
    FileTree tree({"C/c.vsd", "C/drawings/", "C/sys/", "C/share/"});
    Mount kernel(tree.path("C/drawings"), "proc");
    Mount share(tree.path("C/sys"), "tmpfs");
    if (!kernel.mounted() || !share.mounted())
        GTEST_SKIP() << "mounting needs root";
    tree.add("C/sys/s.vsd");
    tree.add("C/share/x.vsd");
    EXPECT_EQ(walk(tree), (QStringList{"C/", "C/share/", "C/sys/"}));
    EXPECT_EQ(added(tree, "*.vsd"), (QStringList{"C/c.vsd", "C/share/x.vsd", "C/sys/s.vsd"}));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(FolderWalkTest, AFolderGoneBeforeItsAttributesAreReadIsLeftOutQuietly)
{
    // Process folders come and go between a listing and the next look at
    // them: nothing the user can act on, so no box.
    class GoneDisk : public FakeDisk {
    public:
        using FakeDisk::FakeDisk;
        std::set<QString> gone;
        int attributes(const QString &path) override
        {
            if (gone.count(QDir(path).dirName()))
                throw errors::fileNotFound();
            return FakeDisk::attributes(path);
        }
    };
    FileTree tree(kTree);
    GoneDisk disk(tree);
    disk.gone = {"B", "A1"};
    EXPECT_EQ(walk(tree, disk), (QStringList{"C/", "C/A/", "C/A/A2/"}));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(FolderWalkTest, LongFolderPathsAreNotWalkedIntoButKeepTheirFiles)
{
    FileTree probe;
    // A folder whose path with its separator reaches 260 characters.
    const QString prefix = probe.root() + "/C/";
    const QString longName(260 - prefix.size() - 1, QLatin1Char('n'));
    FileTree tree({"C/" + longName + "/x.vsd", "C/" + longName + "/deeper/y.vsd"});
    // Same length of root: both come from the same template.
    ASSERT_EQ(tree.root().size(), probe.root().size());
    EXPECT_EQ(added(tree, "*.vsd"), QStringList{"C/" + longName + "/x.vsd"});

    const QString shorterName(longName.size() - 1, QLatin1Char('n'));
    FileTree shorter({"C/" + shorterName + "/deeper/y.vsd"});
    EXPECT_EQ(added(shorter, "*.vsd"), QStringList{"C/" + shorterName + "/deeper/y.vsd"});
}

TEST_F(FolderWalkTest, AFolderEndingInASeparatorGivesCleanPaths)
{
    // As a root folder does: its name already ends in the separator.
    FileTree tree({"C/c.vsd", "C/A/a.vsd"});
    QStringList folders{tree.path("C") + "//"};
    FolderWalk(dialogs, "Velmora").GetSubDirectories2016(folders, true);
    QStringList files;
    AddFolderFiles(folders, "*.vsd", diskFileSystem(), [&](const QStringList &paths) { files << paths; });
    EXPECT_EQ(files, (QStringList{tree.path("C/c.vsd"), tree.path("C/A/a.vsd")}));

    EXPECT_TRUE(diskFileSystem().isRootFolder("/"));
    EXPECT_TRUE(diskFileSystem().isRootFolder("//"));
    EXPECT_FALSE(diskFileSystem().isRootFolder(tree.root()));
}

TEST(FileAttributes, PosixFactsMapOntoTheAttributeValues)
{
    FileTree tree({"f", ".h", "r", "d/", ".hd/"});
    ASSERT_EQ(::chmod(QFile::encodeName(tree.path("r")).constData(), 0444), 0);
    tree.link("lf", "f");
    tree.link("ld", "d");
    tree.link("gone", "nothing");
    const struct {
        const char *entry;
        int value;
    } cases[] = {{"f", 32}, {".h", 34}, {"r", 33}, {"d", 16}, {"d/", 16}, {".hd", 18}, {".hd/", 18},
                 {"lf", 1056}, {"ld", 1040}, {"gone", 1024}};
    for (const auto &c : cases)
        EXPECT_EQ(FileAttributes(tree.path(c.entry)), c.value) << c.entry;
    EXPECT_EQ(FileAttributes("/") & attribute::Directory, attribute::Directory);

    try {
        FileAttributes(tree.path("missing"));
        ADD_FAILURE() << "no error for a missing file";
    } catch (const AppError &error) {
        EXPECT_EQ(error.number(), errors::FileNotFound);
    }
    EXPECT_TRUE(IsFilePresent(tree.path("f")));
    EXPECT_TRUE(IsFilePresent(tree.path("lf")));
    EXPECT_FALSE(IsFilePresent(tree.path("d")));
    EXPECT_FALSE(IsFilePresent(tree.path("gone")));
    EXPECT_FALSE(IsFilePresent(QString()));
}

TEST(ListFolderFiles, NamesThePresentFilesSortedHiddenOnesIncluded)
{
    FileTree tree({"S/b.vsdx", "S/A.vdx", "S/.h.vsd", "S/~$lock.vsd", "S/sub/x.vsd"});
    EXPECT_EQ(ListFolderFiles(tree.path("S"), "*.*"), (QStringList{".h.vsd", "A.vdx", "b.vsdx", "~$lock.vsd"}));
    EXPECT_EQ(ListFolderFiles(tree.path("S") + "/", "*.vdx"), QStringList{"A.vdx"});
    EXPECT_TRUE(ListFolderFiles(tree.path("missing"), "*.*").isEmpty());
}

}  // namespace
}  // namespace velmora::folderwalk
