// The command line's search: drawings in, rows out. Rows stream into a sink
// as they are found, so a drawing full of matches costs no memory for its
// rows; a parallel loop can later give each drawing a buffering sink and
// emit the buffers in file order.
#pragma once

#include "options.h"

#include "drawing/drawing.h"

#include <QString>

#include <vector>

namespace velmora::cli {

struct ResultRow {
    QString file;
    QString page;
    QString text;
};

// Where rows go: the text printer now; JSON or a file later.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void onRow(const ResultRow &row) = 0;
    // Writes out what is held, so a message that follows stays in order.
    virtual void flush() {}
    virtual void onFinish() { flush(); }
};

// Where unreadable drawings are reported.
class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    virtual void onError(const QString &path, const QString &message) = 0;
};

// The outcome of one drawing: how many rows it gave, or why it could not be
// read.
struct DrawingOutcome {
    bool readable = true;
    QString error;
    std::size_t rows = 0;
};

// Sends the rows of one drawing already read to `rows`: pages in order, each
// page's shapes in order (with --all-shapes each followed by its members,
// depth first), each shape's text searched for every term in turn,
// occurrences left to right. Returns how many there were.
std::size_t searchDrawing(const QString &path, const drawing::Drawing &drawing, const Options &options,
                          RowSink &rows);

// Reads and searches one drawing.
DrawingOutcome searchFile(const QString &path, const Options &options, RowSink &rows);

struct RunSummary {
    bool anyRow = false;
    bool anyError = false;
    int exitCode() const { return anyError ? 2 : anyRow ? 0 : 1; }
};

// Every drawing of the options in order; rows to `rows`, failures to `errors`.
RunSummary runSearch(const Options &options, RowSink &rows, ErrorSink &errors);

}  // namespace velmora::cli
