// Fuzzes the reader of XML drawings (.vdx .vsx .vtx) and, through it, the
// XML scanner and the shape-text and shape-data rules the package reader
// shares.
#include "drawing/drawing.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velmora;
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    const drawing::ReadResult plain = drawing::readDrawingData(bytes);
    fuzz::checkResult(plain);
    fuzz::checkWithEverything(bytes, plain);
    return 0;
}
