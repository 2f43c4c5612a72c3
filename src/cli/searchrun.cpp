#include "cli/searchrun.h"

#include "common/nativepath.h"
#include "cli/pathsource.h"
#include "search/occurrence.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace velmora::cli {
namespace {

// How many drawings per thread may be in flight ahead of the one being
// written.
constexpr std::size_t kJobsPerThread = 32;
// How long the run waits for the drawing it writes before it looks again at
// the progress line and the stop flag, and, while paths are still to come,
// at whether the next ones are there. Workers held back by the bounds look
// at the stop flag as often.
constexpr std::chrono::milliseconds kWaitLong{100};
constexpr std::chrono::milliseconds kWaitShort{10};

// What every row of one page shares, and where the rows go.
struct RowPlace {
    const QString &path;
    const QString &pageName;
    const search::Matcher &matcher;
    bool allShapes;
    const SearchedParts &in;
    const std::function<bool(const FoundRow &)> &onRow;
};

// Searches one value of a shape; `where()` names it in the rows (empty when
// only shape text is searched), made only for a value that has some.
template <typename Where>
bool searchValue(const QString &value, const Where &where, const RowPlace &place, std::size_t &count)
{
    // What the callback needs, behind one reference: it then fits in the
    // callback itself, and the many values searched cost no allocation.
    struct Found {
        const Where &where;
        const RowPlace &place;
        std::size_t &count;
    } found{where, place, count};
    return place.matcher.forEach(value, [&found](qsizetype, int, const QString &excerpt) {
        ++found.count;
        return found.place.onRow(FoundRow(found.place.path, found.place.pageName, excerpt, found.where()));
    });
}

bool searchShape(const drawing::Shape &shape, const RowPlace &place, std::size_t &count)
{
    const SearchedParts &in = place.in;
    const bool tell = in.beyondText();
    if (in.text && !searchValue(shape.text, [&] { return tell ? QStringLiteral("text") : QString(); }, place, count))
        return false;
    if (in.name && !searchValue(shape.name, [] { return QStringLiteral("name"); }, place, count))
        return false;
    if (in.data) {
        for (const drawing::ShapeDataRow &row : shape.data) {
            if (!searchValue(row.value, [&] { return QStringLiteral("data:") + row.label; }, place, count))
                return false;
        }
    }
    if (in.user) {
        for (const drawing::UserCell &cell : shape.user) {
            if (!searchValue(cell.value, [&] { return QStringLiteral("user:") + cell.name; }, place, count))
                return false;
        }
    }
    if (in.link) {
        for (const drawing::Hyperlink &link : shape.links) {
            const auto where = [&] {
                return link.description.isEmpty() ? QStringLiteral("link") : QStringLiteral("link:") + link.description;
            };
            for (const QString *value : {&link.description, &link.address, &link.subAddress}) {
                if (!searchValue(*value, where, place, count))
                    return false;
            }
        }
    }
    if (place.allShapes) {
        for (const drawing::Shape &member : shape.members) {
            if (!searchShape(member, place, count))
                return false;
        }
    }
    return true;
}

// One drawing of the run and what it gave.
struct Job {
    SourceItem item;
    std::deque<QByteArray> pieces;  // bytes handed on, not yet written
    qsizetype pieceBytes = 0;
    DrawingOutcome outcome;
    bool done = false;
};

// Reads one drawing through the run's work, handing its bytes on in pieces.
// A folder that could not be read is only reported.
void process(Job &job, const DrawingWork &work, const std::function<bool(QByteArray &)> &handOn)
{
    if (!job.item.error.isEmpty()) {
        job.outcome.error = job.item.error;
        return;
    }
    work.process(job.item.path, handOn, job.outcome);
}

// A search of each drawing, its rows formatted as they are found.
class SearchWork : public DrawingWork {
public:
    SearchWork(const Options &options, const RowFormat &format)
        : options_(options), matcher_(options.terms, options.caseMode, options.words), format_(format)
    {
    }

