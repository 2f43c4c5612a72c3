/*
 * Reads a ZIP archive held in memory. The constructor finds the end record, follows the ZIP64
 * records when the 32-bit fields are at their maximum, and walks the central directory into
 * `entries_` plus a sorted lower-case name index that `find` searches. `read` checks an entry's
 * flags and size caps, locates its bytes through the local header, then copies a stored entry or
 * inflates a deflated one and checks the CRC-32. `inflatedTotal_` carries over from one `read` to
 * the next, so the total cap covers every part read through one archive.
 */
#include "drawing/package/zipentries.h"

#include "drawing/bytes.h"
#include "drawing/limits.h"
#include "drawing/reader.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace velmora::drawing::package {
namespace {

constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t centralHeaderSignature = 0x02014b50;
constexpr std::uint32_t endRecordSignature = 0x06054b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t zip64EndRecordSignature = 0x06064b50;
// Fixed sizes of the headers; the name, extra field and comment that follow each one have variable
// lengths.
constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t centralHeaderSize = 46;
constexpr std::size_t endRecordSize = 22;
// The end record's comment length is a 16-bit field, so the record starts at most 22 + 65535 bytes
// before the end of the archive.
constexpr std::size_t maxCommentSize = 0xffff;

// Reads that never pass the end of the archive: a read beyond it means the
// archive is cut short.
using Cursor = bytes::Bounded;

Cursor cursorOver(QByteArrayView data) { return Cursor(data, "the ZIP package is truncated"); }

std::uint64_t findEndRecord(const Cursor &in, std::uint64_t size)
{
    if (size < endRecordSize)
        damaged(QStringLiteral("the ZIP package is truncated (no end of central directory)"));
    // Counted without underflow: for a 70000-byte archive the lowest start is 70000 - 22 - 65535 =
    // 4443; for a 100-byte archive it is 0.
    const std::uint64_t lowest = size > endRecordSize + maxCommentSize ? size - endRecordSize - maxCommentSize : 0;
    // Scans backwards from size - 22, so the signature nearest the end wins; the post-decrement
    // makes `lowest` itself the last offset tried.
    for (std::uint64_t at = size - endRecordSize + 1; at-- > lowest;) {
        if (in.u32(at) == endRecordSignature)
            return at;
    }
    // No signature anywhere in the window the comment length allows.
    damaged(QStringLiteral("the ZIP package is truncated (no end of central directory)"));
}

// Applies a ZIP64 extra field to the values the 32-bit header left at their
// maximum.
void readZip64Extra(const Cursor &in, std::uint64_t extra, std::uint64_t extraEnd, ZipEntry &entry,
                    bool wantSize, bool wantCompressed, bool wantOffset)
{
    // Each extra block is a 2-byte ID and a 2-byte length followed by that many bytes of data.
    while (extra + 4 <= extraEnd) {
        const std::uint16_t id = in.u16(extra);
        const std::uint16_t length = in.u16(extra + 2);
        std::uint64_t at = extra + 4;
        // A block that runs past the extra field ends the walk and leaves the 32-bit values as
        // they were.
        if (at + length > extraEnd)
            break;
        if (id == 0x0001) {
            const std::uint64_t end = at + length;
            // The ZIP64 block holds only the saturated values, always in the order size,
            // compressed size, offset, so each one is read only when asked for.
            if (wantSize && at + 8 <= end) { entry.size = in.u64(at); at += 8; }
            if (wantCompressed && at + 8 <= end) { entry.compressedSize = in.u64(at); at += 8; }
            if (wantOffset && at + 8 <= end) { entry.localHeaderOffset = in.u64(at); }
            // Only the first ZIP64 block counts.
            return;
        }
        extra = at + length;
    }
}

QString entryLabel(const ZipEntry &entry) { return QStringLiteral("the part ") + entry.name; }

// The size the directory records for a deflated entry, believed only as
// far as its compressed bytes could reach (deflate expands by 1032:1 at
// most), so a header that lies costs no more memory than the real content.
std::uint64_t believedSize(const ZipEntry &entry)
{
    // For example, 10 compressed bytes are believed to inflate to at most 10 * 1032 + 64 = 10384
    // bytes, whatever larger size the header claims.
    return std::min(entry.size, entry.compressedSize * 1032 + 64);
}

// A deflated entry's content, checked against the size the directory
// records for it, inflated as a stream: slower than inflating it whole,
// but it tells exactly where and how a damaged entry goes wrong.
QByteArray inflateEntryStream(const ZipEntry &entry, QByteArrayView raw)
{
    QByteArray out;
    out.resize(qsizetype(believedSize(entry)));
    z_stream stream{};
    // Negative window bits select raw deflate with no zlib header, which is how ZIP stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    std::uint64_t consumed = 0;
    std::uint64_t produced = 0;
    int status = Z_OK;
    unsigned char spill[1];
    while (status == Z_OK) {
        // Input and output are handed over in chunks of at most 1 GiB because the stream's
        // counters are `uInt`.
        const std::uint64_t inChunk = std::min<std::uint64_t>(raw.size() - consumed, 1u << 30);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data())) + consumed;
        stream.avail_in = uInt(inChunk);
        // Output goes into the buffer sized from the directory; one more
        // byte of room shows whether the stream holds more than it said.
        const bool full = produced >= std::uint64_t(out.size());
        stream.next_out = full ? spill : reinterpret_cast<Bytef *>(out.data()) + produced;
        stream.avail_out = full ? 1 : uInt(std::min<std::uint64_t>(out.size() - produced, 1u << 30));
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        consumed += inBefore - stream.avail_in;
        const std::uint64_t made = outBefore - stream.avail_out;
        if (full && made > 0) {
            inflateEnd(&stream);
            if (produced >= limits::maxInflatedPartSize)
                tooLarge(entryLabel(entry) + QStringLiteral(" inflates beyond %1 MB")
                                                 .arg(limits::maxInflatedPartSize >> 20));
            damaged(entryLabel(entry) + QStringLiteral(" inflates to more than its recorded size"));
        }
        produced += made;
        // The stream cannot continue and every input byte is used up: the deflate data stops
        // before its final block.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && consumed == std::uint64_t(raw.size())) {
            inflateEnd(&stream);
            damaged(entryLabel(entry) + QStringLiteral(" is truncated (the compressed data ends early)"));
        }
        // Otherwise a buffer error only means no progress in this call, so the loop keeps going.
        if (status == Z_BUF_ERROR)
            status = Z_OK;
    }
    inflateEnd(&stream);
    // The loop stops on any status other than `Z_OK`; everything except a clean end of stream
    // counts as invalid data.
    if (status != Z_STREAM_END)
        damaged(entryLabel(entry) + QStringLiteral(" is damaged (invalid compressed data)"));
    // Catches output that ends short of the recorded size; output beyond it was already refused
    // through the spare byte.
    if (produced != entry.size)
        damaged(entryLabel(entry) + QStringLiteral(" is damaged (inflated size differs from the recorded size)"));
    out.truncate(qsizetype(produced));
    return out;
}

