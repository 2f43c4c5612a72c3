#include "cli/searchrun.h"

#include "common/nativepath.h"
#include "cli/pathsource.h"
#include "search/occurrence.h"
#include "search/readahead.h"
#include "search/shapewalk.h"

#include <chrono>
#include <deque>
#include <new>

namespace velmora::cli {
namespace {

// How many drawings per thread may be announced ahead of the one being
// written: one slow drawing at the head must not leave the other threads
// idle while it is read.
constexpr int kAheadPerThread = 32;
// How long the run waits for the drawing it writes before it looks again at
// the progress line and the stop flag, and, while paths are still to come,
// at whether the next ones are there.
constexpr std::chrono::milliseconds kWaitLong{100};
constexpr std::chrono::milliseconds kWaitShort{10};

// A search of each drawing, its rows formatted as they are found.
class SearchWork : public DrawingWork {
public:
    SearchWork(const Options &options, const RowFormat &format)
        : options_(options), matcher_(options.terms, options.caseMode, options.words), format_(format)
    {
    }

    drawing::ReadResult read(const QString &path) const override
    {
        return drawing::readDrawingFile(common::nativePath(path), options_.in.readOptions());
    }

    void process(const QString &path, const drawing::Drawing &drawing, const std::function<bool(QByteArray &)> &handOn,
                 DrawingOutcome &outcome) const override
    {
        try {
            RowBytes bytes(handOn);
            searchDrawing(path, drawing, matcher_, options_.allShapes, options_.in, [&](const FoundRow &row) {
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

// Writes the rows of the drawings in their order, the output's header
// before the first of them.
class RowWriter {
public:
    explicit RowWriter(RunOutput &output) : output_(output) {}

    bool write(const DrawingOutcome &outcome, const QByteArray &bytes)
    {
        if (!headerWritten_) {
            headerWritten_ = true;
            if (!outcome.header.isEmpty() && !output_.writeRows(outcome.header))
                return false;
        }
        return output_.writeRows(bytes);
    }

private:
    RunOutput &output_;
    bool headerWritten_ = false;
};

search::ReadAheadLimits limitsFor(int jobs)
{
    // With one job every drawing is read here at its turn.
    if (jobs <= 1)
        return {};
    search::ReadAheadLimits limits = search::ReadAheadLimits::forThisMachine();
    limits.threads = jobs;
    limits.depth = jobs * kAheadPerThread;
    return limits;
}

// One run: the drawings taken from the source and not yet written, in the
// order they came, the first of them (the head) the one written next.
class Run {
public:
    Run(int jobs, PathSource &source, const DrawingWork &work, RunOutput &output, const std::atomic<bool> &stop)
        : source_(source),
          work_(work),
          output_(output),
          stop_(stop),
          writer_(output),
          readAhead_(limitsFor(jobs), [&work](const QString &path) { return work.read(path); })
    {
    }

    RunSummary go()
    {
        while (!stop_.load() && !summary_.writeFailed) {
            takeDrawings();
            if (inFlight_.empty())
                break;
            const SourceItem &head = inFlight_.front();
            if (head.error.isEmpty() && !readAhead_.waitFor(head.path, allFound_ ? kWaitLong : kWaitShort)) {
                output_.onProgress(done_, found_, allFound_, QString());
                continue;
            }
            const DrawingOutcome outcome = writeHead(head);
            if (stop_.load() || summary_.writeFailed)
                break;
            endHead(head, outcome);
        }
        summary_.interrupted = stop_.load() && !summary_.writeFailed;
        // Nothing more is read; reads under way are finished and dropped.
        readAhead_.expect({});
        return summary_;
    }

private:
    // An empty run always takes the next drawing. Otherwise drawings are
    // taken only while their paths are at hand: rows already found are not
    // held back while a list is slow to come.
    bool roomForMore() const
    {
        return inFlight_.empty()
            || (readAhead_.limits().enabled() && int(inFlight_.size()) <= readAhead_.limits().depth && source_.ready());
    }

    void takeDrawings()
    {
        while (!allFound_ && roomForMore()) {
            SourceItem item;
            if (!source_.next(item)) {
                allFound_ = true;
                break;
            }
            ++found_;
            if (item.error.isEmpty() && work_.readsAhead(item.path))
                readAhead_.announce(item.path);
            inFlight_.push_back(std::move(item));
        }
    }

    // Reads the head, or takes it read, and writes what it gives.
    DrawingOutcome writeHead(const SourceItem &head)
    {
        DrawingOutcome outcome;
        if (!head.error.isEmpty()) {
            // A folder that could not be read is only reported.
            outcome.error = head.error;
            return outcome;
        }
        const drawing::ReadResult read = readAhead_.take(head.path);
        if (!read.ok()) {
            outcome.error = read.message;
            return outcome;
        }
        work_.process(head.path, read.drawing, [&](QByteArray &bytes) {
            if (stop_.load())
                return false;
            summary_.writeFailed = !writer_.write(outcome, bytes);
            return !summary_.writeFailed;
        }, outcome);
        return outcome;
    }

    // The head is written whole: its error told, the next drawing the head.
    void endHead(const SourceItem &head, const DrawingOutcome &outcome)
    {
        if (!outcome.error.isEmpty()) {
            summary_.anyError = true;
            output_.onError(head.path, outcome.error);
        }
        summary_.anyRow = summary_.anyRow || outcome.hasRows;
        ++done_;
        output_.onProgress(done_, found_, allFound_, head.path);
        inFlight_.pop_front();
    }

    PathSource &source_;
    const DrawingWork &work_;
    RunOutput &output_;
    const std::atomic<bool> &stop_;
    RowWriter writer_;
    search::DrawingReadAhead readAhead_;
    std::deque<SourceItem> inFlight_;
    bool allFound_ = false;
    std::size_t found_ = 0;
    std::size_t done_ = 0;
    RunSummary summary_;
};

// What every row of one page shares, and where the rows go.
struct RowPlace {
    const QString &path;
    const QString &pageName;
    const search::Matcher &matcher;
    bool tellWhere;
    const std::function<bool(const FoundRow &)> &onRow;
};

// Searches one value of a shape; its place is named in the rows only when
// more than shape text is searched, and made only for a value that has
// rows.
bool searchValue(const search::SearchedValue &value, const RowPlace &place, std::size_t &count)
{
    // What the callback needs, behind one reference: it then fits in the
    // callback itself, and the many values searched cost no allocation.
    struct Found {
        const search::SearchedValue &value;
        const RowPlace &place;
        std::size_t &count;
    } found{value, place, count};
    return place.matcher.forEach(value.value, [&found](qsizetype, int, const QString &excerpt) {
        ++found.count;
        const RowPlace &place = found.place;
        return place.onRow(FoundRow(place.path, place.pageName, excerpt,
                                    place.tellWhere ? found.value.where() : QString()));
    });
}

}  // namespace

std::size_t searchDrawing(const QString &path, const drawing::Drawing &drawing, const search::Matcher &matcher,
                          bool allShapes, const search::SearchedParts &in,
                          const std::function<bool(const FoundRow &)> &onRow)
{
    std::size_t count = 0;
    for (const drawing::Page &page : drawing.pages) {
        const RowPlace place{path, page.name, matcher, in.beyondText(), onRow};
        const bool goOn = search::forEachSearchedShape(page, allShapes, [&](const drawing::Shape &shape) {
            return search::forEachSearchedValue(shape, in, [&](const search::SearchedValue &value) {
                return searchValue(value, place, count);
            });
        });
        if (!goOn)
            break;
    }
    return count;
}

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
