#include "filesources_fixture.h"
#include "folderwalk/folderaccess.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

#include <map>

namespace velmora {
namespace {

using testing::FileTree;

class DragAndDrop : public testing::FileSourcesTest {
protected:
    static std::unique_ptr<QMimeData> files(const QStringList &paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }
    static std::unique_ptr<QMimeData> text(const QString &content)
    {
        auto data = std::make_unique<QMimeData>();
        data->setText(content);
        return data;
    }

    QWidget *viewport() const { return window->listView1()->viewport(); }

    // A drag entering the file list with data: whether it was accepted, and
    // the action it left.
    std::pair<bool, Qt::DropAction> dragOver(const QMimeData &data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        QDragEnterEvent enter(QPoint(10, 10), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &enter);
        return {enter.isAccepted(), enter.dropAction()};
    }
    // Drags data onto the file list, releases it there and lets the event
    // loop add it. Whether the release was taken.
    bool drop(const QMimeData &data)
    {
        dragOver(data);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &event);
        QCoreApplication::processEvents();
        return event.isAccepted();
    }
};

TEST_F(DragAndDrop, OnlyAListOfLocalFilesIsAccepted)
{
    FileTree tree({"a.vsd"});
    const auto accepted = dragOver(*files({tree.path("a.vsd")}));
    EXPECT_TRUE(accepted.first);
    EXPECT_EQ(accepted.second, Qt::CopyAction) << "the list takes paths; the source keeps its files";

    const auto refused = dragOver(*text("some text"));
    EXPECT_FALSE(refused.first);
    EXPECT_EQ(refused.second, Qt::IgnoreAction);

    auto mixed = files({tree.path("a.vsd")});
    mixed->setUrls({QUrl::fromLocalFile(tree.path("a.vsd")), QUrl("https://example.com/x.vsd")});
    EXPECT_FALSE(dragOver(*mixed).first);

    EXPECT_FALSE(drop(*text(tree.path("a.vsd"))));
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(DragAndDrop, DroppedFoldersAreWalkedOneByOneAndFilesAddedAsTheyAre)
{
    FileTree tree({"A/a.vsd", "A/A1/a1.txt", "A/~$lock.vsd", "A/.hidden", "B/b.vsdx", "notes.txt"});
    const QString missing = tree.path("gone.vsd");
    EXPECT_TRUE(drop(*files({tree.path("A"), tree.path("notes.txt"), tree.path("B"), missing, tree.path("A")})));
    EXPECT_EQ(tree.relative(entries()),
              (QStringList{"A/a.vsd", "A/A1/a1.txt", "notes.txt", "B/b.vsdx", "A/a.vsd", "A/A1/a1.txt"}));
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(window->pointer(), Pointer::Default);

    window->fileList().clear();
    EXPECT_TRUE(drop(*files({tree.path("notes.txt"), tree.path("B")})));
    EXPECT_EQ(tree.relative(entries()), (QStringList{"notes.txt", "B/b.vsdx"}));
}

TEST_F(DragAndDrop, TheDropIsAddedFromTheEventLoopRightAfter)
{
    FileTree tree({"A/a.vsd"});
    const auto data = files({tree.path("A")});
    dragOver(*data);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_TRUE(entries().isEmpty()) << "the drag source is answered first";
    QCoreApplication::processEvents();
    EXPECT_EQ(tree.relative(entries()), QStringList{"A/a.vsd"});
}

TEST_F(DragAndDrop, HiddenSystemSubfoldersOfADroppedFolderAreLeftOut)
{
    class Disk : public filelist::FileSystem {
    public:
        QString systemFolder;
        int attributes(const QString &path) override
        {
            return path == systemFolder ? filelist::kHiddenSystemLinkFolder : FileSystem::attributes(path);
        }
    } disk;
    FileTree tree({"A/a.vsd", "A/System Volume Information/x.vsd", "A/System Volume Information/deep/y.vsd"});
    disk.systemFolder = tree.path("A/System Volume Information/");
    window->fileSources().setFileSystem(disk);
    drop(*files({tree.path("A")}));
    EXPECT_EQ(tree.relative(entries()), QStringList{"A/a.vsd"});
}

}  // namespace
}  // namespace velmora
