// The read-ahead on its own, over a reader the test holds: which drawings
// the workers read and in which order, what take() gives and on which
// thread, what a new announcement drops, and the bound on waiting bytes.
// Reads are held and released through the reader, never timed.
#include "heldreader.h"
#include "search/readahead.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <new>
#include <thread>

namespace velmora::search {
namespace {

// The files the reads below pretend to read: every name stands for a file
// until the test writes it again (its identity and content change) or
// deletes it.
class PretendFiles {
public:
    std::optional<drawing::FileIdentity> identity(const QString &path) const
    {
        const std::lock_guard lock(mutex_);
        if (gone_.contains(path))
            return std::nullopt;
        const auto written = writes_.find(path);
        const std::int64_t version = written == writes_.end() ? 0 : written->second;
        return drawing::FileIdentity{1, qHash(path), 100, version, version};
    }
    int writes(const QString &path) const
    {
        const std::lock_guard lock(mutex_);
        const auto written = writes_.find(path);
        return written == writes_.end() ? 0 : written->second;
    }
    void write(const QString &path)
    {
        const std::lock_guard lock(mutex_);
        gone_.erase(path);
        ++writes_[path];
    }
    void remove(const QString &path)
    {
        const std::lock_guard lock(mutex_);
        gone_.insert(path);
    }

private:
    mutable std::mutex mutex_;
    std::map<QString, int> writes_;
    std::set<QString> gone_;
};

PretendFiles &pretendFiles()
{
    static PretendFiles files;
    return files;
}

std::optional<drawing::FileIdentity> identifyPretended(const QString &path)
{
    return pretendFiles().identity(path);
}

// A drawing of one page named after the path (and after how often it was
// written again, when it was); an error for a path that starts with "bad",
// and one that reads no bytes for a deleted file.
drawing::ReadResult namedDrawing(const QString &path)
{
    const std::optional<drawing::FileIdentity> file = pretendFiles().identity(path);
    if (!file)
        return {drawing::ReadStatus::FileError, QStringLiteral("the file does not exist"), {}, std::nullopt};
    drawing::ReadResult result;
    result.file = file;
    if (path.startsWith(QStringLiteral("bad"))) {
        result.status = drawing::ReadStatus::NotADrawing;
        result.message = QStringLiteral("the file is not a drawing");
        return result;
    }
    const int writes = pretendFiles().writes(path);
    result.drawing.pages.push_back({writes ? path + QStringLiteral(" written %1").arg(writes) : path, false, {}});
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
    DrawingReadAhead ahead({1, 3, kPlenty}, reader.reader(), identifyPretended);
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
        DrawingReadAhead ahead({c.threads, c.depth, kPlenty}, reader.reader(), identifyPretended);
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
    DrawingReadAhead ahead({1, 4, kPlenty}, reader.reader(), identifyPretended);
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
    DrawingReadAhead ahead({2, 4, kPlenty}, reader.reader(), identifyPretended);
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
    DrawingReadAhead ahead({1, 6, one + one / 2}, reader.reader(), identifyPretended);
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
    DrawingReadAhead ahead({2, 4, kPlenty}, reader.reader(), identifyPretended);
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
    }, identifyPretended);
    ahead.expect({QStringLiteral("a"), QStringLiteral("b")});
    ahead.settle();
    EXPECT_EQ(thrown, 2);
    EXPECT_EQ(ahead.status().waiting, 0);
    EXPECT_EQ(described(ahead.take(QStringLiteral("a"))), "a");
    EXPECT_EQ(described(ahead.take(QStringLiteral("b"))), "b");
}

TEST(DrawingReadAhead, ADrawingWrittenDeletedOrCreatedSinceItWasReadAheadIsReadAgainAtItsTurn)
{
    const auto self = std::this_thread::get_id();
    const struct {
        const char *name;
        std::function<void(const QString &)> change;  // between read-ahead and turn; none keeps it
        QString taken;                                // what take() gives then
    } cases[] = {
        {"kept", nullptr, QStringLiteral("kept")},
        {"written", [](const QString &path) { pretendFiles().write(path); }, QStringLiteral("written written 1")},
        {"deleted", [](const QString &path) { pretendFiles().remove(path); },
         QStringLiteral("error: the file does not exist")},
        {"created", [](const QString &path) { pretendFiles().write(path); }, QStringLiteral("created written 1")},
        {"bad, then written", [](const QString &path) { pretendFiles().write(path); },
         QStringLiteral("error: the file is not a drawing")},
    };
    pretendFiles().remove(QStringLiteral("created"));  // not there when read ahead

    HeldNamedReader reader;
    DrawingReadAhead ahead({2, 8, kPlenty}, reader.reader(), identifyPretended);
    QStringList paths;
    for (const auto &c : cases)
        paths << QString::fromLatin1(c.name);
    ahead.expect(paths);
    ahead.settle();
    ASSERT_EQ(ahead.status().waiting, int(paths.size()));
    for (const auto &c : cases) {
        if (c.change)
            c.change(QString::fromLatin1(c.name));
    }

    long long readAgain = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromLatin1(c.name);
        EXPECT_EQ(described(ahead.take(path)), c.taken);
        const std::vector<std::thread::id> readers = reader.readers(path);
        ASSERT_FALSE(readers.empty());
        EXPECT_NE(readers.front(), self) << "read ahead";
        if (c.change) {
            ++readAgain;
            ASSERT_EQ(readers.size(), 2u);
            EXPECT_EQ(readers.back(), self) << "read again by the taker";
        } else {
            EXPECT_EQ(readers.size(), 1u) << "handed over as read";
        }
    }
    EXPECT_EQ(ahead.status().stale, readAgain);
    EXPECT_EQ(ahead.status().bytesWaiting, 0);
}

