// The reader of the binary drawing format (.vsd .vss .vst, Visio 5 to 2010):
// an OLE2 compound file whose "VisioDocument" stream holds a tree of
// streams, reached from the trailer through pointers, with pages, masters,
// shapes, names and fonts in chunk records.
#pragma once

#include "drawing/reader.h"

namespace velmora::drawing::vsd {

class VsdReader : public DrawingReader {
public:
    const char *formatName() const override { return "Visio binary drawing"; }

    // A compound file with a "VisioDocument" stream, or such a stream alone.
    bool recognises(QByteArrayView data) const override;

    // Shape names, data and user cells are read only when `options` ask.
    Drawing read(QByteArrayView data, const ReadOptions &options) const override;
};

// The one instance the engine's front door uses.
const DrawingReader &drawingReader();

}  // namespace velmora::drawing::vsd
