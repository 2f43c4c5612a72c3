// Fuzzes the compound-file reader (.vsd .vss .vst containers): header,
// allocation tables, directory and every stream directly below the root,
// then the whole drawing through the engine's front door, as a text search
// reads it and again with shape names, data, user cells and hyperlinks.
#include "drawing/drawing.h"
#include "drawing/reader.h"
#include "drawing/vsd/cfb.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velmora;
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    if (drawing::vsd::cfb::hasSignature(bytes)) {
        try {
            const drawing::vsd::cfb::CompoundFile file(bytes);
            for (const QString &name : file.rootNames()) {
                try {
                    (void)file.rootStream(name);
                } catch (const drawing::ReadError &error) {
                    fuzz::require(!error.message().isEmpty(), "a stream error without a message");
                }
            }
        } catch (const drawing::ReadError &error) {
            fuzz::require(!error.message().isEmpty(), "a compound file error without a message");
        }
    }
    const drawing::ReadResult plain = drawing::readDrawingData(bytes);
    fuzz::checkResult(plain);
    fuzz::checkWithEverything(bytes, plain);
    return 0;
}
