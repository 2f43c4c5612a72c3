// velmora-search --dump: the whole content of each drawing instead of a
// search. Every page (its name, whether it is a background page) and every
// shape, group members at their depth, with its text, name, shape data rows,
// user cells and hyperlinks, read with every ReadOptions on.
//
// Two layouts. Plain text, for grep, indexers and people: one item per line,
// each shape's items indented below it, a value that runs over several lines
// continued on lines indented two more columns:
//
//   File: plant.vsdx
//   Page 1: Overview
//     Shape 1: Pump.12
//       Text: Pump P-1
//         second line
//       Data: Maker = Pumps Ltd
//       Data (hidden): Cost = 1200
//       User: Code = P1
//       Link: Data sheet <https://example.org/p1.pdf#page=2>
//     Shape 2: Group
//       Shape 2.1
//         Text: inside the group
//   Page 2 (background): Frame
//
// JSON: one document per drawing and line (JSON Lines), so a script reads a
// drawing at a time as they come, one bad drawing breaks nothing around it,
// and an interrupted run leaves whole documents only:
//
//   {"file":"plant.vsdx","pages":[{"name":"Overview","background":false,
//    "shapes":[{"name":"Pump.12","text":"Pump P-1","data":[{"name":"Maker",
//    "label":"Maker","value":"Pumps Ltd","hidden":false}],"user":[...],
//    "links":[{"description":"Data sheet","address":"https://example.org/
//    p1.pdf","subAddress":"page=2"}],"members":[...]}]}]}
//
// Every key is always written, empty or not.
#pragma once

#include "cli/options.h"
#include "cli/searchrun.h"
#include "cli/textsink.h"

#include "drawing/drawing.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdio>

namespace velmora::cli {

// Appends one drawing in the plain layout. forTerminal: control characters
// inside a value are shown escaped (see escapeControls).
void appendDumpText(RowBytes &out, const QString &path, const drawing::Drawing &drawing, bool forTerminal);

// Appends one drawing as one JSON document and line.
void appendDumpJson(RowBytes &out, const QString &path, const drawing::Drawing &drawing);

// Reads a whole drawing from a stream (standard input): at most the engine's
// largest file (drawing/limits.h); a stream that holds more is refused
// without reading it to its end. A stream that stays open without giving
// more (a pipe, blocking or not) is waited for in short steps: stop ends
// the wait.
drawing::ReadResult readDrawingStream(std::FILE *stream, const drawing::ReadOptions &options,
                                      const std::atomic<bool> *stop = nullptr);

// A run's work for --dump: each drawing read whole and written in the
// format asked for; the path "-" reads standardInput, once (none: standard
// input is taken, by the list of paths).
class DumpWork : public DrawingWork {
public:
    DumpWork(Format format, bool forTerminal, std::FILE *standardInput, const std::atomic<bool> *stop = nullptr)
        : json_(format == Format::Json), terminal_(forTerminal), input_(standardInput), stop_(stop)
    {
    }

    drawing::ReadResult read(const QString &path) const override;
    // Standard input is read at its turn, once.
    bool readsAhead(const QString &path) const override { return path != kStandardInput; }
    void process(const QString &path, const drawing::Drawing &drawing, const std::function<bool(QByteArray &)> &handOn,
                 DrawingOutcome &outcome) const override;

private:
    bool json_;
    bool terminal_;
    std::FILE *input_;
    const std::atomic<bool> *stop_;
    mutable std::atomic<bool> inputTaken_{false};
};

}  // namespace velmora::cli
