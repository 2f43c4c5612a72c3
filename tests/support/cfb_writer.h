// A minimal writer of OLE2 compound files for the tests of the binary
// drawing reader: streams directly below the root, small ones in the mini
// stream as the format requires; version 3 (512-byte sectors) or version 4
// (4096-byte sectors), with a chain of DIFAT sectors once the allocation
// table takes more than the 109 sectors the header lists. The layout it
// reports lets a test damage a chain or a size on purpose.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace velmora::testing {

struct CfbStream {
    QString name;
    QByteArray data;
};

struct CfbOptions {
    int version = 3;  // 3: 512-byte sectors; 4: 4096-byte sectors
};

struct CfbFile {
    QByteArray bytes;
    int sectorSize = 512;
    // Per stream, in the order given: its first sector (a mini sector for
    // streams below 4096 bytes) and where its directory entry starts.
    std::vector<std::uint32_t> firstSector;
    std::vector<std::size_t> entryOffset;
    std::size_t fatOffset = 0;  // where the first sector of the FAT starts
    std::vector<std::uint32_t> fatSectors;    // the FAT's sectors, in table order
    std::vector<std::uint32_t> difatSectors;  // the DIFAT chain, in order (empty up to 109 FAT sectors)

    // Where sector `sector` starts in the bytes.
    std::size_t offsetOf(std::uint32_t sector) const { return std::size_t(sector + 1) * std::size_t(sectorSize); }
};

CfbFile writeCompoundFile(const std::vector<CfbStream> &streams, const CfbOptions &options = {});

// Sets entry `index` of the allocation table written above.
void setFatEntry(CfbFile &file, std::uint32_t index, std::uint32_t value);

}  // namespace velmora::testing