    void process(const QString &path, const std::function<bool(QByteArray &)> &handOn,
                 DrawingOutcome &outcome) const override
    {
        try {
            const drawing::ReadOptions reading{options_.in.name, options_.in.data, options_.in.user, options_.in.link};
            drawing::ReadResult read = drawing::readDrawingFile(nativePath(path), reading);
            if (!read.ok()) {
                outcome.error = read.message;
                return;
            }
            RowBytes bytes(handOn);
            searchDrawing(path, read.drawing, matcher_, options_.allShapes, options_.in, [&](const FoundRow &row) {
                if (!outcome.hasRows) {
                    outcome.hasRows = true;
                    outcome.header = format_.header(row);
                }
                format_.appendRow(bytes, row);
                return bytes.ok();
            });
            bytes.flush();
        } catch (const std::bad_alloc &) {
            outcome.error = QStringLiteral("not enough memory to search the drawing");
        }
    }

private:
    const Options &options_;
    const search::Matcher matcher_;
    const RowFormat &format_;
};

// The worker threads, the queue of jobs they take from, and the pieces of
// rows they hand to the run's thread. The drawing being written (the head)
// streams: its worker waits only while a megabyte of its rows is not yet
// written. A drawing further back keeps its rows until it is the head, up to
// kBufferedPerDrawing of them and while all drawings together hold less than
// kBufferedInAll; past that its worker waits.
class Workers {
public:
    Workers(int count, const DrawingWork &task, const std::atomic<bool> &stop) : work_(task), stop_(stop)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] { work(); });
    }

    ~Workers()
    {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
            pending_.clear();
        }
        workAvailable_.notify_all();
        drained_.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
    }

    void add(Job *job)
    {
        {
            const std::lock_guard lock(mutex_);
            pending_.push_back(job);
        }
        workAvailable_.notify_one();
    }

    // Bytes of rows handed on and not yet written, by all drawings.
    qsizetype buffered() const { return buffered_.load(); }

    // What the head has handed on so far, waiting for it at most `longest`
    // when there is nothing yet; `done` tells whether that was all of it.
    std::deque<QByteArray> take(Job &head, std::chrono::milliseconds longest, bool &done)
    {
        std::unique_lock lock(mutex_);
        if (head_ != &head) {
            head_ = &head;
            drained_.notify_all();  // its worker may stream now
        }
        changed_.wait_for(lock, longest, [&] { return head.done || !head.pieces.empty(); });
        done = head.done;
        std::deque<QByteArray> pieces;
        pieces.swap(head.pieces);
        return pieces;
    }

    // The pieces taken from a drawing are written (or dropped): its worker
    // and the others may go on.
    void written(Job &job, qsizetype bytes)
    {
        {
            const std::lock_guard lock(mutex_);
            job.pieceBytes -= bytes;
            buffered_ -= bytes;
        }
        drained_.notify_all();
    }

    // The run stops writing: workers held back stop their drawings.
    void abandon()
    {
        {
            const std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        drained_.notify_all();
    }

private:
    bool handOn(Job &job, QByteArray &bytes)
    {
        std::unique_lock lock(mutex_);
        const qsizetype size = bytes.size();
        job.pieces.push_back(std::move(bytes));
        bytes = QByteArray();
        job.pieceBytes += size;
        buffered_ += size;
        if (&job == head_)
            changed_.notify_one();
        for (;;) {
            if (closing_ || abandoned_ || stop_.load())
                return false;
            if (job.pieceBytes < kBufferedPerDrawing && (&job == head_ || buffered_.load() < kBufferedInAll))
                return true;
            drained_.wait_for(lock, kWaitLong);
        }
    }

    void work()
    {
        for (;;) {
            Job *job = nullptr;
            {
                std::unique_lock lock(mutex_);
                workAvailable_.wait(lock, [&] { return closing_ || !pending_.empty(); });
                if (closing_)
                    return;
                job = pending_.front();
                pending_.pop_front();
            }
            if (!stop_.load())
                process(*job, work_, [&](QByteArray &bytes) { return handOn(*job, bytes); });
            bool awaited = false;
            {
                const std::lock_guard lock(mutex_);
                job->done = true;
                awaited = job == head_;
            }
            // Only the drawing the run waits for is worth waking it for.
            if (awaited)
                changed_.notify_one();
        }
    }

    const DrawingWork &work_;
    const std::atomic<bool> &stop_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable changed_;  // the head handed on rows or is done
    std::condition_variable drained_;  // rows were written, or the head moved on
    std::deque<Job *> pending_;
    const Job *head_ = nullptr;
    std::atomic<qsizetype> buffered_ = 0;
    bool closing_ = false;
    bool abandoned_ = false;
    std::vector<std::thread> threads_;
};

// Writes the rows of the drawings in their order, the output's header
// before the first of them.
class RowWriter {
public:
    explicit RowWriter(RunOutput &output) : output_(output) {}

    bool write(const Job &job, const QByteArray &bytes)
    {
        if (!headerWritten_) {
            headerWritten_ = true;
            if (!job.outcome.header.isEmpty() && !output_.writeRows(job.outcome.header))
                return false;
        }
        return output_.writeRows(bytes);
    }

private:
    RunOutput &output_;
    bool headerWritten_ = false;
};

}  // namespace

