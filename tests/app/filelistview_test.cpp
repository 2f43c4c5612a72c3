/*
 * Tests the file list of the started main window on the real drawing engine: reordering by
 * dragging, removal by double-click, the two clear buttons and the busy pointer, acceptance of
 * duplicate and non-drawing entries, and two path helpers. The fixture adds 1.vsd to 5.vsd to the
 * list. Its select and drag helpers call the window's list handlers directly, in the order press,
 * select, item click, moves and release.
 */
#include "app/mainwindow.h"
#include "filelist/filelistmodel.h"
#include "folderwalk/pathhelpers.h"
#include "results/resultsmodel.h"
#include "search/engineserver.h"
#include "startedwindowfixture.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {

namespace {

class FileListView : public testing::StartedWindow<search::EngineServer, ::testing::Test, testing::ScriptedDialogs> {
protected:
    void SetUp() override
    {
        startWindow();
        for (const char *entry : {"1.vsd", "2.vsd", "3.vsd", "4.vsd", "5.vsd"})
            list().AddFileEntry(entry);
    }
    filelist::FileListModel &list() { return window->fileList(); }
    // Rows here are numbered from 1 and the model's index from 0, so select(3) makes model row 2
    // current.
    void select(int row) { window->listView1()->setCurrentIndex(list().index(row - 1, 0)); }
    // Press on an entry, move over the given entries, release.
    void drag(int from, std::initializer_list<int> over)
    {
        window->listView1MouseDown();
        select(from);
        window->listView1ItemClick(from);
        for (int row : over)
            window->listView1MouseMove(row, 330);
        window->listView1MouseUp();
    }
};

}  // namespace

TEST_F(FileListView, DraggingAnEntryDownMovesItOnePositionAtATime)
{
    // Passing over 4 swaps 3 with 4, then passing over 5 swaps it with 5, so 3.vsd ends last, at
    // model row 4.
    drag(3, {4, 5});
    EXPECT_EQ(list().entries(), (QStringList{"1.vsd", "2.vsd", "4.vsd", "5.vsd", "3.vsd"}));
    EXPECT_EQ(window->listView1()->currentIndex().row(), 4);
    EXPECT_FALSE(window->reordering());
}

TEST_F(FileListView, AJumpSwapsOnlyTheTwoEntries)
{
    // Going straight from 3 to 5 swaps only those two, which leaves 4.vsd where it was.
    drag(3, {5});
    EXPECT_EQ(list().entries(), (QStringList{"1.vsd", "2.vsd", "5.vsd", "4.vsd", "3.vsd"}));
}

TEST_F(FileListView, EqualTextsAreNeverSwappedAndMovesWithoutAPressDoNothing)
{
    // A second 3.vsd at row 6. Dragging the first 3.vsd onto it must leave both copies and 4.vsd
    // in place.
    list().AddFileEntry("3.vsd");
    drag(3, {6});
    EXPECT_EQ(list().entry(3), "3.vsd");
    EXPECT_EQ(list().entry(6), "3.vsd");
    EXPECT_EQ(list().entry(4), "4.vsd");

    window->listView1MouseMove(1, 330);  // the button is up
    EXPECT_EQ(list().entry(1), "1.vsd");
    window->listView1MouseDown();
    // Row 0 stands for no entry under the mouse, since entries count from 1.
    window->listView1MouseMove(0, 330);  // no entry under the mouse
    window->listView1MouseUp();
    EXPECT_EQ(list().count(), 6);
}

TEST_F(FileListView, DoubleClickRemovesTheSelectedEntryUnlessBusy)
{
    select(2);
    // While the pointer shows busy, a double-click removes nothing.
    window->setPointer(Pointer::Busy);
    window->listView1DoubleClick();
    EXPECT_EQ(list().count(), 5);

    window->setPointer(Pointer::Default);
    window->listView1DoubleClick();
    EXPECT_EQ(list().entries(), (QStringList{"1.vsd", "3.vsd", "4.vsd", "5.vsd"}));

    window->listView1()->selectionModel()->clearSelection();
    window->listView1DoubleClick();
    EXPECT_EQ(list().count(), 4) << "nothing selected, nothing removed";
}

TEST_F(FileListView, ClearListEmptiesOnlyTheFileListAndNotWhileBusy)
{
    window->results().AddResultRow("a.vsd", "P", "t");
    window->setPointer(Pointer::Busy);
    window->pushButton(9)->click();
    EXPECT_EQ(list().count(), 5);

    window->setPointer(Pointer::Default);
    window->pushButton(9)->click();
    EXPECT_EQ(list().count(), 0);
    // Button 9 empties only the file list; the one result row stays.
    EXPECT_EQ(window->results().ResultCount(), 1);
    window->pushButton(9)->click();
    EXPECT_TRUE(dialogs.calls.empty()) << "clearing an empty list says nothing";
    // The header keeps its leading space after the list is cleared.
    EXPECT_EQ(list().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), " Visio File(s)");
}

TEST_F(FileListView, TheResultsClearListWorksEvenWhileBusy)
{
    window->results().AddResultRow("a.vsd", "P", "t");
    window->setPointer(Pointer::Busy);
    // Button 2 clears the results even while the pointer is busy.
    window->pushButton(2)->click();
    EXPECT_EQ(window->results().ResultCount(), 0);
}

TEST_F(FileListView, DuplicatesAndAnyTextAreAccepted)
{
    list().AddFileEntry("1.vsd");
    list().AddFileEntry("notes.txt");
    EXPECT_EQ(list().count(), 7);
    EXPECT_TRUE(list().IsInFileList("1.vsd"));
    EXPECT_FALSE(list().IsInFileList("1.VSD")) << "the comparison is case-sensitive";
}

TEST(PathHelpers, CleanPathMakesDoubledSeparatorsSingle)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"", ""},
        {"/media/share//plan.vsd", "/media/share/plan.vsd"},
        {"/a///b", "/a//b"},
        {"/a////b", "/a//b"},
        {"//server/share//x.vsd", "/server/share/x.vsd"},
        {"relative/name.vsd", "relative/name.vsd"},
    };
    // The cases show a single pass that turns each non-overlapping pair of separators into one:
    // three become two, four become two, and a leading "//" becomes "/".
    for (const auto &c : cases)
        EXPECT_EQ(folderwalk::CleanPath(c.in), c.out) << c.in;
}

TEST(PathHelpers, PathExistsNeverFails)
{
    QTemporaryDir dir;
    EXPECT_TRUE(folderwalk::PathExists(dir.path()));
    EXPECT_FALSE(folderwalk::PathExists(dir.filePath("missing.vsd")));
    // An empty path reports false without failing.
    EXPECT_FALSE(folderwalk::PathExists(""));
}

}  // namespace velmora
