// Fuzzes the ZIP package reader (.vsdx and its kin): the archive's
// directory, inflation with its caps, the package's relationships and the
// XML parts they lead to. Inputs go through the engine's front door, as a
// file's bytes do.
#include "drawing/drawing.h"
#include "drawing/package/zipentries.h"
#include "drawing/reader.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velmora;
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    const drawing::ReadResult plain = drawing::readDrawingData(bytes);
    fuzz::checkResult(plain);
    fuzz::checkWithEverything(bytes, plain);

    // The archive on its own: every entry it lists, read and checked.
    if (!drawing::package::ZipArchive::looksLikeZip(bytes))
        return 0;
    try {
        drawing::package::ZipArchive zip(bytes);
        for (const drawing::package::ZipEntry &entry : zip.entries()) {
            try {
                const QByteArray content = zip.read(entry);
                fuzz::require(std::uint64_t(content.size()) == entry.size, "an entry read at another size");
            } catch (const drawing::ReadError &error) {
                fuzz::require(!error.message().isEmpty(), "an entry error without a message");
            }
        }
    } catch (const drawing::ReadError &error) {
        fuzz::require(!error.message().isEmpty(), "an archive error without a message");
    }
    return 0;
}