// The command line's way: drawings announced one by one as its list
// comes, each taken in turn once waitFor says no worker still reads it.
TEST(DrawingReadAhead, DrawingsAnnouncedOneByOneAreReadAheadAndTakenInThatOrder)
{
    HeldNamedReader reader;
    DrawingReadAhead ahead({2, 8, kPlenty}, reader.reader(), identifyPretended);
    reader.hold(QStringLiteral("b"));
    for (const char *path : {"a", "b", "c", "d"})
        ahead.announce(QString::fromLatin1(path));
    reader.waitUntilStarted(QStringLiteral("b"));
    reader.waitUntilFinished(QStringLiteral("a"));

    // a's reader has returned; its worker records the result a moment later,
    // and that does not wait for b, which is still held.
    EXPECT_TRUE(ahead.waitFor(QStringLiteral("a"), std::chrono::minutes(1)));
    EXPECT_EQ(described(ahead.take(QStringLiteral("a"))), "a");
    EXPECT_FALSE(ahead.waitFor(QStringLiteral("b"), std::chrono::milliseconds(0))) << "a worker still reads it";
    reader.release(QStringLiteral("b"));
    EXPECT_TRUE(ahead.waitFor(QStringLiteral("b"), std::chrono::minutes(1)));
    for (const char *path : {"b", "c", "d"})
        EXPECT_EQ(described(ahead.take(QString::fromLatin1(path))), path);
    for (const char *path : {"a", "b", "c", "d"}) {
        ASSERT_EQ(reader.readers(QString::fromLatin1(path)).size(), 1u) << path;
        EXPECT_NE(reader.readers(QString::fromLatin1(path)).front(), std::this_thread::get_id()) << path;
    }

    // What was never announced is no worker's: read in the caller at once.
    EXPECT_TRUE(ahead.waitFor(QStringLiteral("e"), std::chrono::milliseconds(0)));
    EXPECT_EQ(described(ahead.take(QStringLiteral("e"))), "e");
    EXPECT_EQ(reader.readers(QStringLiteral("e")), std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(ahead.status().announced, 0);
}

// The bound on waiting memory holds only as far as the estimate sees: every
// text a read drawing holds counts, its hyperlinks' too.
TEST(DrawingReadAhead, TheMemoryEstimateCountsEveryTextOfAShape)
{
    const QString kilobytes(4096, u'x');
    const drawing::Shape bare;
    const auto estimateWith = [&](const std::function<void(drawing::Shape &)> &fill) {
        drawing::ReadResult result;
        drawing::Shape shape = bare;
        fill(shape);
        result.drawing.pages.push_back({QStringLiteral("P"), false, {shape}});
        return approximateBytes(result);
    };
    const qint64 base = estimateWith([](drawing::Shape &) {});
    const std::vector<std::pair<const char *, std::function<void(drawing::Shape &)>>> cases{
        {"text", [&](drawing::Shape &s) { s.text = kilobytes; }},
        {"name", [&](drawing::Shape &s) { s.name = kilobytes; }},
        {"data", [&](drawing::Shape &s) { s.data.push_back({QString(), QString(), kilobytes, false}); }},
        {"user", [&](drawing::Shape &s) { s.user.push_back({QString(), kilobytes}); }},
        {"link address", [&](drawing::Shape &s) { s.links.push_back({QString(), kilobytes, QString()}); }},
        {"link description", [&](drawing::Shape &s) { s.links.push_back({kilobytes, QString(), QString()}); }},
        {"link sub-address", [&](drawing::Shape &s) { s.links.push_back({QString(), QString(), kilobytes}); }},
        {"member", [&](drawing::Shape &s) { s.members.push_back(drawing::Shape{kilobytes, {}, {}, {}, {}, {}}); }},
    };
    for (const auto &[what, fill] : cases)
        EXPECT_GE(estimateWith(fill) - base, qint64(kilobytes.size()) * 2) << what;
}

TEST(DrawingReadAhead, WithoutThreadsOrDepthNothingIsReadAhead)
{
    for (const ReadAheadLimits limits : {ReadAheadLimits{}, ReadAheadLimits{2, 0, kPlenty}, ReadAheadLimits{0, 4, kPlenty}}) {
        HeldNamedReader reader;
        DrawingReadAhead ahead(limits, reader.reader(), identifyPretended);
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
    EXPECT_EQ(limits.depth, ReadAheadLimits::kAheadPerThread * limits.threads);
    EXPECT_GT(limits.bytes, 0);
    EXPECT_TRUE(limits.enabled());
}

}  // namespace
}  // namespace velmora::search
