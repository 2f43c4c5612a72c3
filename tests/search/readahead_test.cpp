// The read-ahead on its own, over a reader the test holds: which drawings
// the workers read and in which order, what take() gives and on which
// thread, what a new announcement drops, and the bound on waiting bytes.
// Reads are held and released through the reader, never timed.
#include "heldreader.h"
#include "search/readahead.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

namespace velmora::search {
namespace {

// A drawing of one page named after the path; an error for a path that
// starts with "bad".
drawing::ReadResult namedDrawing(const QString &path)
{
    if (path.startsWith(QStringLiteral("bad")))
        return {drawing::ReadStatus::NotADrawing, QStringLiteral("the file is not a drawing"), {}};
    drawing::ReadResult result;
    result.drawing.pages.push_back({path, false, {}});
    return result;
}

struct HeldNamedReader : testing::HeldReader {
    HeldNamedReader() : HeldReader(namedDrawing) {}
};

// What a take gives, in a form that compares.
QString described(const drawing::ReadResult &result)
{
    if (!result.ok())
        return QStringLiteral("error: ") + result.message;
    QStringList pages;
    for (const drawing::Page &page : result.drawing.pages)
        pages << page.name;
    return pages.join(u',');
}

const qint64 kPlenty = qint64(1) << 30;

TEST(DrawingReadAhead, TakeGivesWhatTheReaderGivesWhereverTheDrawingStands)
{
    HeldNamedReader reader;
    DrawingReadAhead ahead({1, 3, kPlenty}, reader.reader());
    const auto self = std::this_thread::get_id();

    // The only worker is held in "a"; the others wait for it.
    reader.hold(QStringLiteral("a"));
    ahead.expect({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("bad"), QStringLiteral("c")});
    reader.waitUntilStarted(QStringLiteral("a"));

    // Not started by the worker: read in the caller.
    EXPECT_EQ(described(ahead.take(QStringLiteral("b"))), "b");
    EXPECT_EQ(reader.readers(QStringLiteral("b")), std::vector<std::thread::id>{self});
    // Never announced: read in the caller.
    EXPECT_EQ(described(ahead.take(QStringLiteral("z"))), "z");
    EXPECT_EQ(reader.readers(QStringLiteral("z")), std::vector<std::thread::id>{self});

    // Being read: the take waits for the worker and does not read again.
    std::thread releaser([&] { reader.release(QStringLiteral("a")); });
    EXPECT_EQ(described(ahead.take(QStringLiteral("a"))), "a");
    releaser.join();
    ASSERT_EQ(reader.readers(QStringLiteral("a")).size(), 1u);
    EXPECT_NE(reader.readers(QStringLiteral("a"))[0], self);

    // Read and waiting, an error as well as a drawing: handed over as read.
    ahead.settle();
    EXPECT_EQ(ahead.status().waiting, 2);
    EXPECT_EQ(described(ahead.take(QStringLiteral("bad"))), "error: the file is not a drawing");
    EXPECT_EQ(described(ahead.take(QStringLiteral("c"))), "c");
    EXPECT_EQ(reader.readers(QStringLiteral("bad")).size(), 1u);
    EXPECT_EQ(reader.readers(QStringLiteral("c")).size(), 1u);
    EXPECT_NE(reader.readers(QStringLiteral("c"))[0], self);

    const DrawingReadAhead::Status status = ahead.status();
    EXPECT_EQ(status.announced, 0);
    EXPECT_EQ(status.waiting, 0);
    EXPECT_EQ(status.bytesWaiting, 0);
}

TEST(DrawingReadAhead, ReadsNearestFirstAndNoFurtherThanTheDepth)
{
    const struct {
        int threads;
        int depth;
        int announced;
        int read;
    } cases[] = {
        {1, 2, 6, 3},  // the drawing opened next and two after it
        {2, 4, 3, 3},  // fewer announced than the depth allows
        {4, 1, 6, 2},
    };
    for (const auto &c : cases) {
        HeldNamedReader reader;
        DrawingReadAhead ahead({c.threads, c.depth, kPlenty}, reader.reader());
        QStringList paths;
        for (int i = 1; i <= c.announced; ++i)
            paths << QStringLiteral("d%1").arg(i);
        ahead.expect(paths);
        ahead.settle();
        QStringList started = reader.started();
        EXPECT_EQ(int(started.size()), c.read) << c.threads << " threads, depth " << c.depth;
        if (c.threads == 1) {
            EXPECT_EQ(started, paths.mid(0, c.read)) << "one worker reads them in order";
        }
        started.sort();
        EXPECT_EQ(started, paths.mid(0, c.read)) << "the nearest ones";
        EXPECT_EQ(ahead.status().started, c.read);
    }
}

TEST(DrawingReadAhead, AnnouncingAgainKeepsWhatIsStillAnnouncedAndDropsTheRest)
{
    HeldNamedReader reader;
    DrawingReadAhead ahead({1, 4, kPlenty}, reader.reader());
    reader.hold(QStringLiteral("a"));
    ahead.expect({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    reader.waitUntilStarted(QStringLiteral("a"));

    // "b" was removed from the list and "d" moved before "c"; "a" is still
    // being read and stays.
    ahead.expect({QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("c")});
    reader.release(QStringLiteral("a"));
    ahead.settle();
    EXPECT_EQ(reader.started(), (QStringList{"a", "d", "c"})) << "no read for the dropped one";
    EXPECT_EQ(ahead.status().waiting, 3);

    // "c" is read and waiting, and dropped: its memory goes at once.
    const qint64 before = ahead.status().bytesWaiting;
    ahead.expect({QStringLiteral("a"), QStringLiteral("d")});
    EXPECT_EQ(ahead.status().waiting, 2);
    EXPECT_EQ(ahead.status().bytesWaiting, before - approximateBytes(namedDrawing(QStringLiteral("c"))));
    EXPECT_EQ(described(ahead.take(QStringLiteral("c"))), "c") << "read again, in the caller";
    EXPECT_EQ(reader.readers(QStringLiteral("c")).size(), 2u);
}

TEST(DrawingReadAhead, AnEmptyAnnouncementStartsNoFurtherReadAndThrowsAwayTheOneUnderWay)
{
    HeldNamedReader reader;
    DrawingReadAhead ahead({2, 4, kPlenty}, reader.reader());
    reader.hold(QStringLiteral("a"));
    reader.hold(QStringLiteral("b"));
    ahead.expect({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    reader.waitUntilStarted(QStringLiteral("a"));
    reader.waitUntilStarted(QStringLiteral("b"));

    ahead.expect({});
    EXPECT_EQ(ahead.status().announced, 0);
    reader.release(QStringLiteral("a"));
    reader.release(QStringLiteral("b"));
    ahead.settle();
    QStringList started = reader.started();
    started.sort();  // two workers: in either order
    EXPECT_EQ(started, (QStringList{"a", "b"})) << "the two under way end; nothing starts after them";
    const DrawingReadAhead::Status status = ahead.status();
    EXPECT_EQ(status.waiting, 0);
    EXPECT_EQ(status.bytesWaiting, 0) << "their results were thrown away";
    EXPECT_EQ(status.reading, 0);
}

TEST(DrawingReadAhead, StopsReadingWhileTheWaitingDrawingsHoldMoreThanTheBound)
{
    HeldNamedReader reader;
    // Every drawing here is about the same size: the bound lets a second one
    // be read while one waits, and no third.
    const qint64 one = approximateBytes(namedDrawing(QStringLiteral("d1")));
    // One worker: with more, reads started together may pass the bound by
    // one drawing each.
    DrawingReadAhead ahead({1, 6, one + one / 2}, reader.reader());
    QStringList paths;
    for (int i = 1; i <= 7; ++i)
        paths << QStringLiteral("d%1").arg(i);
    ahead.expect(paths);
    ahead.settle();
    EXPECT_EQ(ahead.status().waiting, 2);
    EXPECT_EQ(ahead.status().bytesWaiting, 2 * one);

    // Taking one makes room for the next, and the run announces one more.
    EXPECT_EQ(described(ahead.take(QStringLiteral("d1"))), "d1");
    ahead.expect(paths.mid(1));
    ahead.settle();
    EXPECT_EQ(ahead.status().waiting, 2);
    EXPECT_EQ(reader.started(), (QStringList{"d1", "d2", "d3"})) << "d3 only after d1 was taken";
}

TEST(DrawingReadAhead, APathAnnouncedTwiceIsReadForEachTime)
{
    HeldNamedReader reader;
    DrawingReadAhead ahead({2, 4, kPlenty}, reader.reader());
    const QStringList paths{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    ahead.expect(paths);
    ahead.settle();
    for (const QString &path : paths)
        EXPECT_EQ(described(ahead.take(path)), path);
    EXPECT_EQ(reader.readers(QStringLiteral("a")).size(), 2u);
    EXPECT_EQ(ahead.status().announced, 0);
}

TEST(DrawingReadAhead, AReadThatThrowsOnAWorkerIsDoneAgainByTheTaker)
{
    const auto self = std::this_thread::get_id();
    std::atomic<int> thrown = 0;
    DrawingReadAhead ahead({2, 2, kPlenty}, [&](const QString &path) {
        if (std::this_thread::get_id() != self) {
            ++thrown;
            throw std::bad_alloc();
        }
        return namedDrawing(path);
    });
    ahead.expect({QStringLiteral("a"), QStringLiteral("b")});
    ahead.settle();
    EXPECT_EQ(thrown, 2);
    EXPECT_EQ(ahead.status().waiting, 0);
    EXPECT_EQ(described(ahead.take(QStringLiteral("a"))), "a");
    EXPECT_EQ(described(ahead.take(QStringLiteral("b"))), "b");
}

TEST(DrawingReadAhead, WithoutThreadsOrDepthNothingIsReadAhead)
{
    for (const ReadAheadLimits limits : {ReadAheadLimits{}, ReadAheadLimits{2, 0, kPlenty}, ReadAheadLimits{0, 4, kPlenty}}) {
        HeldNamedReader reader;
        DrawingReadAhead ahead(limits, reader.reader());
        ahead.expect({QStringLiteral("a"), QStringLiteral("b")});
        ahead.settle();
        EXPECT_TRUE(reader.started().isEmpty());
        EXPECT_EQ(described(ahead.take(QStringLiteral("a"))), "a");
        EXPECT_EQ(reader.readers(QStringLiteral("a")), std::vector<std::thread::id>{std::this_thread::get_id()});
    }
}

TEST(DrawingReadAhead, TheLimitsForThisMachineUseEveryCore)
{
    const ReadAheadLimits limits = ReadAheadLimits::forThisMachine();
    EXPECT_GE(limits.threads, 1);
    EXPECT_EQ(limits.depth, 2 * limits.threads);
    EXPECT_GT(limits.bytes, 0);
    EXPECT_TRUE(limits.enabled());
}

}  // namespace
}  // namespace velmora::search
