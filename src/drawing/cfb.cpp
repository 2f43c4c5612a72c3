/*
 * Reads a compound file held in memory. The constructor checks the header, gathers the
 * allocation-table sectors from the header and the DIFAT chain, and loads the table. It then reads
 * the directory entries, the mini allocation table and the mini stream. readStream follows a chain
 * through either table, choosing the mini table for small non-root streams. rootChildren walks the
 * root's tree of entries, and rootStream and rootNames build on it. Every walk fails as damaged on
 * an index out of range or one seen twice, and oversized input fails as too large.
 */
#include "drawing/cfb.h"

#include "drawing/limits.h"
#include "drawing/reader.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace velmora::drawing::cfb {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFree = 0xFFFFFFFFu;
// Ids up to kMaxRegular name real sectors. The code treats larger values as markers that end or
// skip a list, never as positions.
constexpr std::uint32_t kMaxRegular = 0xFFFFFFFAu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
constexpr std::uint8_t kStream = 2;
constexpr std::uint8_t kRoot = 5;
// The eight bytes every accepted file must start with; hasSignature compares against them.
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::uint16_t u16(const char *p) { return qFromLittleEndian<std::uint16_t>(p); }
std::uint32_t u32(const char *p) { return qFromLittleEndian<std::uint32_t>(p); }
std::uint64_t u64(const char *p) { return qFromLittleEndian<std::uint64_t>(p); }

// Turns a fixed message into the Damaged error; it never returns.
[[noreturn]] void broken(const char *what) { damaged(QString::fromLatin1(what)); }

}  // namespace