// One whole-buffer decompressor for each thread that inflates entries; it
// holds no state from one entry to the next.
libdeflate_decompressor &threadDecompressor()
{
    struct Free {
        void operator()(libdeflate_decompressor *decompressor) const { libdeflate_free_decompressor(decompressor); }
    };
    // Allocated once per thread on first use and freed by `Free` when the thread exits.
    thread_local const std::unique_ptr<libdeflate_decompressor, Free> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        throw std::bad_alloc();
    return *decompressor;
}

// A deflated entry's content, checked against the size the directory
// records for it. The buffer of that size is filled in one call and must
// come out exactly full; whatever goes wrong is left to the stream, which
// finds the same fault and says what it is.
QByteArray inflateEntry(const ZipEntry &entry, QByteArrayView raw)
{
    // The recorded size exceeds what the compressed bytes could reach, so the stream inflates into
    // the smaller believed buffer and reports the fault.
    if (believedSize(entry) != entry.size)
        return inflateEntryStream(entry, raw);
    QByteArray out(qsizetype(entry.size), Qt::Uninitialized);
    // With no actual-size pointer given, libdeflate reports success only when it fills the buffer
    // exactly.
    const libdeflate_result result = libdeflate_deflate_decompress(&threadDecompressor(), raw.data(),
                                                                   std::size_t(raw.size()), out.data(),
                                                                   std::size_t(out.size()), nullptr);
    if (result != LIBDEFLATE_SUCCESS)
        return inflateEntryStream(entry, raw);
    return out;
}

}  // namespace

