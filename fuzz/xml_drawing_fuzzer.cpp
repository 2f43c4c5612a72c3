// Fuzzes the reader of XML drawings (.vdx .vsx .vtx) and, through it, the
// XML scanner and the shape-text rules the package reader shares.
#include "drawing/drawing.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velmora;
    fuzz::checkResult(drawing::readDrawingData(fuzz::bytesOf(data, size)));
    return 0;
}
