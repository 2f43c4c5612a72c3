// A file list of 50,000 entries: adding them, a search run over all of them
// (through the stand-in automation server), drag-to-reorder, removal and
// clearing stay correct. Timings are printed by bench/load_bench.
#include "fakeserver.h"
#include "filelist/filelistmodel.h"
#include "results/resultsmodel.h"
#include "startedwindowfixture.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

namespace velmora {
namespace {

constexpr int kEntries = 50000;

QString entryPath(int i) { return QStringLiteral("/share/drawings %1/plan-%2.vsdx").arg(i / 1000).arg(i); }

class LoadFileList : public testing::StartedWindow<testing::FakeServer> {
protected:
    QStringList paths;

    void SetUp() override
    {
        startWindow();
        dialogs.calls.clear();
        server.created = 0;
        for (int i = 1; i <= kEntries; ++i)
            paths << entryPath(i);
    }
    filelist::FileListModel &list() { return window->fileList(); }

    // Picks an entry in the list view as a click does.
    void select(int position)
    {
        const QModelIndex index = list().index(position - 1, 0);
        window->listView1()->setCurrentIndex(index);
        window->listView1()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    }
};

TEST_F(LoadFileList, FiftyThousandEntriesAddOneByOneAndAtOnce)
{
    for (const QString &path : std::as_const(paths))
        list().AddFileEntry(path);
    list().AddFileEntries(paths);
    ASSERT_EQ(list().count(), 2 * kEntries);
    EXPECT_EQ(window->listView1()->model()->rowCount(), 2 * kEntries);
    EXPECT_EQ(list().entry(1), paths.first());
    EXPECT_EQ(list().entry(kEntries), paths.last());
    EXPECT_EQ(list().entry(kEntries + 1), paths.first());
    EXPECT_TRUE(list().IsInFileList(paths.last()));
    EXPECT_FALSE(list().IsInFileList(entryPath(kEntries + 1)));

    click(9);
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(window->listView1()->model()->rowCount(), 0);
}

TEST_F(LoadFileList, AFileDialogPickOfFiftyThousandIsTooManyAndAddsNothing)
{
    dialogs.openResults.push_back(paths);
    click(1);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("You've selected too many files to add."));
    EXPECT_EQ(list().count(), 0);
}

TEST_F(LoadFileList, ASearchRunOverFiftyThousandDrawingsFindsEveryRowInOrder)
{
    // Every 500th drawing holds the text, every 777th cannot be opened.
    QStringList expectedFiles;
    int unopenable = 0;
    for (int i = 1; i <= kEntries; ++i) {
        const QString &path = paths[i - 1];
        if (i % 777 == 0) {
            ++unopenable;
        } else {
            const bool holds = i % 500 == 0;
            server.drawings[path] = {testing::FakePage{QStringLiteral("Page-1"),
                                                       {QString(holds ? "valve %1" : "pipe %1").arg(i)}}};
            if (holds)
                expectedFiles << path;
        }
    }
    list().AddFileEntries(paths);
    window->text1()->setText(QStringLiteral("valve"));
    click(7);

    QStringList files;
    for (const auto &row : window->results().rows())
        files << row.file;
    EXPECT_EQ(files, expectedFiles);
    EXPECT_EQ(server.created, kEntries) << "one instance per drawing";
    EXPECT_EQ(server.live, 0) << "every instance quit";
    EXPECT_EQ(server.closedDocuments, kEntries - unopenable);
    const QStringList messages = dialogs.messages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), "Done.");
    EXPECT_EQ(dialogs.errorBoxes(QStringLiteral("PushButton7_Click")).filter(QStringLiteral("154: ")).size(),
              unopenable);
    EXPECT_EQ(window->pushButton(7)->text(), "Start Searching");
}

TEST_F(LoadFileList, ReorderingAndRemovingAtBothEndsOfALongList)
{
    list().AddFileEntries(paths);

    // Drag the first entry to the last position, one row at a time near the
    // end as a slow drag does, and the last one back to the top.
    window->listView1MouseDown();
    window->listView1ItemClick(1);
    window->listView1MouseMove(2, 330);
    window->listView1MouseUp();
    EXPECT_EQ(list().entry(1), paths[1]);
    EXPECT_EQ(list().entry(2), paths[0]);
    list().swapEntries(1, kEntries);
    EXPECT_EQ(list().entry(1), paths.last());
    EXPECT_EQ(list().entry(kEntries), paths[1]);

    // A double click removes the selected entry, wherever it stands.
    select(kEntries);
    window->listView1DoubleClick();
    select(1);
    window->listView1DoubleClick();
    select(kEntries / 2);
    window->listView1DoubleClick();
    ASSERT_EQ(list().count(), kEntries - 3);
    EXPECT_EQ(list().entry(1), paths[0]);
    EXPECT_FALSE(list().IsInFileList(paths.last()));
    EXPECT_FALSE(list().IsInFileList(paths[1]));

    // A busy window leaves the list alone.
    window->setPointer(Pointer::Busy);
    click(9);
    EXPECT_EQ(list().count(), kEntries - 3);
    window->setPointer(Pointer::Default);
    click(9);
    EXPECT_EQ(list().count(), 0);
}

}  // namespace
}  // namespace velmora