bool ZipArchive::looksLikeZip(QByteArrayView data)
{
    // After "PK", 3 4 begins a local entry and 5 6 is the end record, which opens an archive with
    // no entries.
    return data.size() >= 4 && data[0] == 'P' && data[1] == 'K'
           && ((data[2] == 3 && data[3] == 4) || (data[2] == 5 && data[3] == 6));
}

ZipArchive::ZipArchive(QByteArrayView data) : data_(data)
{
    const Cursor in = cursorOver(data);
    const std::uint64_t size = std::uint64_t(data.size());
    const std::uint64_t end = findEndRecord(in, size);

    // The end record holds the total entry count at offset 10, the directory size at 12 and its
    // offset at 16; offsets 4 and 6 hold disk numbers.
    std::uint64_t count = in.u16(end + 10);
    std::uint64_t directorySize = in.u32(end + 12);
    std::uint64_t directoryOffset = in.u32(end + 16);
    if (in.u16(end + 4) != 0 || in.u16(end + 6) != 0)
        damaged(QStringLiteral("the ZIP package is split over several files"));

    // The ZIP64 locator sits 20 bytes before the end record and holds the offset of the ZIP64 end
    // record at its offset 8.
    if ((count == 0xffff || directoryOffset == 0xffffffff || directorySize == 0xffffffff) && end >= 20
        && in.u32(end - 20) == zip64LocatorSignature) {
        const std::uint64_t record = in.u64(end - 20 + 8);
        if (in.u32(record) != zip64EndRecordSignature)
            damaged(QStringLiteral("the ZIP package's ZIP64 directory record is damaged"));
        count = in.u64(record + 32);
        directorySize = in.u64(record + 40);
        directoryOffset = in.u64(record + 48);
    }
    // The directory must lie wholly inside the data before any of its records are read.
    if (!in.has(directoryOffset, directorySize))
        damaged(QStringLiteral("the ZIP package is truncated (its central directory lies beyond the end)"));
    if (count > limits::maxEntries)
        tooLarge(QStringLiteral("the ZIP package has more than %1 entries").arg(limits::maxEntries));
    // Every directory record takes at least 46 bytes, so a count the
    // directory cannot hold is refused before anything is reserved for it.
    if (count * centralHeaderSize > directorySize)
        damaged(QStringLiteral("the ZIP package's central directory is damaged"));

    entries_.reserve(std::size_t(count));
    byName_.reserve(std::size_t(count));
    std::uint64_t at = directoryOffset;
    const std::uint64_t directoryEnd = directoryOffset + directorySize;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Checks that the fixed part of the record fits inside the directory and starts with the
        // right signature.
        if (at + centralHeaderSize > directoryEnd || in.u32(at) != centralHeaderSignature)
            damaged(QStringLiteral("the ZIP package's central directory is damaged"));
        ZipEntry entry;
        entry.flags = in.u16(at + 8);
        entry.method = in.u16(at + 10);
        entry.crc = in.u32(at + 16);
        entry.compressedSize = in.u32(at + 20);
        entry.size = in.u32(at + 24);
        const std::uint16_t nameLength = in.u16(at + 28);
        const std::uint16_t extraLength = in.u16(at + 30);
        const std::uint16_t commentLength = in.u16(at + 32);
        entry.localHeaderOffset = in.u32(at + 42);
        // The three lengths are 16-bit, so `next` is at most 46 + 3 * 65535 bytes past `at`.
        const std::uint64_t next = at + centralHeaderSize + nameLength + extraLength + commentLength;
        if (next > directoryEnd)
            damaged(QStringLiteral("the ZIP package's central directory is damaged"));
        const QByteArrayView name = in.bytes(at + centralHeaderSize, nameLength);
        entry.name = QString::fromUtf8(name);
        // The extra field follows the name; only the values left at 0xffffffff are taken from its
        // ZIP64 block.
        readZip64Extra(in, at + centralHeaderSize + nameLength, at + centralHeaderSize + nameLength + extraLength,
                       entry, entry.size == 0xffffffff, entry.compressedSize == 0xffffffff,
                       entry.localHeaderOffset == 0xffffffff);
        byName_.emplace_back(entry.name.toLower(), entries_.size());
        entries_.push_back(std::move(entry));
        at = next;
    }
    // Pairs sort by name and then by index.
    std::sort(byName_.begin(), byName_.end());
}

