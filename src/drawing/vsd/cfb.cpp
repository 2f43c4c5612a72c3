/*
 * Reads a compound file held in memory: its header, allocation tables, directory and mini stream
 * are parsed once by the constructor, and streams at the root are then read by name. Construction
 * order matters: readHeader sets the sector sizes and sector count that fatSectorIds and readTable
 * rely on, readDirectory walks chains through fat_, and readMiniStream needs the root entry from
 * entries_. Every chain walk is bounded and checked for loops, and a damaged or over-large file is
 * reported through damaged() or tooLarge() instead of being read past its end.
 */
#include "drawing/vsd/cfb.h"

#include "drawing/bytes.h"
#include "drawing/limits.h"
#include "drawing/reader.h"

#include <algorithm>
#include <cstring>

namespace velmora::drawing::vsd::cfb {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFree = 0xFFFFFFFFu;
constexpr std::uint32_t kMaxRegular = 0xFFFFFFFAu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
constexpr std::uint8_t kStream = 2;
constexpr std::uint8_t kRoot = 5;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

using bytes::le16;
using bytes::le32;
using bytes::le64;

// Reports the file as damaged with a fixed Latin-1 message; [[noreturn]], so callers need no
// return after it.
[[noreturn]] void broken(const char *what) { damaged(QString::fromLatin1(what)); }

// A directory entry as its 128 bytes at `p` hold it; the name's length
// counts its terminating NUL.
DirectoryEntry readEntry(const char *p, std::uint16_t major)
{
    DirectoryEntry entry;
    // The stored name length is capped at the 64 bytes the entry has room for, so a bad length
    // cannot read past the entry.
    const int nameBytes = std::min<int>(le16(p + 64), 64);
    entry.name = bytes::decodeUtf16(QByteArrayView(p, nameBytes), bytes::ByteOrder::Little,
                                    bytes::Utf16End::TrailingNul);
    entry.type = std::uint8_t(p[66]);
    entry.left = le32(p + 68);
    entry.right = le32(p + 72);
    entry.child = le32(p + 76);
    entry.start = le32(p + 116);
    // Version 3 files hold a 32-bit size here; version 4 files hold all 64 bits.
    entry.size = major == 3 ? le32(p + 120) : le64(p + 120);
    return entry;
}

}  // namespace

