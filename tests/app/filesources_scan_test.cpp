#include "common/nativepath.h"
#include "filesources_fixture.h"
#include "folderwalk/folderaccess.h"
#include "folderwalk/folderscan.h"
#include "shell/apperror.h"
#include "shell/errortrap.h"

#include <QPushButton>
#include <QSettings>
#include <QTableView>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace velmora {
namespace {

using testing::DialogCall;
using testing::FileTree;

const QStringList kTree = {"C/B/b.vsd", "C/B/B1/b1.vsd", "C/c.vsd", "C/A/a.vsd", "C/A/A2/a2.vsd", "C/A/A1/a1.vsd"};

// The disk, with stand-in attribute values and listing failures, noting the
// window's pointer and whether posted events were handled when files are
// listed.
class WatchedDisk : public folderwalk::FileSystem {
public:
    explicit WatchedDisk(MainWindow &window) : window_(window) {}

    std::map<QString, int> attributeOf;      // by folder path ending in "/"
    std::map<QString, int> listingFailure;   // error number, by folder path ending in "/"
    std::vector<Pointer> pointers;
    bool *postedEventHandled = nullptr;
    std::vector<bool> handledWhenListing;
    std::function<void()> onListing;  // as each folder is listed

    int attributes(const QString &path) override
    {
        if (auto it = attributeOf.find(path); it != attributeOf.end())
            return it->second;
        return FileSystem::attributes(path);
    }
    std::vector<folderwalk::SubFolder> subFolders(const QString &folder) override
    {
        if (auto it = listingFailure.find(folder); it != listingFailure.end())
            throw AppError(it->second, QStringLiteral("Listing failed"));
        return FileSystem::subFolders(folder);
    }
    std::vector<folderwalk::ListedFile> files(const QString &folder, const QString &pattern) override
    {
        pointers.push_back(window_.pointer());
        if (postedEventHandled)
            handledWhenListing.push_back(*postedEventHandled);
        if (onListing)
            onListing();
        return FileSystem::files(folder, pattern);
    }

private:
    MainWindow &window_;
};

class FolderScan : public testing::FileSourcesTest {
protected:
    // Answers the extension prompt and the folder browser, then clicks.
    void scan(const QString &extension, const std::optional<QString> &folder)
    {
        dialogs.inputs.push_back(extension);
        dialogs.folderResults.push_back(folder);
        click(6);
    }
};

TEST_F(FolderScan, AsksForTheExtensionAndTheFolderAndStoresBoth)
{
    FileTree tree(kTree);
    scan("VSD", tree.path("C"));

    ASSERT_EQ(dialogs.calls.size(), 2u);
    const DialogCall &prompt = dialogs.calls[0];
    EXPECT_EQ(prompt.kind, DialogCall::InputBox);
    EXPECT_EQ(prompt.text,
              "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)");
    EXPECT_EQ(prompt.title, window->applicationTitle());
    EXPECT_EQ(prompt.detail, "vsd");
    const DialogCall &browser = dialogs.calls[1];
    EXPECT_EQ(browser.kind, DialogCall::BrowseFolder);
    EXPECT_EQ(browser.text, "Please select folder:");
    EXPECT_EQ(browser.detail, "");

    EXPECT_EQ(settings.raw("Extension"), "VSD");
    EXPECT_EQ(settings.raw("LastFolder"), tree.path("C"));
    EXPECT_EQ(tree.relative(entries()),
              (QStringList{"C/c.vsd", "C/A/a.vsd", "C/B/b.vsd", "C/A/A1/a1.vsd", "C/A/A2/a2.vsd", "C/B/B1/b1.vsd"}));
    EXPECT_EQ(window->pointer(), Pointer::Default);

    // The next scan offers what was stored; the same folder twice adds its
    // files twice.
    dialogs.calls.clear();
    scan("vsd", tree.path("C"));
    EXPECT_EQ(dialogs.calls[0].detail, "VSD");
    EXPECT_EQ(dialogs.calls[1].detail, tree.path("C"));
    EXPECT_EQ(entries().size(), 12);
    EXPECT_EQ(entries().mid(6), entries().mid(0, 6));
}

TEST_F(FolderScan, SettingsAreStoredOnlyAtTheirMoments)
{
    FileTree tree({"C/x.vsd", "C/notes.txt"});
    const struct {
        const char *name;
        QString extension;
        std::optional<QString> folder;
        const char *storedExtension;  // nullptr: nothing stored
        bool browserShown;
    } cases[] = {
        {"nothing entered", "", tree.path("C"), nullptr, false},
        {"browser cancelled", "txt", std::nullopt, "txt", true},
        {"a file chosen", "*", tree.path("C/x.vsd"), "*", true},
    };
    for (const auto &c : cases) {
        {
            QSettings store(settings.path(), QSettings::IniFormat);
            store.remove("Velmora/Extension");
        }
        WriteSetting("LastFolder", "/old/place");
        dialogs.calls.clear();
        scan(c.extension, c.folder);
        if (!c.browserShown)
            dialogs.folderResults.clear();
        EXPECT_EQ(settings.has("Extension"), c.storedExtension != nullptr) << c.name;
        if (c.storedExtension) {
            EXPECT_EQ(settings.raw("Extension"), c.storedExtension) << c.name;
        }
        EXPECT_EQ(settings.raw("LastFolder"), "/old/place") << c.name;
        EXPECT_EQ(!callsOf(DialogCall::BrowseFolder).empty(), c.browserShown) << c.name;
        EXPECT_TRUE(entries().isEmpty()) << c.name;
        EXPECT_EQ(window->pointer(), Pointer::Default) << c.name;
    }
}

// The answer to the prompt is the extension as typed: "*" takes files of
// every extension and none, "txt" only .txt files. Which files a pattern
// takes (tilde names, hidden ones, letter case) the folder walk's own tests
// show.
TEST_F(FolderScan, TheAnswerStarAddsEveryFileAndAnExtensionOnlyItsOwn)
{
    FileTree tree({"C/plan.vsd", "C/notes.txt", "C/README", "C/sub/data.bin", "C/sub/list.TXT"});
    scan("*", tree.path("C"));
    EXPECT_EQ(tree.relative(entries()), (QStringList{"C/notes.txt", "C/plan.vsd", "C/README", "C/sub/data.bin",
                                                     "C/sub/list.TXT"}));
    window->fileList().clear();
    scan("txt", tree.path("C"));
    EXPECT_EQ(tree.relative(entries()), (QStringList{"C/notes.txt", "C/sub/list.TXT"}));
    EXPECT_EQ(settings.raw("Extension"), "txt");
}

TEST_F(FolderScan, AFolderEndingInItsSeparatorGivesSingleSeparators)
{
    FileTree tree({"C/c.vsd", "C/A/a.vsd"});
    scan("vsd", tree.path("C") + "/");
    EXPECT_EQ(entries(), (QStringList{tree.path("C/c.vsd"), tree.path("C/A/a.vsd")}));
}

TEST_F(FolderScan, FoldersNamedInAnyScriptAreScanned)
{
    // Linux names files in UTF-8: whatever it can hold is walked; a control
    // character still keeps a folder out.
    FileTree tree({QString::fromUtf8("C/Чертежи/Схема/a.vsd"), QString::fromUtf8("C/Σχέδια/b.vsd"),
                   QString::fromUtf8("C/図面/c.vsd"), QString::fromUtf8("C/📐 plans/d.vsd"),
                   QString::fromUtf8("C/€ 2024/e.vsd"), QStringLiteral("C/bell\a/f.vsd")});
    scan("vsd", tree.path("C"));
    EXPECT_EQ(tree.relative(entries()),
              (QStringList{QString::fromUtf8("C/Σχέδια/b.vsd"), QString::fromUtf8("C/€ 2024/e.vsd"),
                           QString::fromUtf8("C/図面/c.vsd"), QString::fromUtf8("C/📐 plans/d.vsd"),
                           QString::fromUtf8("C/Чертежи/Схема/a.vsd")}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Names the system holds in bytes that are no valid UTF-8: a drawing is
// added by its bytes and shown as \ooo; a folder is left out, as the scan
// leaves out folders it cannot name, and one box after the scan says so,
// once the window is no longer busy.
TEST_F(FolderScan, NamesThatAreNoValidUtf8AreAddedOrToldOf)
{
    FileTree tree({"C/ok.vsd", "C/notes.txt"});
    tree.addBytes("C/bad\xff.vsd");
    tree.addBytes("C/dir\xfe/inner.vsd");
    tree.addBytes("C/dir\xfe/deeper\xff/x.vsd");
    std::optional<Pointer> pointerAtBox;
    dialogs.onCall = [&](const DialogCall &call) {
        if (call.kind == DialogCall::Message)
            pointerAtBox = window->pointer();
    };
    scan("vsd", tree.path("C"));
    EXPECT_EQ(entries(), (QStringList{tree.bytesPath("C/bad\xff.vsd"), tree.path("C/ok.vsd")}));
    EXPECT_EQ(window->fileList().index(0, 0).data().toString(), common::displayPath(tree.root()) + "/C/bad\\377.vsd");
    ASSERT_EQ(callsOf(DialogCall::Message).size(), 1u);
    EXPECT_EQ(callsOf(DialogCall::Message)[0].title, window->applicationTitle());
    EXPECT_EQ(dialogs.messages()[0], "1 folder was left out with everything in it, as its name is not valid UTF-8:\r\n"
                                         + common::displayPath(tree.root())
                                         + "/C/dir\\376\r\n\r\nThe folder scan does not walk into such folders. "
                                           "Drop such a folder itself onto the file list to add its files.");
    EXPECT_EQ(pointerAtBox, Pointer::Default);
}

TEST(FileSourceMessages, ABoxNamesTenPathsAndCountsTheRest)
{
    QStringList folders;
    for (int i = 1; i <= 12; ++i)
        folders << QStringLiteral("/srv/d%1").arg(i) + QChar(0xdcfe);
    const QStringList lines = undecodableFoldersMessage(folders).split("\r\n");
    EXPECT_EQ(lines.first(), "12 folders were left out with everything in them, as their names are not valid UTF-8:");
    EXPECT_EQ(lines.mid(1, 11), (QStringList{"/srv/d1\\376", "/srv/d2\\376", "/srv/d3\\376", "/srv/d4\\376",
                                             "/srv/d5\\376", "/srv/d6\\376", "/srv/d7\\376", "/srv/d8\\376",
                                             "/srv/d9\\376", "/srv/d10\\376", "and 2 more"}));
}

TEST_F(FolderScan, SkippedAndRefusedFoldersLeaveTheirSiblingsScanned)
{
    FileTree tree(kTree);
    WatchedDisk disk(*window);
    disk.attributeOf[tree.path("C/A/")] = 22;
    disk.listingFailure[tree.path("C/B/B1/")] = errors::PermissionDenied;
    window->fileSources().setFileSystem(disk);
    scan("vsd", tree.path("C"));
    EXPECT_EQ(tree.relative(entries()), (QStringList{"C/c.vsd", "C/B/b.vsd"}));
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // Another listing error shows the walk's own box, titled with the
    // application title, and the scan goes on.
    disk.attributeOf.clear();
    disk.listingFailure = {{tree.path("C/A/"), 75}};
    scan("vsd", tree.path("C"));
    ASSERT_EQ(callsOf(DialogCall::Message).size(), 1u);
    EXPECT_EQ(callsOf(DialogCall::Message)[0].title, window->applicationTitle());
    EXPECT_EQ(callsOf(DialogCall::Message)[0].text, errorBoxText("Listing failed", folderwalk::folderWalkLocation(), 108));
    EXPECT_EQ(entries().size(), 2 + 4);
}

TEST_F(FolderScan, TheWindowIsBusyAndKeepsHandlingEventsDuringTheScan)
{
    FileTree tree(kTree);
    WatchedDisk disk(*window);
    bool handled = false;
    disk.postedEventHandled = &handled;
    window->fileSources().setFileSystem(disk);
    // Posted before the click; only a yield of the scan can handle it.
    QMetaObject::invokeMethod(window.get(), [&] { handled = true; }, Qt::QueuedConnection);
    scan("vsd", tree.path("C"));
    ASSERT_EQ(disk.pointers.size(), 6u);
    for (const Pointer pointer : disk.pointers)
        EXPECT_EQ(pointer, Pointer::Busy);
    EXPECT_TRUE(disk.handledWhenListing.front()) << "the walk yields before the files are listed";
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

TEST_F(FolderScan, TheWindowGoesOnHandlingEventsWhileTheFoldersAreListed)
{
    FileTree tree(kTree);
    WatchedDisk disk(*window);
    bool handled = false;
    disk.postedEventHandled = &handled;
    disk.onListing = [&] {
        if (disk.handledWhenListing.size() == 1)
            QMetaObject::invokeMethod(window.get(), [&] { handled = true; }, Qt::QueuedConnection);
        // A listing long enough that the next one is preceded by a yield.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    window->fileSources().setFileSystem(disk);
    scan("vsd", tree.path("C"));
    ASSERT_EQ(disk.handledWhenListing.size(), 6u);
    EXPECT_TRUE(disk.handledWhenListing[1]) << "posted while the first folder was listed, handled before the second";
    EXPECT_EQ(window->fileList().count(), 6);
}

TEST_F(FolderScan, PointingAtStartSearchingDoesNotLetTheListBeEmptiedDuringTheScan)
{
    FileTree tree(kTree);
    window->fileList().AddFileEntry(QStringLiteral("/kept.vsd"));
    // Handled in the scan's first yield.
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            window->hoverButton(7);
            window->pushButton(9)->click();
            window->listView1()->setCurrentIndex(window->listView1()->model()->index(0, 0));
            window->listView1DoubleClick();
        },
        Qt::QueuedConnection);
    scan("vsd", tree.path("C"));
    ASSERT_EQ(window->fileList().count(), 7);
    EXPECT_EQ(window->fileList().entry(1), "/kept.vsd");
}

}  // namespace
}  // namespace velmora
