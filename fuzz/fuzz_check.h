// What every fuzz target asks of the engine's answer, whatever the input:
// a drawing read in full, or an error with a one-line message and nothing
// half-read. A broken promise aborts, so libFuzzer keeps the input.
#pragma once

#include "drawing/drawing.h"

#include <cstdio>
#include <cstdlib>

namespace velmora::fuzz {

inline void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

inline void checkShapes(const std::vector<drawing::Shape> &shapes)
{
    for (const drawing::Shape &shape : shapes) {
        // Reported text carries paragraph breaks as "\n" only.
        require(!shape.text.contains(QLatin1Char('\r')), "a shape's text holds a carriage return");
        checkShapes(shape.members);
    }
}

inline void checkResult(const drawing::ReadResult &result)
{
    if (result.ok()) {
        require(result.message.isEmpty(), "a drawing read in full carries a message");
        for (const drawing::Page &page : result.drawing.pages)
            checkShapes(page.shapes);
        return;
    }
    require(!result.message.isEmpty(), "an error without a message");
    require(!result.message.contains(QLatin1Char('\n')) && !result.message.contains(QLatin1Char('\r')),
            "an error message that breaks its line");
    require(result.drawing.pages.empty(), "an error that keeps pages");
}

// Two reads of one drawing in full give the same shapes with the same text.
inline void checkSameShapes(const std::vector<drawing::Shape> &a, const std::vector<drawing::Shape> &b)
{
    require(a.size() == b.size(), "the read options change the number of shapes");
    for (std::size_t i = 0; i < a.size(); ++i) {
        require(a[i].text == b[i].text, "the read options change a shape's text");
        require(a[i].name.isEmpty() && a[i].data.empty() && a[i].user.empty() && a[i].links.empty(),
                "the default read fills names or rows");
        checkSameShapes(a[i].members, b[i].members);
    }
}

// The input read again with names, shape data, user-defined cells and
// hyperlinks: a sound answer again, and, when both reads succeed, the same
// pages, shapes and texts as the read with the default options (`plain`).
inline void checkWithEverything(QByteArrayView bytes, const drawing::ReadResult &plain)
{
    const drawing::ReadResult full = drawing::readDrawingData(bytes, drawing::ReadOptions{true, true, true, true});
    checkResult(full);
    if (!full.ok() || !plain.ok())
        return;
    require(full.drawing.pages.size() == plain.drawing.pages.size(), "the read options change the pages");
    for (std::size_t i = 0; i < full.drawing.pages.size(); ++i)
        checkSameShapes(plain.drawing.pages[i].shapes, full.drawing.pages[i].shapes);
}

inline QByteArrayView bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

}  // namespace velmora::fuzz
