#include "app/fileurls.h"
#include "common/nativepath.h"
#include "filesources_fixture.h"
#include "folderwalk/folderaccess.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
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

    // Only what names no local file at all is refused.
    auto remote = files({});
    remote->setUrls({QUrl("https://example.com/x.vsd"), QUrl("file://elsewhere/srv/y.vsd")});
    EXPECT_FALSE(dragOver(*remote).first);

    EXPECT_FALSE(drop(*text(tree.path("a.vsd"))));
    EXPECT_TRUE(entries().isEmpty());
}

// As file managers and browsers offer them: a comment line, local files
// named through a host, a web address and another machine's file among
// them, and a name whose bytes are no valid UTF-8. The local files are
// added, in order; the rest is left out.
TEST_F(DragAndDrop, AUriListAddsItsLocalFilesWhateverElseItHolds)
{
    FileTree tree({"a.vsd", "b.vsd", "c.vsd"});
    tree.addBytes("bad\xff.vsd");
    const QByteArray path = QUrl::fromLocalFile(tree.root()).toEncoded().mid(int(qstrlen("file://")));
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"),
                  "# dragged from a file manager\r\n"
                  "file://localhost" + path + "/a.vsd\r\n"
                  "https://example.com/plans/x.vsd\r\n"
                  "file://" + QSysInfo::machineHostName().toUtf8() + path + "/b.vsd\r\n"
                  "file://elsewhere" + path + "/c.vsd\r\n"
                  "file://" + path + "/bad%FF.vsd\r\n");
    EXPECT_TRUE(dragOver(*data).first);
    EXPECT_TRUE(drop(*data));
    EXPECT_EQ(entries(), (QStringList{tree.path("a.vsd"), tree.path("b.vsd"), tree.bytesPath("bad\xff.vsd")}));
    EXPECT_EQ(window->fileList().index(2, 0).data().toString(), common::displayPath(tree.root()) + "/bad\\377.vsd");
    EXPECT_TRUE(dialogs.calls.empty());
}

// A dropped folder holds a drawing and a folder whose names are no valid
// UTF-8. The drawing is added by its bytes; the folder is left out, as the
// folder scan leaves such folders out, and one box says so for the drop.
TEST_F(DragAndDrop, NamesThatAreNoValidUtf8AreAddedOrToldOf)
{
    FileTree tree({"A/ok.vsd", "B/b.vsd"});
    tree.addBytes("A/bad\xff.vsd");
    tree.addBytes("A/dir\xfe/inner.vsd");
    tree.addBytes("B/sub\xfe\xff/x.vsd");
    tree.addBytes("top\xfe/t.vsd");
    // As a file manager names them: each odd byte escaped.
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), fileUrl(tree.path("A")).toEncoded() + "\r\n"
                                                       + fileUrl(tree.path("B")).toEncoded() + "\r\n"
                                                       + fileUrl(tree.bytesPath("top\xfe")).toEncoded() + "\r\n");
    EXPECT_TRUE(drop(*data));
    EXPECT_EQ(entries(), (QStringList{tree.bytesPath("A/bad\xff.vsd"), tree.path("A/ok.vsd"), tree.path("B/b.vsd"),
                                      tree.bytesPath("top\xfe/t.vsd")}));
    EXPECT_EQ(dialogs.messages(),
              QStringList{"2 folders were left out with everything in them, as their names are not valid UTF-8:\r\n"
                          + common::displayPath(tree.root()) + "/A/dir\\376\r\n" + common::displayPath(tree.root())
                          + "/B/sub\\376\\377\r\n\r\nThe folder scan does not walk into such folders. Drop such a "
                            "folder itself onto the file list to add its files."});
}

// Data that gives its list only as URLs, not as the list's bytes.
TEST_F(DragAndDrop, UrlsAreTakenWhereTheListsBytesAreNotOffered)
{
    class UrlsOnly : public QMimeData {
    public:
        QList<QVariant> urls;
        QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }

    protected:
        QVariant retrieveData(const QString &, QMetaType type) const override
        {
            return type.id() == QMetaType::QByteArray ? QVariant() : QVariant(urls);
        }
    } data;
    FileTree tree({"a.vsd"});
    data.urls = {QUrl("https://example.com/x.vsd"), QUrl::fromLocalFile(tree.path("a.vsd"))};
    ASSERT_TRUE(data.data(QStringLiteral("text/uri-list")).isEmpty());
    EXPECT_TRUE(drop(data));
    EXPECT_EQ(entries(), QStringList{tree.path("a.vsd")});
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
    class Disk : public folderwalk::FileSystem {
    public:
        QString systemFolder;
        int attributes(const QString &path) override
        {
            return path == systemFolder ? folderwalk::kHiddenSystemLinkFolder : FileSystem::attributes(path);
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
