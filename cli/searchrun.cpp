#include "searchrun.h"

#include "occurrence.h"
#include "pathsource.h"
#include "textsink.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::cli {
namespace {

// How far the workers may run ahead of the drawing being written: in
// drawings per thread, and in bytes of rows found but not yet written.
constexpr std::size_t kJobsPerThread = 32;
constexpr std::size_t kBufferedBytes = std::size_t(64) << 20;
// How long the run waits for the drawing it is to write next before it
// looks again at the progress line and the stop flag, and, while paths are
// still to come, at whether the next ones are there.
constexpr std::chrono::milliseconds kWaitLong{100};
constexpr std::chrono::milliseconds kWaitShort{10};

std::size_t searchShape(const drawing::Shape &shape, const QString &path, const QString &pageName,
                        const Options &options, RowSink &rows)
{
    std::size_t count = 0;
    if (!shape.text.isEmpty()) {
        for (const QString &term : options.terms) {
            search::forEachOccurrence(shape.text, term, options.caseMode, [&](int, const QString &excerpt) {
                rows.onRow({path, pageName, excerpt});
                ++count;
                return true;
            });
        }
    }
    if (options.allShapes) {
        for (const drawing::Shape &member : shape.members)
            count += searchShape(member, path, pageName, options, rows);
    }
    return count;
}

// One drawing of the run and what it gave.
struct Job {
    SourceItem item;
    QByteArray rows;                 // formatted, without the header
    std::optional<ResultRow> first;  // the first row, for the header
    std::size_t count = 0;
    QString error;                   // not empty: it could not be read
    bool done = false;
};

// Rows formatted into the job's buffer as they are found.
class BufferSink : public RowSink {
public:
    BufferSink(const RowFormat &format, Job &job) : format_(format), job_(job) {}
    void onRow(const ResultRow &row) override
    {
        if (!job_.first)
            job_.first = row;
        format_.appendRow(job_.rows, row);
    }

private:
    const RowFormat &format_;
    Job &job_;
};

void process(Job &job, const Options &options, const RowFormat &format)
{
    if (!job.item.error.isEmpty()) {
        job.error = job.item.error;
        return;
    }
    drawing::ReadResult read = drawing::readDrawingFile(job.item.path);
    if (!read.ok()) {
        job.error = read.message;
        return;
    }
    BufferSink sink(format, job);
    job.count = searchDrawing(job.item.path, read.drawing, options, sink);
}

// The worker threads and the queue of jobs they take from.
class Workers {
public:
    Workers(int count, const Options &options, const RowFormat &format, const std::atomic<bool> &stop)
        : options_(options), format_(format), stop_(stop)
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

    // Bytes of rows held by jobs done but not yet written.
    std::size_t buffered() const { return buffered_.load(); }
    void written(const Job &job) { buffered_ -= std::size_t(job.rows.size()); }

    // Waits until job is done, for at most the given time.
    bool waitFor(const Job &job, std::chrono::milliseconds longest)
    {
        std::unique_lock lock(mutex_);
        awaited_ = &job;
        const bool done = jobDone_.wait_for(lock, longest, [&] { return job.done; });
        awaited_ = nullptr;
        return done;
    }

private:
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
                process(*job, options_, format_);
            buffered_ += std::size_t(job->rows.size());
            bool awaited = false;
            {
                const std::lock_guard lock(mutex_);
                job->done = true;
                awaited = job == awaited_;
            }
            // Only the drawing the run waits for is worth waking it for.
            if (awaited)
                jobDone_.notify_one();
        }
    }

    const Options &options_;
    const RowFormat &format_;
    const std::atomic<bool> &stop_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable jobDone_;
    std::deque<Job *> pending_;
    const Job *awaited_ = nullptr;
    std::atomic<std::size_t> buffered_ = 0;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

std::size_t searchDrawing(const QString &path, const drawing::Drawing &drawing, const Options &options,
                          RowSink &rows)
{
    std::size_t count = 0;
    for (const drawing::Page &page : drawing.pages) {
        for (const drawing::Shape &shape : page.shapes)
            count += searchShape(shape, path, page.name, options, rows);
    }
    return count;
}

RunSummary runSearch(const Options &options, PathSource &source, const RowFormat &format, RunOutput &output,
                     const std::atomic<bool> &stop)
{
    RunSummary summary;
    // With one job everything runs here, one drawing at a time. With more,
    // many drawings per thread are kept in flight: one slow drawing at the
    // head must not leave the other threads idle while it is read. The
    // rows waiting behind it are bounded too, so a batch of drawings with
    // many rows each keeps to a fixed amount of memory.
    const bool parallel = options.jobs > 1;
    const std::size_t window = parallel ? std::size_t(options.jobs) * kJobsPerThread : 1;
    std::optional<Workers> workers;
    if (parallel)
        workers.emplace(options.jobs, options, format, stop);

    std::deque<std::unique_ptr<Job>> inFlight;
    bool allFound = false;
    bool headerWritten = false;
    std::size_t found = 0;
    std::size_t done = 0;
    // An empty window always takes the next drawing, whatever the counts
    // say. Otherwise drawings are taken only while their paths are at hand:
    // rows already found are not held back while a list is slow to come.
    const auto roomForMore = [&] {
        return inFlight.empty()
            || (inFlight.size() < window && (!workers || workers->buffered() < kBufferedBytes) && source.ready());
    };
    while (!stop.load()) {
        while (!allFound && roomForMore()) {
            auto job = std::make_unique<Job>();
            if (!source.next(job->item)) {
                allFound = true;
                break;
            }
            ++found;
            if (workers)
                workers->add(job.get());
            inFlight.push_back(std::move(job));
        }
        if (inFlight.empty())
            break;
        Job &head = *inFlight.front();
        if (!workers) {
            process(head, options, format);
            head.done = true;
        } else if (!workers->waitFor(head, allFound ? kWaitLong : kWaitShort)) {
            output.onProgress(done, found, allFound, QString());
            continue;
        }
        if (stop.load())
            break;
        if (!head.error.isEmpty()) {
            summary.anyError = true;
            output.onError(head.item.path, head.error);
        } else if (head.count > 0) {
            summary.anyRow = true;
            if (!headerWritten) {
                headerWritten = true;
                const QByteArray header = format.header(*head.first);
                if (!header.isEmpty() && !output.writeRows(header)) {
                    summary.writeFailed = true;
                    break;
                }
            }
            if (!output.writeRows(head.rows)) {
                summary.writeFailed = true;
                break;
            }
        }
        if (workers)
            workers->written(head);
        ++done;
        output.onProgress(done, found, allFound, head.item.path);
        inFlight.pop_front();
    }
    summary.interrupted = stop.load() && !summary.writeFailed;
    // Workers still reading a drawing finish it; nothing more is written.
    workers.reset();
    return summary;
}

}  // namespace velmora::cli
