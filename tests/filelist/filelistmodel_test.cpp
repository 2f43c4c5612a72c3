// The file list's model under Qt's model checker: every operation keeps the
// model consistent with what it announced to views (a failed check ends the
// run), and announces exactly the rows it changed.
#include "filelist/filelistmodel.h"
#include "gtest_qt.h"
#include "shell/apperror.h"

#include <QAbstractItemModelTester>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora::filelist {
namespace {

// The model with the checker attached and a log of what it announced, as
// "insert 0-2", "remove 4-4", "reset", "changed 1" (rows count from 0).
class CheckedList {
public:
    // Owned directly, so each CheckedList gives every case a fresh model with nothing left over
    // from earlier cases.
    FileListModel model;
    // Filled only by the signal handlers connected in the constructor; callers may clear it to
    // look only at later steps.
    QStringList announced;

    // The entries are added before the checker is attached and before any signal is connected, so
    // the setup's own insertion never shows up in announced; only what the test does afterwards is
    // logged.
    explicit CheckedList(const QStringList &entries = {})
    {
        // The column is added before any entry so that index(row, 0) names a valid cell for the
        // checker and for shown().
        model.addColumn(QStringLiteral("Files"));
        model.AddFileEntries(entries);
        // With the Fatal mode, the first inconsistency the checker finds aborts the whole test run
        // rather than just recording a failure.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            announced << QStringLiteral("insert %1-%2").arg(first).arg(last);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
            announced << QStringLiteral("remove %1-%2").arg(first).arg(last);
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { announced << QStringLiteral("reset"); });
        // dataChanged must name a single cell; a range from topLeft to bottomRight would be logged
        // as its first row only, so the check fails instead of hiding it.
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             EXPECT_EQ(topLeft, bottomRight) << "one entry at a time";
                             announced << QStringLiteral("changed %1").arg(topLeft.row());
                         });
    }

    // The entries as views read them through the model's interface.
    QStringList shown() const
    {
        // Read through rowCount() and data(), not entries(), so that a model whose stored list and
        // view interface disagree is caught.
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.data(model.index(row, 0), Qt::DisplayRole).toString();
        return texts;
    }

private:
    // Declared after model, so it is destroyed first and never watches a model that is already
    // gone.
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// One row of the table: the starting entries, the call, the expected entries and the expected log,
// in order.
struct Operation {
    const char *name;
    QStringList before;
    std::function<void(FileListModel &)> apply;
    QStringList after;
    QStringList announced;
};

TEST(FileListModelChecked, EachOperationAnnouncesExactlyWhatItChanged)
{
    const QStringList abcd{"a.vsd", "b.vsd", "c.vsd", "d.vsd"};
    // Positions given to removeEntry and swapEntries count from 1, while announced rows count from
    // 0. For example, removeEntry(4) on four entries logs "remove 3-3". A swap logs its two rows
    // in argument order, and it does so even when both rows are the same. Adding nothing or
    // clearing an empty list logs nothing. Adding a path that is already in the list is accepted.
    const Operation operations[] = {
        {"add to an empty list", {}, [](FileListModel &m) { m.AddFileEntry("a.vsd"); }, {"a.vsd"}, {"insert 0-0"}},
        {"add after the last", abcd, [](FileListModel &m) { m.AddFileEntry("e.vsd"); },
         {"a.vsd", "b.vsd", "c.vsd", "d.vsd", "e.vsd"}, {"insert 4-4"}},
        {"the same path twice", {"a.vsd"}, [](FileListModel &m) { m.AddFileEntry("a.vsd"); }, {"a.vsd", "a.vsd"},
         {"insert 1-1"}},
        {"several at once, as one insertion", {"a.vsd"},
         [](FileListModel &m) { m.AddFileEntries({"b.vsd", "c.vsd", "d.vsd"}); }, abcd, {"insert 1-3"}},
        {"none at once", abcd, [](FileListModel &m) { m.AddFileEntries({}); }, abcd, {}},
        {"remove the first", abcd, [](FileListModel &m) { m.removeEntry(1); }, {"b.vsd", "c.vsd", "d.vsd"},
         {"remove 0-0"}},
        {"remove one in the middle", abcd, [](FileListModel &m) { m.removeEntry(3); }, {"a.vsd", "b.vsd", "d.vsd"},
         {"remove 2-2"}},
        {"remove the last", abcd, [](FileListModel &m) { m.removeEntry(4); }, {"a.vsd", "b.vsd", "c.vsd"},
         {"remove 3-3"}},
        {"remove the only one", {"a.vsd"}, [](FileListModel &m) { m.removeEntry(1); }, {}, {"remove 0-0"}},
        {"swap neighbours", abcd, [](FileListModel &m) { m.swapEntries(2, 3); },
         {"a.vsd", "c.vsd", "b.vsd", "d.vsd"}, {"changed 1", "changed 2"}},
        {"swap the ends", abcd, [](FileListModel &m) { m.swapEntries(4, 1); }, {"d.vsd", "b.vsd", "c.vsd", "a.vsd"},
         {"changed 3", "changed 0"}},
        {"swap an entry with itself", abcd, [](FileListModel &m) { m.swapEntries(2, 2); }, abcd,
         {"changed 1", "changed 1"}},
        {"clear", abcd, [](FileListModel &m) { m.clear(); }, {}, {"reset"}},
        {"clear an empty list", {}, [](FileListModel &m) { m.clear(); }, {}, {}},
    };
    for (const Operation &op : operations) {
        // Tags every failure in this pass with the operation's name, since all operations share
        // one test.
        SCOPED_TRACE(op.name);
        // A new list for each operation, so the log and the model start from op.before alone.
        CheckedList list(op.before);
        op.apply(list.model);
        // The stored list and the view's reading (next line) are both checked, so a model that
        // updates one without the other fails.
        EXPECT_EQ(list.model.entries(), op.after);
        EXPECT_EQ(list.shown(), op.after);
        EXPECT_EQ(list.announced, op.announced);
    }
}

