// A minimal writer of OLE2 compound files (version 3, 512-byte sectors) for
// the tests of the binary drawing reader: streams directly below the root,
// small ones in the mini stream as the format requires. The layout it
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

struct CfbFile {
    QByteArray bytes;
    // Per stream, in the order given: its first sector (a mini sector for
    // streams below 4096 bytes) and where its directory entry starts.
    std::vector<std::uint32_t> firstSector;
    std::vector<std::size_t> entryOffset;
    std::size_t fatOffset = 0;  // where the (single-sector) FAT starts
};

CfbFile writeCompoundFile(const std::vector<CfbStream> &streams);

// Reads or sets entry `index` of the allocation table written above.
void setFatEntry(CfbFile &file, std::uint32_t index, std::uint32_t value);

}  // namespace velmora::testing
