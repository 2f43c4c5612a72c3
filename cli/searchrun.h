// The command line's search: drawings in, rows out. Reading and searching a
// drawing gives that drawing's rows as one batch, so a parallel loop can
// later produce batches out of order and still emit them in file order.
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
    virtual void onFinish() {}
};

// Where unreadable drawings are reported.
class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    virtual void onError(const QString &path, const QString &message) = 0;
};

// The outcome of one drawing: its rows, or why it could not be read.
struct DrawingOutcome {
    bool readable = true;
    QString error;
    std::vector<ResultRow> rows;
};

// The rows of one drawing already read: pages in order, each page's shapes
// in order (with --all-shapes each followed by its members, depth first),
// each shape's text searched for every term in turn, occurrences left to
// right.
std::vector<ResultRow> searchDrawing(const QString &path, const drawing::Drawing &drawing, const Options &options);

// Reads and searches one drawing.
DrawingOutcome searchFile(const QString &path, const Options &options);

struct RunSummary {
    bool anyRow = false;
    bool anyError = false;
    int exitCode() const { return anyError ? 2 : anyRow ? 0 : 1; }
};

// Every drawing of the options in order; rows to `rows`, failures to `errors`.
RunSummary runSearch(const Options &options, RowSink &rows, ErrorSink &errors);

}  // namespace velmora::cli
