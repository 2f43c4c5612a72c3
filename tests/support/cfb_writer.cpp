/*
 * Builds a compound file in memory from a list of streams and reports where its parts landed.
 * Streams below 4096 bytes are packed into the mini stream with their own mini allocation table,
 * and larger ones get whole sectors. The sector order is fixed (FAT, DIFAT, directory, mini FAT,
 * mini stream, then large streams in input order), so every start is computed before any byte is
 * written. setFatEntry uses the reported FAT sector list to overwrite one table entry after
 * writing.
 */
#include "cfb_writer.h"

#include <QtEndian>

#include <stdexcept>

namespace velmora::testing {

namespace {

// Markers stored in allocation-table entries in place of a next-sector number: end of chain,
// unused, and sectors that hold the FAT or the DIFAT themselves.
constexpr std::uint32_t kEnd = 0xFFFFFFFEu;
constexpr std::uint32_t kFree = 0xFFFFFFFFu;
constexpr std::uint32_t kFatSector = 0xFFFFFFFDu;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFCu;
// Mini sectors are 64 bytes. Streams of kCutoff bytes or more go to regular sectors, so a stream
// of exactly 4096 bytes counts as large.
constexpr int kMini = 64;
constexpr std::uint32_t kCutoff = 4096;

void put16(QByteArray &b, qsizetype at, std::uint16_t v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray &b, qsizetype at, std::uint32_t v) { qToLittleEndian(v, b.data() + at); }

// Ceiling division: units(100, 64) is 2, and units(0, 64) is 0.
std::uint32_t units(qsizetype size, int unit) { return std::uint32_t((size + unit - 1) / unit); }

// Chains `count` table entries starting at `first`.
void chain(std::vector<std::uint32_t> &table, std::uint32_t first, std::uint32_t count)
{
    // Each entry points at the following sector and the last holds kEnd. A count of zero writes
    // nothing. The table must already reach first + count.
    for (std::uint32_t i = 0; i < count; ++i)
        table[first + i] = i + 1 < count ? first + i + 1 : kEnd;
}

}  // namespace

CfbFile writeCompoundFile(const std::vector<CfbStream> &streams, const CfbOptions &options)
{
    if (options.version != 3 && options.version != 4)
        throw std::invalid_argument("the compound-file writer writes versions 3 and 4");
    CfbFile out;
    const int sectorSize = options.version == 4 ? 4096 : 512;
    // Entries per FAT sector: 128 for 512-byte sectors, 1024 for 4096-byte sectors.
    const std::uint32_t perSector = std::uint32_t(sectorSize / 4);
    out.sectorSize = sectorSize;
    // The mini stream: small streams, each padded to 64-byte mini sectors.
    QByteArray mini;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::uint32_t> firstMini(streams.size(), kEnd);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const QByteArray &d = streams[i].data;
        // Empty streams take no mini sectors and keep kEnd as their start.
        if (d.isEmpty() || std::uint32_t(d.size()) >= kCutoff)
            continue;
        // Every earlier stream was padded to a whole mini sector, so the current size divided by
        // 64 is this stream's first mini sector. A 100-byte stream takes 2 mini sectors plus 28
        // bytes of padding, and the next stream starts two mini sectors later.
        firstMini[i] = std::uint32_t(mini.size() / kMini);
        const std::uint32_t n = units(d.size(), kMini);
        // firstMini[i] equals the table's old size here, so this appends exactly n entries before
        // they are chained.
        miniFat.resize(firstMini[i] + n, kFree);
        chain(miniFat, firstMini[i], n);
        mini += d;
        mini += QByteArray(qsizetype(n) * kMini - d.size(), '\0');
    }

    // Sector plan: FAT, DIFAT, directory, mini FAT, mini stream, large streams.
    const std::uint32_t dirSectors = units((qsizetype(streams.size()) + 1) * 128, sectorSize);
    // Four bytes per mini FAT entry, rounded up to whole sectors.
    const std::uint32_t miniFatSectors = units(qsizetype(miniFat.size()) * 4, sectorSize);
    const std::uint32_t miniSectors = units(mini.size(), sectorSize);
    std::uint32_t bigSectors = 0;
    for (const CfbStream &s : streams) {
        if (std::uint32_t(s.data.size()) >= kCutoff)
            bigSectors += units(s.data.size(), sectorSize);
    }
    // Counts every sector except the FAT and DIFAT ones, whose counts depend on each other and are
    // found below.
    const std::uint32_t rest = dirSectors + miniFatSectors + miniSectors + bigSectors;
    // The header lists 109 FAT sectors; each DIFAT sector lists one less
    // than it holds, its last slot leading to the next.
    const auto difatFor = [&](std::uint32_t fat) { return fat > 109 ? (fat - 109 + perSector - 2) / (perSector - 1) : 0; };
    // Grows the FAT until its entries cover every sector, including the FAT and DIFAT sectors
    // themselves. A loop is needed because adding a FAT sector can add a DIFAT sector. With
    // 512-byte sectors and a rest of 300, two FAT sectors give 256 entries, too few for 302, while
    // three give 384.
    std::uint32_t fatSectors = 1;
    while (fatSectors * perSector < rest + fatSectors + difatFor(fatSectors))
        ++fatSectors;
    const std::uint32_t difatSectors = difatFor(fatSectors);