const ZipEntry *ZipArchive::find(const QString &name) const
{
    const QString key = name.toLower();
    // `lower_bound` lands on the first pair with the key, which is the lowest index among entries
    // whose names differ only in case.
    const auto it = std::lower_bound(byName_.begin(), byName_.end(), key,
                                     [](const auto &indexed, const QString &wanted) { return indexed.first < wanted; });
    return it == byName_.end() || it->first != key ? nullptr : &entries_[it->second];
}

QByteArrayView ZipArchive::rawData(const ZipEntry &entry) const
{
    const Cursor in = cursorOver(data_);
    const std::uint64_t local = entry.localHeaderOffset;
    if (!in.has(local, localHeaderSize) || in.u32(local) != localHeaderSignature)
        damaged(entryLabel(entry) + QStringLiteral(" is missing from the ZIP package (bad local header)"));
    // The local header's own name and extra lengths (offsets 26 and 28) fix where the data starts,
    // since its extra field can differ from the directory's.
    const std::uint64_t start = local + localHeaderSize + in.u16(local + 26) + in.u16(local + 28);
    // The length comes from the central directory, not from the local header.
    if (!in.has(start, entry.compressedSize))
        damaged(entryLabel(entry) + QStringLiteral(" is truncated"));
    return in.bytes(start, entry.compressedSize);
}

QByteArray ZipArchive::read(const ZipEntry &entry)
{
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (entry.flags & 0x0001)
        damaged(entryLabel(entry) + QStringLiteral(" is encrypted"));
    // Both caps are checked against the recorded size before anything is inflated; the inflaters
    // then hold the output to that size.
    if (entry.size > limits::maxInflatedPartSize)
        tooLarge(entryLabel(entry) + QStringLiteral(" is larger than %1 MB once inflated")
                                         .arg(limits::maxInflatedPartSize >> 20));
    if (inflatedTotal_ + entry.size > limits::maxInflatedTotal)
        tooLarge(QStringLiteral("the package's parts are larger than %1 MB in all once inflated")
                     .arg(limits::maxInflatedTotal >> 20));
    const QByteArrayView raw = rawData(entry);

    QByteArray out;
    if (entry.method == 0) {
        // A stored entry is copied as it is, so its two sizes must agree.
        if (entry.compressedSize != entry.size)
            damaged(entryLabel(entry) + QStringLiteral(" is damaged (stored size mismatch)"));
        out = raw.toByteArray();
    } else if (entry.method == 8) {
        out = inflateEntry(entry, raw);
    } else {
        damaged(entryLabel(entry) + QStringLiteral(" uses an unsupported compression method (%1)").arg(entry.method));
    }

    // The checksum covers the output of either method, stored or inflated.
    if (libdeflate_crc32(0, out.constData(), std::size_t(out.size())) != entry.crc)
        damaged(entryLabel(entry) + QStringLiteral(" fails its checksum (CRC-32)"));
    // Only an entry that passes every check adds to the total; a failed read leaves it as it was.
    inflatedTotal_ += std::uint64_t(out.size());
    return out;
}

}  // namespace velmora::drawing::package
