#include "searchrun.h"

#include "occurrence.h"

namespace velmora::cli {
namespace {

void searchShape(const drawing::Shape &shape, const QString &path, const QString &pageName, const Options &options,
                 std::vector<ResultRow> &rows)
{
    if (!shape.text.isEmpty()) {
        for (const QString &term : options.terms) {
            search::forEachOccurrence(shape.text, term, options.caseMode, [&](int, const QString &excerpt) {
                rows.push_back({path, pageName, excerpt});
                return true;
            });
        }
    }
    if (options.allShapes) {
        for (const drawing::Shape &member : shape.members)
            searchShape(member, path, pageName, options, rows);
    }
}

}  // namespace

std::vector<ResultRow> searchDrawing(const QString &path, const drawing::Drawing &drawing, const Options &options)
{
    std::vector<ResultRow> rows;
    for (const drawing::Page &page : drawing.pages) {
        for (const drawing::Shape &shape : page.shapes)
            searchShape(shape, path, page.name, options, rows);
    }
    return rows;
}

DrawingOutcome searchFile(const QString &path, const Options &options)
{
    DrawingOutcome outcome;
    const drawing::ReadResult read = drawing::readDrawingFile(path);
    if (!read.ok()) {
        outcome.readable = false;
        outcome.error = read.message;
        return outcome;
    }
    outcome.rows = searchDrawing(path, read.drawing, options);
    return outcome;
}

RunSummary runSearch(const Options &options, RowSink &rows, ErrorSink &errors)
{
    RunSummary summary;
    for (const QString &path : options.paths) {
        const DrawingOutcome outcome = searchFile(path, options);
        if (!outcome.readable) {
            summary.anyError = true;
            errors.onError(path, outcome.error);
            continue;
        }
        for (const ResultRow &row : outcome.rows)
            rows.onRow(row);
        summary.anyRow = summary.anyRow || !outcome.rows.empty();
    }
    rows.onFinish();
    return summary;
}

}  // namespace velmora::cli