    const std::uint32_t total = fatSectors + difatSectors + rest;
    // Sized to whole FAT sectors. Entries past the last used sector stay kFree.
    std::vector<std::uint32_t> fat(std::size_t(fatSectors) * perSector, kFree);
    for (std::uint32_t i = 0; i < fatSectors; ++i)
        fat[i] = kFatSector;
    for (std::uint32_t i = 0; i < difatSectors; ++i)
        fat[fatSectors + i] = kDifatSector;
    // The directory, mini FAT and mini stream each occupy one contiguous run after the FAT and
    // DIFAT.
    const std::uint32_t dirStart = fatSectors + difatSectors;
    chain(fat, dirStart, dirSectors);
    const std::uint32_t miniFatStart = dirStart + dirSectors;
    chain(fat, miniFatStart, miniFatSectors);
    const std::uint32_t miniStart = miniFatStart + miniFatSectors;
    chain(fat, miniStart, miniSectors);
    // Large streams are placed from here onward, in input order.
    std::uint32_t next = miniStart + miniSectors;

    // One extra sector-sized slot at the front holds the header, which is why sectorAt adds one.
    // Everything starts zeroed, so padding needs no writes.
    QByteArray file(qsizetype(total + 1) * sectorSize, '\0');
    auto sectorAt = [&](std::uint32_t s) { return qsizetype(s + 1) * sectorSize; };
    out.firstSector.resize(streams.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const QByteArray &d = streams[i].data;
        // Uses the same cutoff as the mini pass, so each stream lands in exactly one of the two
        // places. Small streams report their mini sector number instead.
        if (std::uint32_t(d.size()) >= kCutoff) {
            const std::uint32_t n = units(d.size(), sectorSize);
            chain(fat, next, n);
            out.firstSector[i] = next;
            // Overwrites d.size() zero bytes in place, leaving the file length unchanged.
            file.replace(sectorAt(next), d.size(), d);
            next += n;
        } else {
            out.firstSector[i] = firstMini[i];
        }
    }
    if (!mini.isEmpty())
        file.replace(sectorAt(miniStart), mini.size(), mini);
    for (std::size_t i = 0; i < miniFat.size(); ++i)
        put32(file, sectorAt(miniFatStart) + qsizetype(i) * 4, miniFat[i]);
    // FAT sectors are 0 to fatSectors - 1, written from the table in order. The recorded list is
    // what setFatEntry relies on.
    for (std::uint32_t s = 0; s < fatSectors; ++s) {
        out.fatSectors.push_back(s);
        for (std::uint32_t i = 0; i < perSector; ++i)
            put32(file, sectorAt(s) + i * 4, fat[std::size_t(s) * perSector + i]);
    }
    out.fatOffset = std::size_t(sectorAt(0));

    // The FAT sectors past the header's 109, listed by the DIFAT chain.
    for (std::uint32_t d = 0; d < difatSectors; ++d) {
        // DIFAT sectors sit right after the FAT, so they are contiguous.
        const std::uint32_t sector = fatSectors + d;
        out.difatSectors.push_back(sector);
        for (std::uint32_t i = 0; i + 1 < perSector; ++i) {
            // Slot i of DIFAT sector d lists FAT sector 109 + d * (perSector - 1) + i. With
            // 512-byte sectors the first DIFAT sector covers FAT sectors 109 to 235, and slots
            // past the last FAT sector are kFree.
            const std::uint32_t listed = 109 + d * (perSector - 1) + i;
            put32(file, sectorAt(sector) + i * 4, listed < fatSectors ? listed : kFree);
        }
        // The last slot links to the next DIFAT sector, or ends the chain with kEnd.
        put32(file, sectorAt(sector) + (perSector - 1) * 4, d + 1 < difatSectors ? sector + 1 : kEnd);
    }