// Positions outside the list are refused before anything changes.
TEST(FileListModelChecked, PositionsOutsideTheListChangeNothing)
{
    const struct {
        const char *name;
        std::function<void(FileListModel &)> apply;
    } refused[] = {
        {"remove 0", [](FileListModel &m) { m.removeEntry(0); }},
        {"remove past the end", [](FileListModel &m) { m.removeEntry(4); }},
        {"swap with 0", [](FileListModel &m) { m.swapEntries(1, 0); }},
        {"swap past the end", [](FileListModel &m) { m.swapEntries(4, 2); }},
        {"read 0", [](FileListModel &m) { m.entry(0); }},
        {"read past the end", [](FileListModel &m) { m.entry(4); }},
    };
    // With three entries, 0 lies below the first position and 4 lies one past the last.
    const QStringList abc{"a.vsd", "b.vsd", "c.vsd"};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name);
        CheckedList list(abc);
        // A call that does not throw is a failure. An exception other than AppError is not caught
        // here and ends the test.
        try {
            r.apply(list.model);
            ADD_FAILURE() << "accepted";
        } catch (const AppError &error) {
            EXPECT_EQ(error.number(), errors::SubscriptOutOfRange);
        }
        // Nothing may have changed and nothing may have been announced, whether the call threw or
        // not.
        EXPECT_EQ(list.model.entries(), abc);
        EXPECT_TRUE(list.announced.isEmpty());
    }
}

// The long lists a folder scan makes: tens of thousands of entries added at
// once, then taken apart at both ends and cleared, with every step checked.
TEST(FileListModelChecked, ALongListStaysConsistentAtBothEnds)
{
    constexpr int kEntries = 50000;
    QStringList paths;
    // i / 1000 spreads the paths over folders "plans 0" to "plans 50". The "plan-i" part keeps
    // every path distinct.
    for (int i = 1; i <= kEntries; ++i)
        paths << QStringLiteral("/share/plans %1/plan-%2.vsdx").arg(i / 1000).arg(i);

    // Starts empty, so the checker watches the 50000-row insertion itself.
    CheckedList list;
    list.model.AddFileEntries(paths);
    // A second copy of the first path goes at the end, giving 50001 rows.
    list.model.AddFileEntry(paths.first());
    ASSERT_EQ(list.model.count(), kEntries + 1);
    // The whole batch must come as one insertion, rows 0 to 49999. The single add follows as row
    // 50000.
    EXPECT_EQ(list.announced, (QStringList{QStringLiteral("insert 0-%1").arg(kEntries - 1),
                                           QStringLiteral("insert %1-%1").arg(kEntries)}));
    EXPECT_TRUE(list.model.IsInFileList(paths.last()));
    EXPECT_FALSE(list.model.IsInFileList(paths.last().toUpper())) << "case-sensitive";

    list.announced.clear();
    // Positions 1 and 50001 hold the same text, yet the swap still announces rows 0 and 50000.
    list.model.swapEntries(1, kEntries + 1);  // the same text at both ends
    // Rows 1 and 49999 trade places. Row 1 now holds paths.last() and row 49999 holds paths[1].
    list.model.swapEntries(2, kEntries);
    // Removes row 50000, the duplicate that is now at the end.
    list.model.removeEntry(kEntries + 1);
    // Removes row 0. Every later row moves up by one, so paths.last() is at position 1 and
    // paths[1] is at position 49999, which is row 49998.
    list.model.removeEntry(1);
    EXPECT_EQ(list.announced, (QStringList{"changed 0", QStringLiteral("changed %1").arg(kEntries), "changed 1",
                                           QStringLiteral("changed %1").arg(kEntries - 1),
                                           QStringLiteral("remove %1-%1").arg(kEntries), "remove 0-0"}));
    ASSERT_EQ(list.model.count(), kEntries - 1);
    EXPECT_EQ(list.model.entry(1), paths.last());
    EXPECT_EQ(list.model.entry(kEntries - 1), paths[1]);
    EXPECT_EQ(list.model.data(list.model.index(kEntries - 2, 0), Qt::DisplayRole).toString(), paths[1]);

    list.model.clear();
    EXPECT_EQ(list.model.rowCount(), 0);
    // Clearing a non-empty list announces a reset, not a removal of rows.
    EXPECT_EQ(list.announced.last(), "reset");
    list.model.AddFileEntries(paths.mid(0, 3));
    EXPECT_EQ(list.shown(), paths.mid(0, 3)) << "a cleared list takes new entries from the top";
}

}  // namespace
}  // namespace velmora::filelist
