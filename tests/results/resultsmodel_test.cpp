/*
 * Tests ResultsModel, the table of search results, through both its 1-based accessors
 * (ResultField, ResultColumnTitle, IsResultChecked) and the Qt item-model interface with 0-based
 * indexes. QAbstractItemModelTester checks the model's signals and counts at every change. With
 * deferred publishing, the accessors read rows as soon as they are added, while views see them
 * only after publishRows, in one rowsInserted per batch. Clearing resets the model and discards
 * rows still waiting to be shown.
 */
#include "results/resultsmodel.h"
#include "shell/apperror.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {

namespace {

// Adds the three columns every test expects and returns the same model, so it can be passed
// straight to the tester.
results::ResultsModel &withColumns(results::ResultsModel &model)
{
    for (const char *title : {"File", "Page", "Text"})
        model.addColumn(title);
    return model;
}

}  // namespace

TEST(ResultsModel, ReadsByPositionAndReportsOutOfRange)
{
    results::ResultsModel model;
    // Fatal mode aborts the test at the very change that leaves the model's signals or counts
    // inconsistent.
    QAbstractItemModelTester tester(&withColumns(model), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.AddResultRow("a.vsd", "Page-1", "...x...");
    model.AddResultRow("b.vsd", "", "y");
    EXPECT_EQ(model.ResultCount(), 2);
    // ResultField counts rows and columns from 1, so (2, 1) is the second row's file; an empty
    // page reads back as an empty string.
    EXPECT_EQ(model.ResultField(2, 1), "b.vsd");
    EXPECT_EQ(model.ResultField(2, 2), "");
    EXPECT_EQ(model.ResultColumnTitle(3), "Text");
    EXPECT_FALSE(model.IsResultChecked(1)) << "rows are added unticked";
    // Ticking through the view's 0-based index(0, 0) shows up as row 1 in IsResultChecked.
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(model.IsResultChecked(1));

    // Row 0, row 3 of two, column 0 and column 4 of three each fall outside the 1-based range and
    // must throw SubscriptOutOfRange.
    for (auto [row, column] : {std::pair{0, 1}, {3, 1}, {1, 0}, {1, 4}}) {
        try {
            model.ResultField(row, column);
            ADD_FAILURE() << row << "," << column;
        } catch (const AppError &error) {
            EXPECT_EQ(error.number(), errors::SubscriptOutOfRange);
        }
    }
    model.ClearResults();
    // After clearing, even row 1 is out of range.
    EXPECT_THROW(model.ResultField(1, 1), AppError);
}

TEST(ResultsModel, ACellShowsLineBreaksAsMarksAndKeepsTheTextItself)
{
    const struct {
        QString stored;
        QString shown;
    } cases[] = {
        {"one line", "one line"},
        {"...pump\nvalve 7...", "...pump\u21b5valve 7..."},
        {"a\r\nb\rc\u2028d\u2029e\vf\x0cg\u0085h", "a\u21b5b\u21b5c\u21b5d\u21b5e\u21b5f\u21b5g\u21b5h"},
        {"\n\nx\tz", "\u21b5\u21b5x\tz"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        results::ResultsModel model;
        withColumns(model);
        model.AddResultRow(c.stored, c.stored, c.stored);
        for (int column = 0; column < 3; ++column) {
            // Only the display role swaps breaks for the mark; the tooltip and ResultField keep
            // the stored text.
            EXPECT_EQ(model.data(model.index(0, column), Qt::DisplayRole).toString(), c.shown);
            EXPECT_EQ(model.data(model.index(0, column), Qt::ToolTipRole).toString(), c.stored);
            EXPECT_EQ(model.ResultField(1, column + 1), c.stored) << "what is saved, copied and exported";
        }
    }
}

TEST(ResultsModel, DeferredRowsAreReadableAtOnceAndShownInOneBatch)
{
    results::ResultsModel model;
    QAbstractItemModelTester tester(&withColumns(model), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setDeferredPublishing(true);
    for (int i = 0; i < 5; ++i)
        model.AddResultRow("a.vsd", "P", QString::number(i));
    EXPECT_EQ(model.ResultCount(), 5);
    EXPECT_EQ(model.ResultField(5, 3), "4");
    // While deferred, the view sees no rows although the accessors already read five.
    EXPECT_EQ(model.rowCount(), 0);
    model.publishRows();
    EXPECT_EQ(model.rowCount(), 5);
    // publishRows announces all five rows in a single rowsInserted.
    EXPECT_EQ(inserted.count(), 1);
    model.AddResultRow("b.vsd", "P", "5");
    // Turning deferral off shows the waiting row at once.
    model.setDeferredPublishing(false);
    EXPECT_EQ(model.rowCount(), 6);
    model.ClearResults();
    EXPECT_EQ(model.rowCount(), 0);
}

// A long run as the window makes it: rows added while deferred and shown in
// batches, ticks on rows shown and not yet shown, and a clear with rows still
// waiting; the checker sees every step.
TEST(ResultsModel, ALongDeferredRunStaysConsistentThroughTicksAndAClear)
{
    constexpr int kRows = 20000;
    constexpr int kBatch = 5000;
    results::ResultsModel model;
    QAbstractItemModelTester tester(&withColumns(model), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setDeferredPublishing(true);
    for (int i = 1; i <= kRows; ++i) {
        model.AddResultRow(QStringLiteral("/plans/%1.vsdx").arg(i), "Page-1", QString::number(i));
        if (i % kBatch == 0)
            model.publishRows();
    }
    // 20000 rows published every 5000 give four insertions, the b-th covering rows b*5000 to
    // (b+1)*5000-1; the second, for example, covers 5000 to 9999.
    ASSERT_EQ(inserted.count(), kRows / kBatch);
    for (int b = 0; b < inserted.count(); ++b) {
        EXPECT_EQ(inserted[b][1].toInt(), b * kBatch);
        EXPECT_EQ(inserted[b][2].toInt(), (b + 1) * kBatch - 1);
    }

    model.AddResultRow("/plans/late.vsdx", "Page-2", "late");
    // Row 20001 is not shown yet, so ticking it sends no dataChanged, but the tick is still
    // recorded.
    model.setResultChecked(kRows + 1, true);  // not shown yet: nothing to repaint
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(model.IsResultChecked(kRows + 1));
    // View row kRows-1 is the last row shown, which is row 20000 for the 1-based accessors.
    model.setData(model.index(kRows - 1, 0), Qt::Checked, Qt::CheckStateRole);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), kRows - 1);
    EXPECT_EQ(model.data(model.index(kRows - 1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);

    // Clearing resets the model once and drops the late row still waiting, so the next publishRows
    // has nothing to insert.
    model.ClearResults();  // one row still waiting to be shown
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.ResultCount(), 0);
    model.publishRows();
    EXPECT_EQ(model.rowCount(), 0) << "nothing left to show";
    EXPECT_EQ(inserted.count(), kRows / kBatch);

    model.setDeferredPublishing(false);
    model.AddResultRow("/plans/next.vsdx", "Page-1", "next");
    EXPECT_EQ(model.rowCount(), 1);
    // After the clear, a new row starts again at view row 0.
    EXPECT_EQ(inserted.last()[1].toInt(), 0);
    EXPECT_FALSE(model.IsResultChecked(1)) << "a new run starts unticked";
}

}  // namespace velmora
