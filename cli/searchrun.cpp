#include "searchrun.h"

#include "occurrence.h"

namespace velmora::cli {
namespace {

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

DrawingOutcome searchFile(const QString &path, const Options &options, RowSink &rows)
{
    DrawingOutcome outcome;
    const drawing::ReadResult read = drawing::readDrawingFile(path);
    if (!read.ok()) {
        outcome.readable = false;
        outcome.error = read.message;
        return outcome;
    }
    outcome.rows = searchDrawing(path, read.drawing, options, rows);
    return outcome;
}

RunSummary runSearch(const Options &options, RowSink &rows, ErrorSink &errors)
{
    RunSummary summary;
    for (const QString &path : options.paths) {
        const DrawingOutcome outcome = searchFile(path, options, rows);
        if (!outcome.readable) {
            summary.anyError = true;
            rows.flush();
            errors.onError(path, outcome.error);
            continue;
        }
        summary.anyRow = summary.anyRow || outcome.rows > 0;
    }
    rows.onFinish();
    return summary;
}

}  // namespace velmora::cli
