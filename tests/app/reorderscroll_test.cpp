// Drag-to-reorder driven by mouse events handed to the window's platform
// window, with the window at different heights on the screen: where the
// window stands must not change what a drag does to the list.
#include "filelist/filelistmodel.h"
#include "scripteddialogs.h"
#include "search/engineserver.h"
#include "startedwindowfixture.h"

#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class ReorderScroll : public testing::StartedWindow<search::EngineServer, ::testing::Test, testing::ScriptedDialogs> {
protected:
    void SetUp() override {}
    // A started window with twelve entries, shown with its top at the given
    // height on the screen.
    void open(int screenTop)
    {
        startWindow();
        for (int i = 1; i <= 12; ++i)
            window->fileList().AddFileEntry(QStringLiteral("%1.vsd").arg(i));
        ASSERT_TRUE(showWindow());
        window->move(40, screenTop);
        QCoreApplication::processEvents();
    }
    QTableView &list() const { return *window->listView1(); }
    QScrollBar &scrollBar() const { return *list().verticalScrollBar(); }
    // The middle of an entry's row, in window coordinates; rows count from 1.
    QPoint entryPoint(int row) const
    {
        const QRect rect = list().visualRect(window->fileList().index(row - 1, 0));
        return list().viewport()->mapTo(window.get(), QPoint(40, rect.center().y()));
    }
    QWindow *platformWindow() const { return window->windowHandle(); }
};

}  // namespace

TEST_F(ReorderScroll, WhereTheWindowStandsChangesNothing)
{
    const struct {
        const char *name;
        int screenTop;
        bool listBelow365;  // where the list's top then stands on the screen
    } placements[] = {{"at the top of the screen", 0, false}, {"low on the screen", 420, true}};
    for (const auto &placement : placements) {
        SCOPED_TRACE(placement.name);
        open(placement.screenTop);
        ASSERT_EQ(list().mapToGlobal(QPoint(0, 0)).y() >= 365, placement.listBelow365);
        const int visibleRows = list().viewport()->height() / list().rowHeight(0);
        ASSERT_GE(visibleRows, 3);

        // Down onto the last entry that shows whole, the mouse resting there
        // with the small moves a hand makes.
        const int last = visibleRows;
        QTest::mousePress(platformWindow(), Qt::LeftButton, {}, entryPoint(last - 1));
        const QPoint rest = entryPoint(last);
        for (int jitter : {0, 1, 0, 1, 0})
            QTest::mouseMove(platformWindow(), rest + QPoint(jitter, 0));
        QTest::mouseRelease(platformWindow(), Qt::LeftButton, {}, rest);

        QStringList expected;
        for (int i = 1; i <= 12; ++i)
            expected << QStringLiteral("%1.vsd").arg(i);
        expected.swapItemsAt(last - 2, last - 1);
        EXPECT_EQ(window->fileList().entries(), expected);
        EXPECT_EQ(scrollBar().value(), 0) << "the list does not scroll by itself";
        EXPECT_EQ(list().currentIndex().row(), last - 1);

        // Up onto the first entry shown in a scrolled list: it scrolls one
        // entry back, so the entry above comes into view.
        scrollBar().setValue(4);
        const int top = scrollBar().value() + 1;
        QTest::mousePress(platformWindow(), Qt::LeftButton, {}, entryPoint(top + 1));
        const QPoint over = entryPoint(top);
        QTest::mouseMove(platformWindow(), over);
        QTest::mouseRelease(platformWindow(), Qt::LeftButton, {}, over);
        EXPECT_EQ(scrollBar().value(), top - 2);
        EXPECT_EQ(window->fileList().entry(top), expected.at(top));
        EXPECT_EQ(window->fileList().entry(top + 1), expected.at(top - 1));
        window.reset();
    }
}

}  // namespace velmora
