// Fuzzes the binary drawing reader below its container: the input is a
// "VisioDocument" stream (as the engine also accepts it alone), so every
// mutation lands on the pointers, compression and chunk records rather than
// on the compound file around them. Each drawing is read twice: as a text
// search reads it, and with shape names, data, user cells and hyperlinks.
#include "drawing/drawing.h"
#include "drawing/reader.h"
#include "drawing/vsd/stream.h"
#include "fuzz_check.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velmora;
    static constexpr char kSignature[] = "Visio (TM) Drawing";
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    if (size < sizeof kSignature - 1 || std::memcmp(data, kSignature, sizeof kSignature - 1) != 0) {
        // The stream's decompression alone, for inputs that lost the header.
        try {
            (void)drawing::vsd::inflate(bytes, 1 << 20);
        } catch (const drawing::ReadError &) {
        }
        return 0;
    }
    const drawing::ReadResult plain = drawing::readDrawingData(bytes);
    fuzz::checkResult(plain);
    fuzz::checkWithEverything(bytes, plain);
    return 0;
}