bool hasSignature(QByteArrayView data)
{
    return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

CompoundFile::CompoundFile(QByteArrayView data) : data_(data)
{
    // The whole 512-byte header must be present before any of its fields is read.
    if (!hasSignature(data) || std::size_t(data.size()) < kHeaderSize)
        broken("the compound file header is missing or cut short");
    const char *h = data.data();
    const std::uint16_t major = u16(h + 0x1A);
    sectorShift_ = u16(h + 0x1E);
    miniShift_ = u16(h + 0x20);
    // Only sector shifts 9 and 12 (512- or 4096-byte sectors) are accepted, with mini shift 6
    // (64-byte mini sectors), major version 3 or 4, and 0xFFFE at offset 0x1C.
    if (u16(h + 0x1C) != 0xFFFE || (sectorShift_ != 9 && sectorShift_ != 12) || miniShift_ != 6
        || (major != 3 && major != 4))
        broken("the compound file header is damaged");
    // Example: a 1600-byte file with 512-byte sectors gives (1600 + 511) / 512 - 1 = 3 sectors,
    // and the last one, at 1536, holds only 64 bytes.
    const std::uint64_t sectorSize = 1ull << sectorShift_;
    // Sector n starts at (n + 1) * sectorSize; a short last sector still counts.
    sectorCount_ = (std::uint64_t(data.size()) + sectorSize - 1) / sectorSize - 1;
    miniCutoff_ = u32(h + 0x38);
    // Any other stored cutoff is replaced by 4096, so readStream decides mini storage by that
    // value alone.
    if (miniCutoff_ != 4096)
        miniCutoff_ = 4096;

    // The sectors of the allocation table: 109 in the header, the rest in a
    // chain of DIFAT sectors whose last slot points at the next one.
    const std::uint32_t fatSectors = u32(h + 0x2C);
    // More allocation-table sectors than the file has sectors fails here, which also bounds the
    // reserve below.
    if (fatSectors > sectorCount_)
        broken("the compound file header is damaged");
    std::vector<std::uint32_t> fatIds;
    fatIds.reserve(fatSectors);
    // Header slots are taken in order, stopping at the first one that holds no regular sector id.
    for (int i = 0; i < 109 && fatIds.size() < fatSectors; ++i) {
        const std::uint32_t id = u32(h + 0x4C + 4 * i);
        if (id > kMaxRegular)
            break;
        fatIds.push_back(id);
    }
    const std::size_t perSector = sectorSize / 4;
    std::uint32_t difat = u32(h + 0x44);
    // seen marks the DIFAT sectors already visited, so a DIFAT chain that points back into itself
    // fails instead of looping.
    std::vector<bool> seen(sectorCount_, false);
    while (fatIds.size() < fatSectors && difat <= kMaxRegular) {
        if (difat >= sectorCount_)
            broken("a sector chain of the compound file points outside the file");
        if (seen[difat])
            broken("a sector chain of the compound file loops");
        seen[difat] = true;
        const std::uint64_t at = (std::uint64_t(difat) + 1) << sectorShift_;
        // A DIFAT sector must be whole, since its last slot is read as the next link.
        if (at + sectorSize > std::uint64_t(data.size()))
            broken("the compound file is cut short");
        // All slots but the last hold allocation-table sector ids; marker values among them are
        // skipped.
        for (std::size_t i = 0; i + 1 < perSector && fatIds.size() < fatSectors; ++i) {
            const std::uint32_t id = u32(h + at + 4 * i);
            if (id <= kMaxRegular)
                fatIds.push_back(id);
        }
        difat = u32(h + at + 4 * (perSector - 1));
    }

    // Each allocation-table sector gives perSector entries, all starting as kFree. Entries a short
    // last sector cannot hold therefore read as free.
    fat_.assign(fatIds.size() * perSector, kFree);
    for (std::size_t s = 0; s < fatIds.size(); ++s) {
        if (fatIds[s] >= sectorCount_)
            broken("a sector chain of the compound file points outside the file");
        const std::uint64_t at = (std::uint64_t(fatIds[s]) + 1) << sectorShift_;
        // at is below the file's size because fatIds[s] is below sectorCount_, so the subtraction
        // cannot wrap, and a short final sector is read only as far as it goes.
        const std::uint64_t avail = std::min<std::uint64_t>(sectorSize, std::uint64_t(data.size()) - at);
        for (std::size_t i = 0; i < avail / 4; ++i)
            fat_[s * perSector + i] = u32(h + at + 4 * i);
    }

    // The directory: a chain of sectors holding 128-byte entries.
    const std::vector<std::uint32_t> dirChain = chain(u32(h + 0x30), fat_, sectorCount_);
    // chain returns an empty list only for a kEndOfChain start, since other bad starts throw; so
    // this catches a directory that starts nowhere.
    if (dirChain.empty())
        broken("the compound file has no directory");
    const std::size_t entriesPerSector = sectorSize / kEntrySize;
    // The reserve is capped at limits::maxEntries, the same cap the loop enforces, so a long chain
    // cannot reserve beyond it.
    entries_.reserve(std::min<std::size_t>(dirChain.size() * entriesPerSector, limits::maxEntries));
    for (std::uint32_t sector : dirChain) {
        const std::uint64_t at = (std::uint64_t(sector) + 1) << sectorShift_;
        for (std::size_t i = 0; i < entriesPerSector; ++i) {
            const std::uint64_t e = at + i * kEntrySize;
            // An entry that would run past the file's end is left out, not treated as an error.
            if (e + kEntrySize > std::uint64_t(data.size()))
                break;
            if (entries_.size() >= limits::maxEntries)
                tooLarge(QStringLiteral("the compound file has too many entries"));
            const char *p = h + e;
            DirectoryEntry entry;
            // The stored name length is in bytes, capped at the 64-byte field (32 units). Only a
            // zero last unit is dropped as the terminator: a length of 12 gives 6 units, and 5
            // characters if the sixth is zero.
            const int nameBytes = std::min<int>(u16(p + 64), 64);
            int chars = nameBytes / 2;
            if (chars > 0 && u16(p + 2 * (chars - 1)) == 0)
                --chars;
            entry.name.resize(chars);
            for (int c = 0; c < chars; ++c)
                entry.name[c] = QChar(u16(p + 2 * c));
            entry.type = std::uint8_t(p[66]);
            entry.left = u32(p + 68);
            entry.right = u32(p + 72);
            entry.child = u32(p + 76);
            entry.start = u32(p + 116);
            // For major version 3 only four bytes of the size field are read; version 4 reads all
            // eight.
            entry.size = major == 3 ? u32(p + 120) : u64(p + 120);
            entries_.push_back(std::move(entry));
        }
    }
    // Entry 0 must be the root: rootChildren and the mini stream below both start from it.
    if (entries_.empty() || entries_[0].type != kRoot)
        broken("the compound file has no root entry");

    // The mini stream (held by the root entry) and its allocation table.
    const std::uint32_t miniFatStart = u32(h + 0x3C);
    // Without a regular mini-table start, miniFat_ stays empty, so any non-empty chain through it
    // fails at its first id.
    if (miniFatStart <= kMaxRegular) {
        const std::vector<std::uint32_t> ids = chain(miniFatStart, fat_, sectorCount_);
        miniFat_.reserve(ids.size() * perSector);
        for (std::uint32_t sector : ids) {
            const std::uint64_t at = (std::uint64_t(sector) + 1) << sectorShift_;
            const std::uint64_t avail = std::min<std::uint64_t>(sectorSize, std::uint64_t(data.size()) - at);
            for (std::size_t i = 0; i < perSector; ++i)
                miniFat_.push_back(4 * i + 4 <= avail ? u32(h + at + 4 * i) : kFree);
        }
    }
    // The root's own data is the mini stream. It is read through the regular table, because
    // readStream never treats the root as mini. It must be loaded here, before any small stream is
    // read.
    if (entries_[0].size > 0 && entries_[0].start <= kMaxRegular)
        miniStream_ = readStream(entries_[0]);
}

std::vector<std::uint32_t> CompoundFile::chain(std::uint32_t start, const std::vector<std::uint32_t> &table,
                                               std::size_t maxLength) const
{
    std::vector<std::uint32_t> result;
    // Only kEndOfChain gives an empty chain; any other marker value fails the range check below.
    if (start == kEndOfChain)
        return result;
    std::vector<bool> seen(table.size(), false);
    std::uint32_t at = start;
    while (at != kEndOfChain) {
        // maxLength bounds the ids further than the table does: the file's sector count, or the
        // number of whole mini sectors in the mini stream.
        if (at >= table.size() || at >= maxLength)
            broken("a sector chain of the compound file points outside the file");
        // Each id may appear only once, so the walk ends after at most table.size() steps.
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
    // Checking the size before the resize below keeps a stored size from allocating past the
    // limit.
    if (entry.size > limits::maxInflatedPartSize)
        tooLarge(QStringLiteral("a stream of the compound file is too large"));
    // Streams below the cutoff live in the mini stream. The root is the exception, because its
    // data is the mini stream itself.
    const bool mini = entry.type != kRoot && entry.size < miniCutoff_;
    const unsigned shift = mini ? miniShift_ : sectorShift_;
    const std::uint64_t unit = 1ull << shift;
    const std::vector<std::uint32_t> &table = mini ? miniFat_ : fat_;
    // Mini ids are bounded by the whole mini sectors held, so id * unit + unit never passes the
    // mini stream's end, and the mini copy below needs no further check.
    const std::size_t maxLength = mini ? miniStream_.size() / unit : sectorCount_;
    const std::vector<std::uint32_t> ids = chain(entry.size == 0 ? kEndOfChain : entry.start, table, maxLength);
    // Example: 5000 bytes in 512-byte sectors need 10 sectors; a chain of 9 covers only 4608 bytes
    // and fails here. Chain sectors beyond the size are ignored by the loop.
    if (std::uint64_t(ids.size()) * unit < entry.size)
        broken("a stream of the compound file is shorter than its size");

    QByteArray out;
    out.resize(qsizetype(entry.size));
    std::uint64_t done = 0;
    for (std::uint32_t id : ids) {
        if (done >= entry.size)
            break;
        // Only the last piece is partial: in the example above the tenth sector gives 5000 - 9 *
        // 512 = 392 bytes.
        const std::uint64_t n = std::min<std::uint64_t>(unit, entry.size - done);
        const char *src;
        if (mini) {
            src = miniStream_.constData() + std::uint64_t(id) * unit;
        } else {
            const std::uint64_t at = (std::uint64_t(id) + 1) << shift;
            // A regular sector may be the file's short last one, so its bytes are checked against
            // the data.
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
    // seen rejects an entry reached twice, through a loop or through two parents, so the walk
    // takes at most entries_.size() steps.
    std::vector<bool> seen(entries_.size(), false);
    std::vector<std::uint32_t> pending;
    // entries_[0] exists, because the constructor fails without a root entry.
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
    // Sorting by entry index gives callers directory order rather than the tree's order.
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<QByteArray> CompoundFile::rootStream(QStringView name) const
{
    for (std::uint32_t at : rootChildren()) {
        const DirectoryEntry &entry = entries_[at];
        // Names compare without regard to case, and only stream entries count; the first match in
        // entry order is read.
        if (entry.type == kStream && QStringView(entry.name).compare(name, Qt::CaseInsensitive) == 0)
            return readStream(entry);
    }
    return std::nullopt;
}

std::vector<QString> CompoundFile::rootNames() const
{
    std::vector<QString> names;
    for (std::uint32_t at : rootChildren())
        names.push_back(entries_[at].name);
    return names;
}

}  // namespace velmora::drawing::cfb