std::size_t searchDrawing(const QString &path, const drawing::Drawing &drawing, const search::Matcher &matcher,
                          bool allShapes, const SearchedParts &in,
                          const std::function<bool(const FoundRow &)> &onRow)
{
    std::size_t count = 0;
    for (const drawing::Page &page : drawing.pages) {
        const RowPlace place{path, page.name, matcher, allShapes, in, onRow};
        for (const drawing::Shape &shape : page.shapes) {
            if (!searchShape(shape, place, count))
                return count;
        }
    }
    return count;
}

namespace {

// One run: the drawings in flight in the order they came, the first of them
// (the head) the one being written.
class Run {
public:
    Run(int jobs, PathSource &source, const DrawingWork &work, RunOutput &output, const std::atomic<bool> &stop)
        : source_(source),
          work_(work),
          output_(output),
          stop_(stop),
          writer_(output),
          // With one job everything runs here, one drawing at a time, its
          // rows written as they are found. With more, many drawings per
          // thread are kept in flight: one slow drawing at the head must not
          // leave the other threads idle while it is read.
          window_(jobs > 1 ? std::size_t(jobs) * kJobsPerThread : 1)
    {
        if (jobs > 1)
            workers_.emplace(jobs, work, stop);
    }

    RunSummary go()
    {
        while (!stop_.load() && !summary_.writeFailed) {
            takeDrawings();
            if (inFlight_.empty())
                break;
            Job &head = *inFlight_.front();
            if (!writeHead(head)) {
                output_.onProgress(done_, found_, allFound_, QString());
                continue;
            }
            if (stop_.load() || summary_.writeFailed)
                break;
            endHead(head);
        }
        summary_.interrupted = stop_.load() && !summary_.writeFailed;
        // Workers still reading a drawing finish it; nothing more is written.
        if (workers_)
            workers_->abandon();
        workers_.reset();
        return summary_;
    }

private:
    // An empty window always takes the next drawing, whatever the counts
    // say. Otherwise drawings are taken only while their paths are at hand:
    // rows already found are not held back while a list is slow to come.
    bool roomForMore() const
    {
        return inFlight_.empty()
            || (inFlight_.size() < window_ && (!workers_ || workers_->buffered() < kBufferedInAll) && source_.ready());
    }

    void takeDrawings()
    {
        while (!allFound_ && roomForMore()) {
            auto job = std::make_unique<Job>();
            if (!source_.next(job->item)) {
                allFound_ = true;
                break;
            }
            ++found_;
            if (workers_)
                workers_->add(job.get());
            inFlight_.push_back(std::move(job));
        }
    }

    // Writes what the head has found so far; whether that was all of it.
    bool writeHead(Job &head)
    {
        if (!workers_) {
            process(head, work_, [&](QByteArray &bytes) {
                if (stop_.load())
                    return false;
                summary_.writeFailed = !writer_.write(head, bytes);
                return !summary_.writeFailed;
            });
            head.done = true;
            return true;
        }
        bool headDone = false;
        const std::deque<QByteArray> pieces = workers_->take(head, allFound_ ? kWaitLong : kWaitShort, headDone);
        qsizetype bytes = 0;
        for (const QByteArray &piece : pieces) {
            bytes += piece.size();
            if (!summary_.writeFailed && !stop_.load())
                summary_.writeFailed = !writer_.write(head, piece);
        }
        workers_->written(head, bytes);
        return headDone;
    }

    // The head is written whole: its error told, the next drawing the head.
    void endHead(Job &head)
    {
        if (!head.outcome.error.isEmpty()) {
            summary_.anyError = true;
            output_.onError(head.item.path, head.outcome.error);
        }
        summary_.anyRow = summary_.anyRow || head.outcome.hasRows;
        ++done_;
        output_.onProgress(done_, found_, allFound_, head.item.path);
        inFlight_.pop_front();
    }

    PathSource &source_;
    const DrawingWork &work_;
    RunOutput &output_;
    const std::atomic<bool> &stop_;
    RowWriter writer_;
    const std::size_t window_;
    std::optional<Workers> workers_;
    std::deque<std::unique_ptr<Job>> inFlight_;
    bool allFound_ = false;
    std::size_t found_ = 0;
    std::size_t done_ = 0;
    RunSummary summary_;
};

}  // namespace

RunSummary runDrawings(int jobs, PathSource &source, const DrawingWork &work, RunOutput &output,
                       const std::atomic<bool> &stop)
{
    return Run(jobs, source, work, output, stop).go();
}

RunSummary runSearch(const Options &options, PathSource &source, const RowFormat &format, RunOutput &output,
                     const std::atomic<bool> &stop)
{
    const SearchWork work(options, format);
    return runDrawings(options.jobs, source, work, output, stop);
}

}  // namespace velmora::cli
