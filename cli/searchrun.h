// The command line's search: drawings in, rows out. Each drawing is read
// and searched on its own (on a worker thread with -j N) into a buffer of
// formatted rows; the buffers are written in the order the drawings came,
// so the output is the same for every N. Only a window of drawings is in
// flight at a time: memory does not grow with the number already written.
#pragma once

#include "options.h"

#include "drawing/drawing.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

namespace velmora::cli {

struct ResultRow {
    QString file;
    QString page;
    QString text;
};

// Where rows go as they are found.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void onRow(const ResultRow &row) = 0;
};

// Sends the rows of one drawing already read to `rows`: pages in order, each
// page's shapes in order (with --all-shapes each followed by its members,
// depth first), each shape's text searched for every term in turn,
// occurrences left to right. Returns how many there were.
std::size_t searchDrawing(const QString &path, const drawing::Drawing &drawing, const Options &options,
                          RowSink &rows);

class RowFormat;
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

// Every drawing of `source`, options.jobs at a time. The run ends early,
// with what was written kept, when `stop` becomes true (checked at least
// ten times a second) or when the output refuses bytes.
RunSummary runSearch(const Options &options, PathSource &source, const RowFormat &format, RunOutput &output,
                     const std::atomic<bool> &stop);

}  // namespace velmora::cli
