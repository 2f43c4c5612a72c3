// The command line's search: drawings in, rows out. The drawings are read
// ahead on worker threads (-j N: N of them) by the search's one read
// pipeline (search/readahead.h) and handed over in the order they came;
// this thread searches each in turn and writes its rows as they are found,
// so the output is the same for every N and memory stays flat however many
// rows a drawing holds or however long they are.
#pragma once

#include "cli/options.h"
#include "cli/textsink.h"

#include "drawing/drawing.h"
#include "search/occurrence.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace velmora::cli {

// Sends the rows of one drawing already read to `onRow`: pages in order,
// on each page the values search/shapewalk.h walks (with allShapes group
// members too), each value searched for every term of the matcher in turn,
// occurrences left to right. onRow returns false to stop. Returns how many
// rows were sent.
std::size_t searchDrawing(const QString &path, const drawing::Drawing &drawing, const search::Matcher &matcher,
                          bool allShapes, const search::SearchedParts &in,
                          const std::function<bool(const FoundRow &)> &onRow);

class PathSource;

// Where a run's results go, called on the run's own thread only, in the
// order of the drawings.
class RunOutput {
public:
    virtual ~RunOutput() = default;
    // Bytes of rows; false when they could not be written (the run stops).
    virtual bool writeRows(const QByteArray &bytes) = 0;
    // A drawing or folder that could not be read.
    virtual void onError(const QString &path, const QString &message) = 0;
    // How far the run is: drawings done, drawings found so far, whether
    // that is all of them, and the drawing just done. Called often; the
    // output decides what to show.
    virtual void onProgress(std::size_t done, std::size_t found, bool allFound, const QString &current)
    {
        (void)done, (void)found, (void)allFound, (void)current;
    }
};

struct RunSummary {
    bool anyRow = false;
    bool anyError = false;
    bool writeFailed = false;
    bool interrupted = false;
    int exitCode() const { return interrupted ? 130 : (anyError || writeFailed) ? 2 : anyRow ? 0 : 1; }
};

// What one drawing gave a run, beside the bytes it handed on.
struct DrawingOutcome {
    bool hasRows = false;  // it gave something to write
    QByteArray header;     // what the output starts with, told by its first row
    QString error;         // not empty: it could not be read
};

// What a run does with each drawing: reads it, then hands the bytes it
// gives on in pieces.
class DrawingWork {
public:
    virtual ~DrawingWork() = default;
    // Reads the drawing at path; called on the read-ahead's workers, several
    // at once, and on the run's thread. Never throws.
    virtual drawing::ReadResult read(const QString &path) const = 0;
    // Whether the drawing at path may be read before its turn.
    virtual bool readsAhead(const QString &path) const
    {
        (void)path;
        return true;
    }
    // What a drawing read whole gives, handed on through handOn (see
    // RowBytes), which returns false when the run wants no more. Called on
    // the run's thread, in the order of the drawings.
    virtual void process(const QString &path, const drawing::Drawing &drawing,
                         const std::function<bool(QByteArray &)> &handOn, DrawingOutcome &outcome) const = 0;
};

// Every drawing of `source` through `work`, read `jobs` at a time, their
// bytes written in the order the drawings came. The run ends early, with
// what was written kept, when `stop` becomes true (checked at least ten
// times a second while it waits for a read) or when the output refuses
// bytes.
RunSummary runDrawings(int jobs, PathSource &source, const DrawingWork &work, RunOutput &output,
                       const std::atomic<bool> &stop);

// A search of every drawing of `source`, options.jobs at a time, as
// runDrawings runs it.
RunSummary runSearch(const Options &options, PathSource &source, const RowFormat &format, RunOutput &output,
                     const std::atomic<bool> &stop);

}  // namespace velmora::cli