bool hasSignature(QByteArrayView data)
{
    // Data shorter than the signature is rejected before the compare, so memcmp never reads past
    // the end.
    return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

CompoundFile::CompoundFile(QByteArrayView data) : data_(data)
{
    const std::uint16_t major = readHeader();
    fat_ = readTable(fatSectorIds());
    readDirectory(major);
    readMiniStream();
}

std::uint16_t CompoundFile::readHeader()
{
    if (!hasSignature(data_) || std::size_t(data_.size()) < kHeaderSize)
        broken("the compound file header is missing or cut short");
    const char *h = data_.data();
    const std::uint16_t major = le16(h + 0x1A);
    sectorShift_ = le16(h + 0x1E);
    miniShift_ = le16(h + 0x20);
    // Only sectors of 512 or 4096 bytes (shift 9 or 12), mini sectors of 64 bytes and major
    // versions 3 and 4 are accepted.
    if (le16(h + 0x1C) != 0xFFFE || (sectorShift_ != 9 && sectorShift_ != 12) || miniShift_ != 6
        || (major != 3 && major != 4))
        broken("the compound file header is damaged");
    const std::uint64_t sectorSize = 1ull << sectorShift_;
    // Sector n starts at (n + 1) * sectorSize; a short last sector still counts.
    sectorCount_ = (std::uint64_t(data_.size()) + sectorSize - 1) / sectorSize - 1;
    miniCutoff_ = le32(h + 0x38);
    // The cutoff between mini and regular streams is always 4096, whatever the header holds.
    if (miniCutoff_ != 4096)
        miniCutoff_ = 4096;
    return major;
}

std::vector<std::uint32_t> CompoundFile::fatSectorIds() const
{
    // The sectors of the allocation table: 109 in the header, the rest in a
    // chain of DIFAT sectors whose last slot points at the next one.
    const char *h = data_.data();
    const std::uint32_t fatSectors = le32(h + 0x2C);
    // A count above the number of sectors cannot be right and would also make the reserve below
    // unbounded.
    if (fatSectors > sectorCount_)
        broken("the compound file header is damaged");
    std::vector<std::uint32_t> fatIds;
    fatIds.reserve(fatSectors);
    for (int i = 0; i < 109 && fatIds.size() < fatSectors; ++i) {
        const std::uint32_t id = le32(h + 0x4C + 4 * i);
        // The header list ends at the first slot that is not a regular sector id.
        if (id > kMaxRegular)
            break;
        fatIds.push_back(id);
    }
    const std::size_t perSector = sectorSize() / 4;
    std::uint32_t difat = le32(h + 0x44);
    // Marks DIFAT sectors already visited, so a chain that points back on itself is caught as a
    // loop.
    std::vector<bool> seen(sectorCount_, false);
    while (fatIds.size() < fatSectors && difat <= kMaxRegular) {
        if (difat >= sectorCount_)
            broken("a sector chain of the compound file points outside the file");
        if (seen[difat])
            broken("a sector chain of the compound file loops");
        seen[difat] = true;
        const std::uint64_t at = sectorOffset(difat);
        if (at + sectorSize() > std::uint64_t(data_.size()))
            broken("the compound file is cut short");
        // Each DIFAT sector holds perSector - 1 ids (127 for 512-byte sectors); the last slot is
        // the next DIFAT sector.
        for (std::size_t i = 0; i + 1 < perSector && fatIds.size() < fatSectors; ++i) {
            const std::uint32_t id = le32(h + at + 4 * i);
            if (id <= kMaxRegular)
                fatIds.push_back(id);
        }
        difat = le32(h + at + 4 * (perSector - 1));
    }
    return fatIds;
}

std::vector<std::uint32_t> CompoundFile::readTable(const std::vector<std::uint32_t> &sectors) const
{
    // A short last sector holds what it holds; the rest of its slots are free.
    const std::size_t perSector = sectorSize() / 4;
    std::vector<std::uint32_t> table;
    table.reserve(sectors.size() * perSector);
    for (std::uint32_t sector : sectors) {
        if (sector >= sectorCount_)
            broken("a sector chain of the compound file points outside the file");
        const std::uint64_t at = sectorOffset(sector);
        // Only the bytes the file actually holds are read; a 64-byte last sector yields 16 real
        // slots and the rest are filled with kFree.
        const std::uint64_t avail = std::min<std::uint64_t>(sectorSize(), std::uint64_t(data_.size()) - at);
        for (std::size_t i = 0; i < perSector; ++i) {
            table.push_back(4 * i + 4 <= avail ? le32(data_.data() + at + 4 * i) : kFree);
        }
    }
    return table;
}

void CompoundFile::readDirectory(std::uint16_t major)
{
    // The directory: a chain of sectors holding 128-byte entries.
    const std::vector<std::uint32_t> dirChain = chain(le32(data_.data() + 0x30), fat_, sectorCount_);
    // An empty chain means the directory start is the end-of-chain mark.
    if (dirChain.empty())
        broken("the compound file has no directory");
    // Four entries per 512-byte sector, 32 per 4096-byte sector.
    const std::size_t entriesPerSector = sectorSize() / kEntrySize;
    entries_.reserve(std::min<std::size_t>(dirChain.size() * entriesPerSector, limits::maxEntries));
    for (std::uint32_t sector : dirChain) {
        const std::uint64_t at = sectorOffset(sector);
        for (std::size_t i = 0; i < entriesPerSector; ++i) {
            const std::uint64_t e = at + i * kEntrySize;
            // A partial entry at the end of a short last sector is skipped, not read.
            if (e + kEntrySize > std::uint64_t(data_.size()))
                break;
            if (entries_.size() >= limits::maxEntries)
                tooLarge(QStringLiteral("the compound file has too many entries"));
            entries_.push_back(readEntry(data_.data() + e, major));
        }
    }
    // Entry 0 must be the root, as readMiniStream and rootChildren read it unchecked.
    if (entries_.empty() || entries_[0].type != kRoot)
        broken("the compound file has no root entry");
}

void CompoundFile::readMiniStream()
{
    // The mini stream (held by the root entry) and its allocation table.
    const std::uint32_t miniFatStart = le32(data_.data() + 0x3C);
    if (miniFatStart <= kMaxRegular)
        miniFat_ = readTable(chain(miniFatStart, fat_, sectorCount_));
    // The root is read from regular sectors (readStream never takes it as mini), so miniStream_ is
    // filled before any mini stream is read.
    if (entries_[0].size > 0 && entries_[0].start <= kMaxRegular)
        miniStream_ = readStream(entries_[0]);
}

std::vector<std::uint32_t> CompoundFile::chain(std::uint32_t start, const std::vector<std::uint32_t> &table,
                                               std::size_t maxLength) const
{
    std::vector<std::uint32_t> result;
    if (start == kEndOfChain)
        return result;
    // seen is sized to the table, so any id the loop accepts has already passed the bounds check
    // below.
    std::vector<bool> seen(table.size(), false);
    std::uint32_t at = start;
    while (at != kEndOfChain) {
        // Any id at or past the end of the table or maxLength, such as a free mark, stops the read
        // as damaged.
        if (at >= table.size() || at >= maxLength)
            broken("a sector chain of the compound file points outside the file");
        if (seen[at])
            broken("a sector chain of the compound file loops");
        seen[at] = true;
        result.push_back(at);
        at = table[at];
    }
    return result;
}

QByteArray CompoundFile::readStream(const DirectoryEntry &entry) const
{
    if (entry.size > limits::maxInflatedPartSize)
        tooLarge(QStringLiteral("a stream of the compound file is too large"));
    // Streams smaller than the cutoff live in the mini stream, in 64-byte units located through
    // miniFat_; the root itself always uses regular sectors.
    const bool mini = entry.type != kRoot && entry.size < miniCutoff_;
    const unsigned shift = mini ? miniShift_ : sectorShift_;
    const std::uint64_t unit = 1ull << shift;
    const std::vector<std::uint32_t> &table = mini ? miniFat_ : fat_;
    // For mini streams this bound keeps every unit inside miniStream_, so the memcpy below stays
    // in range; with no mini stream any mini chain fails.
    const std::size_t maxLength = mini ? miniStream_.size() / unit : sectorCount_;
    // A zero-size stream reads no chain and yields an empty array.
    const std::vector<std::uint32_t> ids = chain(entry.size == 0 ? kEndOfChain : entry.start, table, maxLength);
    if (std::uint64_t(ids.size()) * unit < entry.size)
        broken("a stream of the compound file is shorter than its size");

    // A stream whose sectors follow each other in the file, as writers
    // mostly lay them out, is read where it lies.
    if (!mini && !ids.empty()
        && std::adjacent_find(ids.begin(), ids.end(), [](std::uint32_t a, std::uint32_t b) { return b != a + 1; })
               == ids.end()) {
        // For example, ids 5, 6 and 7 with 512-byte sectors start at (5 + 1) << 9 = 3072.
        const std::uint64_t at = (std::uint64_t(ids.front()) + 1) << shift;
        if (at + entry.size <= std::uint64_t(data_.size()))
            return QByteArray::fromRawData(data_.data() + at, qsizetype(entry.size));
    }
    QByteArray out;
    out.resize(qsizetype(entry.size));
    std::uint64_t done = 0;
    for (std::uint32_t id : ids) {
        if (done >= entry.size)
            break;
        // The last unit is cut to what the size still needs.
        const std::uint64_t n = std::min<std::uint64_t>(unit, entry.size - done);
        const char *src;
        if (mini) {
            src = miniStream_.constData() + std::uint64_t(id) * unit;
        } else {
            const std::uint64_t at = (std::uint64_t(id) + 1) << shift;
            if (at + n > std::uint64_t(data_.size()))
                broken("the compound file is cut short");
            src = data_.data() + at;
        }
        std::memcpy(out.data() + done, src, n);
        done += n;
    }
    return out;
}

std::vector<std::uint32_t> CompoundFile::rootChildren() const
{
    // The children of a storage form a binary tree through left and right.
    std::vector<std::uint32_t> result;
    std::vector<bool> seen(entries_.size(), false);
    std::vector<std::uint32_t> pending;
    // Only the root's direct children are collected; the child trees of storages under it are not
    // followed.
    if (entries_[0].child != kNoStream)
        pending.push_back(entries_[0].child);
    while (!pending.empty()) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        if (at >= entries_.size())
            broken("the compound file directory is damaged");
        if (seen[at])
            broken("the compound file directory loops");
        seen[at] = true;
        result.push_back(at);
        if (entries_[at].left != kNoStream)
            pending.push_back(entries_[at].left);
        if (entries_[at].right != kNoStream)
            pending.push_back(entries_[at].right);
    }
    // Sorting puts results in directory order, independent of how the tree is shaped.
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<QByteArray> CompoundFile::rootStream(QStringView name) const
{
    for (std::uint32_t at : rootChildren()) {
        const DirectoryEntry &entry = entries_[at];
        // The first matching stream in directory order wins, with names compared
        // case-insensitively; storages of that name are passed over.
        if (entry.type == kStream && QStringView(entry.name).compare(name, Qt::CaseInsensitive) == 0)
            return readStream(entry);
    }
    return std::nullopt;
}

std::vector<QString> CompoundFile::rootNames() const
{
    std::vector<QString> names;
    // Names of every child type, storages as well as streams, are included.
    for (std::uint32_t at : rootChildren())
        names.push_back(entries_[at].name);
    return names;
}

}  // namespace velmora::drawing::vsd::cfb
