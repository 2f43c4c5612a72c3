/*
 * Exercises the results model through its 1-based accessors and through Qt's item-model interface,
 * while a QAbstractItemModelTester in fatal mode checks every change. One test reads fields by row
 * and column, ticks a row through setData and expects out-of-range positions to throw. The other
 * shows that, with deferred publishing, rows can be read through the accessors at once but reach
 * the item model only when published, in a single insertion.
 */
#include "results/resultsmodel.h"
#include "shell/apperror.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {

namespace {

// Adds the three columns in this order, so column 1 is the file, 2 the page and 3 the text. It
// returns the same model so it can be handed straight to the tester.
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
    QAbstractItemModelTester tester(&withColumns(model), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.AddResultRow("a.vsd", "Page-1", "...x...");
    model.AddResultRow("b.vsd", "", "y");
    EXPECT_EQ(model.ResultCount(), 2);
    EXPECT_EQ(model.ResultField(2, 1), "b.vsd");
    EXPECT_EQ(model.ResultField(2, 2), "");
    EXPECT_EQ(model.ResultColumnTitle(3), "Text");
    EXPECT_FALSE(model.IsResultChecked(1)) << "rows are added unticked";
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(model.IsResultChecked(1));

    // Row 0, row 3 of two, column 0 and column 4 of three all fall outside the 1-based range, and
    // each must throw SubscriptOutOfRange rather than return a value.
    for (auto [row, column] : {std::pair{0, 1}, {3, 1}, {1, 0}, {1, 4}}) {
        try {
            model.ResultField(row, column);
            ADD_FAILURE() << row << "," << column;
        } catch (const AppError &error) {
            EXPECT_EQ(error.number(), errors::SubscriptOutOfRange);
        }
    }
    model.ClearResults();
    EXPECT_THROW(model.ResultField(1, 1), AppError);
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
    // While publishing is deferred, the item model still reports no rows, even though ResultCount
    // already sees all five.
    EXPECT_EQ(model.rowCount(), 0);
    model.publishRows();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(inserted.count(), 1);
    model.AddResultRow("b.vsd", "P", "5");
    // Turning deferral off publishes the row still pending, bringing the count to six.
    model.setDeferredPublishing(false);
    EXPECT_EQ(model.rowCount(), 6);
    model.ClearResults();
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace velmora