    // Directory: the root, then each stream as the right sibling of the one
    // before it.
    auto entry = [&](std::size_t index, const QString &name, std::uint8_t type, std::uint32_t right,
                     std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        // Entries are 128 bytes each, indexed from the directory start; index 0 is the root.
        const qsizetype at = sectorAt(dirStart) + qsizetype(index) * 128;
        // Names are cut to 31 UTF-16 units. The length field counts bytes including a terminator,
        // so "Root Entry" gives 22.
        for (int c = 0; c < name.size() && c < 31; ++c)
            put16(file, at + 2 * c, name[c].unicode());
        put16(file, at + 64, std::uint16_t((std::min<qsizetype>(name.size(), 31) + 1) * 2));
        file[at + 66] = char(type);
        file[at + 67] = 1;  // black
        // The slot before the right sibling stays free, since each stream hangs only off the right
        // of the one before.
        put32(file, at + 68, kFree);
        put32(file, at + 72, right);
        put32(file, at + 76, child);
        put32(file, at + 116, start);
        put32(file, at + 120, size);  // the high half (version 4) stays zero
        // Returns the entry's byte offset so the caller can record the layout.
        return std::size_t(at);
    };
    // Marks the sibling and child links of every slot free first, so slots past the last real
    // entry read as unused.
    for (std::size_t i = 0; i < (std::size_t(dirSectors) * sectorSize) / 128; ++i) {
        const qsizetype at = sectorAt(dirStart) + qsizetype(i) * 128;
        put32(file, at + 68, kFree);
        put32(file, at + 72, kFree);
        put32(file, at + 76, kFree);
    }
    // The root's child is the first stream entry. Its start and size describe the mini stream, and
    // the start is kEnd when the mini stream is empty.
    entry(0, QStringLiteral("Root Entry"), 5, kFree, streams.empty() ? kFree : 1,
          mini.isEmpty() ? kEnd : miniStart, std::uint32_t(mini.size()));
    out.entryOffset.resize(streams.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        // Entry i + 1 points right to entry i + 2; the last entry has no right sibling.
        const std::uint32_t right = i + 1 < streams.size() ? std::uint32_t(i + 2) : kFree;
        // Empty streams start at kEnd rather than at any sector.
        const std::uint32_t start = streams[i].data.isEmpty() ? kEnd : out.firstSector[i];
        out.entryOffset[i] = entry(i + 1, streams[i].name, 2, right, kFree, start,
                                   std::uint32_t(streams[i].data.size()));
    }

    // Header.
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    file.replace(0, 8, QByteArray(reinterpret_cast<const char *>(signature), 8));
    put16(file, 0x18, 0x3E);
    put16(file, 0x1A, std::uint16_t(options.version));
    put16(file, 0x1C, 0xFFFE);
    put16(file, 0x1E, options.version == 4 ? 12 : 9);
    put16(file, 0x20, 6);
    put32(file, 0x28, options.version == 4 ? dirSectors : 0);
    // Header fields: FAT sector count, directory start, mini cutoff, mini FAT start and count, and
    // DIFAT start and count. The directory sector count above is written only for version 4.
    put32(file, 0x2C, fatSectors);
    put32(file, 0x30, dirStart);
    put32(file, 0x38, kCutoff);
    put32(file, 0x3C, miniFat.empty() ? kEnd : miniFatStart);
    put32(file, 0x40, miniFatSectors);
    // The first DIFAT sector follows the last FAT sector.
    put32(file, 0x44, difatSectors ? fatSectors : kEnd);
    put32(file, 0x48, difatSectors);
    // The header's own list names FAT sectors 0 to 108 where they exist and marks the rest kFree.
    for (int i = 0; i < 109; ++i)
        put32(file, 0x4C + 4 * i, std::uint32_t(i) < fatSectors ? std::uint32_t(i) : kFree);
    out.bytes = file;
    return out;
}

void setFatEntry(CfbFile &file, std::uint32_t index, std::uint32_t value)
{
    // Entry index lives in FAT sector index / perSector, at slot index % perSector. With 512-byte
    // sectors, index 300 is slot 44 of the third FAT sector. at() throws when the index lies
    // beyond the written FAT.
    const std::uint32_t perSector = std::uint32_t(file.sectorSize / 4);
    const std::uint32_t sector = file.fatSectors.at(index / perSector);
    put32(file.bytes, qsizetype(file.offsetOf(sector)) + qsizetype(index % perSector) * 4, value);
}

}  // namespace velmora::testing
