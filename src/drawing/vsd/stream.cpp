#include "drawing/vsd/stream.h"

#include "drawing/limits.h"
#include "drawing/reader.h"

#include <algorithm>
#include <cstring>

namespace velmora::drawing::vsd {

namespace {

constexpr char kSignature[] = "Visio (TM) Drawing";

[[noreturn]] void broken(const char *what) { damaged(QString::fromLatin1(what)); }

// Whether a Visio 6 or 2000-2010 chunk of this type carries an 8-byte trailer.
bool hasListTrailer(Layout layout, std::uint32_t type)
{
    if (layout == Layout::V6)
        return (type >= 0x64 && type <= 0x73) || type == 0x76 || type == 0x2c || type == 0x0d;
    switch (type) {
    case 0x71: case 0x70: case 0x6b: case 0x6a: case 0x69: case 0x66: case 0x65: case 0x2c:
        return true;
    default:
        return false;
    }
}

// The bytes that follow a chunk's body in Visio 6 and 2000-2010. The rules
// are empirical: list chunks and a few others carry a trailer, and Visio
// 2000-2010 adds a separator word under the conditions below.
unsigned trailerSize(Layout layout, std::uint32_t type, std::uint32_t list, unsigned level, unsigned flags)
{
    unsigned trailer = (list != 0 || hasListTrailer(layout, type)) ? 8 : 0;
    if (layout == Layout::V11) {
        if (list != 0 || (level == 2 && flags == 0x55) || (level == 2 && flags == 0x54 && type == 0xaa)
            || (level == 3 && flags != 0x50 && flags != 0x54))
            trailer += 4;
        static constexpr std::uint32_t kSeparated[] = {0x64, 0x65, 0x66, 0x69, 0x6a, 0x6b, 0x6f,
                                                       0x71, 0x92, 0xa9, 0xb4, 0xb6, 0xb9, 0xc7};
        if (std::find(std::begin(kSeparated), std::end(kSeparated), type) != std::end(kSeparated)
            && trailer != 12 && trailer != 4)
            trailer += 4;
        if (type == 0x1f || type == 0xc9 || type == 0x2d || type == 0xd1)
            trailer = 0;
    } else if (type == 0x1f || type == 0xc9) {
        trailer = 0;
    }
    return trailer;
}

}  // namespace

QByteArray inflate(QByteArrayView packed, std::uint64_t maxSize)
{
    // A flag byte announces eight items, lowest bit first: a set bit is a
    // literal byte, a clear bit a two-byte reference into a 4096-byte window
    // (12 bits of position, 4 bits of length minus 3). The window is the
    // last 4096 bytes of the output, zeros before its start, so a reference
    // copies from a distance back in the output itself.
    QByteArray out;
    // A drawing's streams rarely inflate to more than three times their
    // packed size: room for four spares growing the output.
    out.resize(qsizetype(std::min<std::uint64_t>(maxSize, std::uint64_t(packed.size()) * 4 + 64)));
    char *o = out.data();
    std::size_t n = 0;
    auto room = [&](std::size_t extra) {
        if (n + extra <= std::size_t(out.size()))
            return;
        if (n + extra > maxSize)
            tooLarge(QStringLiteral("a stream of the drawing inflates beyond the engine's limit"));
        out.resize(qsizetype(std::min<std::uint64_t>(maxSize, std::max<std::uint64_t>(out.size() * 2ull, n + extra))));
        o = out.data();
    };
    constexpr unsigned maxLength = 18;
    // Copies the reference `lo`, `hi` to the output. With `roomy` (room
    // for its longest) a far copy writes all eighteen bytes; later items
    // overwrite what lies beyond its length, and the end is cut off.
    const auto reference = [&](unsigned lo, unsigned hi, bool roomy) {
        const unsigned length = (hi & 15) + 3;
        unsigned from = ((hi & 0xF0) << 4) | lo;
        from = from > 4078 ? from - 4078 : from + 18;
        if (!roomy)
            room(length);
        // The window position of output byte n is n modulo 4096; the
        // position itself holds the byte 4096 back.
        const std::size_t distance = ((n - from) & 4095) == 0 ? 4096 : (n - from) & 4095;
        char *to = o + n;
        if (n >= distance) {
            const char *source = to - distance;
            if (roomy && distance >= maxLength) {
                std::memcpy(to, source, maxLength);
            } else {
                for (unsigned j = 0; j < length; ++j)
                    to[j] = source[j];  // overlapping: the bytes just copied repeat
            }
        } else {
            for (unsigned j = 0; j < length; ++j)
                to[j] = n + j >= distance ? o[n + j - distance] : '\0';
        }
        n += length;
    };
    const auto *in = reinterpret_cast<const unsigned char *>(packed.data());
    const std::size_t size = packed.size();
    std::size_t at = 0;
    while (at < size) {
        const unsigned flags = in[at++];
        // Room for all eight items at their longest, and all their bytes
        // there with eight to spare, spare the checks item by item: a run
        // of literals is copied eight bytes at once, the bytes past it
        // overwritten by what follows.
        if (n + 8 * maxLength <= std::size_t(out.size()) && at + 24 <= size) {
            unsigned items = flags;
            for (unsigned left = 8; left != 0;) {
                const unsigned literals = unsigned(__builtin_ctz(~items | (1u << left)));
                std::memcpy(o + n, in + at, 8);
                n += literals;
                at += literals;
                items >>= literals;
                left -= literals;
                if (left == 0)
                    break;
                reference(in[at], in[at + 1], true);
                at += 2;
                items >>= 1;
                --left;
            }
            continue;
        }
        for (unsigned bit = 0; bit < 8 && at < size; ++bit) {
            if (flags & (1u << bit)) {
                room(1);
                o[n++] = char(in[at++]);
                continue;
            }
            if (at + 2 > size)
                break;
            reference(in[at], in[at + 1], false);
            at += 2;
        }
    }
    out.resize(qsizetype(n));
    return out;
}

DocumentStream::DocumentStream(QByteArrayView data) : data_(data)
{
    if (data.size() < 0x36 || std::memcmp(data.data(), kSignature, sizeof kSignature - 1) != 0)
        broken("the drawing's document stream has no valid header");
    const unsigned version = std::uint8_t(data[0x1A]);
    if (version >= 1 && version <= 5)
        layout_ = Layout::V5;
    else if (version == 6)
        layout_ = Layout::V6;
    else if (version == 11)
        layout_ = Layout::V11;
    else
        throw ReadError(ReadStatus::NotADrawing,
                        QStringLiteral("the drawing's format version %1 is not supported").arg(version));
    Cursor in(data, 0x24);
    trailer_ = readPointer(in);
}

Pointer DocumentStream::readPointer(Cursor &in) const
{
    Pointer p;
    if (layout_ == Layout::V5) {
        p.type = in.u16() & 0xff;
        p.format = in.u16() & 0xff;
        in.skip(4);
        p.offset = in.u32();
        p.length = in.u32();
    } else {
        p.type = in.u32();
        in.skip(4);
        p.offset = in.u32();
        p.length = in.u32();
        p.format = in.u16();
    }
    return p;
}

QByteArray DocumentStream::load(const Pointer &pointer)
{
    if (std::uint64_t(pointer.offset) + pointer.length > std::uint64_t(data_.size()))
        broken("a pointer of the drawing leads outside the file");
    const QByteArrayView raw = data_.sliced(pointer.offset, pointer.length);
    QByteArray out;
    if (pointer.compressed()) {
        const std::uint64_t left = limits::maxInflatedTotal > inflatedTotal_ ? limits::maxInflatedTotal - inflatedTotal_ : 0;
        out = inflate(raw, std::min<std::uint64_t>(limits::maxInflatedPartSize, left));
        inflatedTotal_ += out.size();
    } else {
        out = QByteArray::fromRawData(raw.data(), raw.size());
    }
    return out;
}

void DocumentStream::readPointers(const Pointer &owner, QByteArrayView stream, std::vector<Pointer> &pointers,
                                  std::vector<std::uint32_t> &order) const
{
    pointers.clear();
    order.clear();
    const std::size_t shift = owner.compressed() ? 4 : 0;
    Cursor in(stream);
    std::uint32_t count = 0;
    std::uint32_t listSize = 0;
    if (layout_ == Layout::V5) {
        // Visio 5 keeps the pointer count at a place that depends on the
        // stream's type.
        std::size_t at;
        switch (owner.type) {
        case kTrailer: at = 0x82; break;
        case kPage: at = 0x42; break;
        case kFontList: at = 0x2e; break;
        case kStyles: at = 0x12; break;
        case kStencils: case kShapeForeign: at = 0x1e; break;
        case kStencilPage: at = 0x36; break;
        default: at = owner.type > 0x45 ? 0x1e : 0x0a; break;
        }
        in.seek(shift + at);
        const auto n = std::int16_t(in.u16());
        count = n > 0 ? std::uint32_t(n) : 0;
    } else {
        in.seek(shift);
        const std::uint32_t at = in.u32();
        if (std::uint64_t(at) + shift < 4)
            broken("a pointer list of the drawing is damaged");
        in.seek(std::size_t(at) + shift - 4);
        listSize = in.u32();
        count = in.u32();
        in.skip(4);
    }
    const std::size_t pointerSize = layout_ == Layout::V5 ? 16 : 18;
    if (count > in.remaining() / pointerSize)
        broken("a pointer list of the drawing is longer than its stream");
    pointers.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        pointers.push_back(readPointer(in));
    if (listSize > 1) {
        if (listSize > in.remaining() / 4)
            broken("a pointer list of the drawing is longer than its stream");
        order.reserve(listSize);
        for (std::uint32_t i = 0; i < listSize; ++i)
            order.push_back(in.u32());
    }
}

std::vector<Chunk> DocumentStream::readChunks(const Pointer &owner, QByteArrayView stream) const
{
    std::vector<Chunk> chunks;
    if (owner.isBlob()) {
        const std::size_t shift = owner.compressed() ? 4 : 0;
        Chunk c;
        c.type = owner.type;
        c.data = stream.size() > qsizetype(shift) ? stream.sliced(shift) : QByteArrayView();
        c.withTrailer = c.data;
        chunks.push_back(c);
        return chunks;
    }
    if (!owner.isChunks())
        return chunks;
    // Records run a hundred bytes or so: room for most streams' records at
    // once, rather than grown step by step through copies.
    constexpr std::size_t typicalRecord = 96;
    chunks.reserve(std::min<std::size_t>(std::size_t(stream.size()) / typicalRecord + 16, limits::maxEntries));
    Cursor in(stream);
    while (!in.atEnd()) {
        // Records may be separated by zero bytes.
        const auto *p = stream.data();
        while (!in.atEnd() && p[in.pos()] == 0)
            in.skip(1);
        if (in.atEnd())
            break;
        Chunk c;
        std::uint32_t length;
        unsigned trailer = 0;
        if (layout_ == Layout::V5) {
            c.type = std::uint16_t(in.u16());
            c.id = in.id16();
            c.level = in.u8();
            in.skip(1);
            c.list = in.id16();
            length = in.u32();
        } else {
            c.type = in.u32();
            c.id = in.u32();
            c.list = in.u32();
            length = in.u32();
            c.level = in.u16();
            const unsigned flags = in.u8();
            trailer = trailerSize(layout_, c.type, c.list, c.level, flags);
        }
        if (length > in.remaining())
            broken("a chunk of the drawing is longer than its stream");
        const std::size_t start = in.pos();
        c.data = in.bytes(length);
        in.skip(std::min<std::size_t>(trailer, in.remaining()));
        c.withTrailer = stream.sliced(qsizetype(start), qsizetype(in.pos() - start));
        if (chunks.size() >= limits::maxEntries)
            tooLarge(QStringLiteral("the drawing has too many records"));
        chunks.push_back(c);
    }
    return chunks;
}

std::vector<Chunk> DocumentStream::readV5Records(const Chunk &list) const
{
    // The record table sits at the end: a count and an end offset, preceded
    // by one (type, offset) pair per record, each record running to the
    // start of the one after it.
    std::vector<Chunk> records;
    const QByteArrayView body = list.data;
    if (body.size() < 4)
        return records;
    Cursor in(body, body.size() - 4);
    const unsigned count = in.u16();
    std::size_t end = in.u16();
    const std::int64_t table = std::int64_t(body.size()) - 4 * (std::int64_t(count) + 1);
    if (table <= 0)
        return records;
    end = std::min<std::size_t>(end, std::size_t(table));
    std::vector<std::pair<std::size_t, Chunk>> found;
    in.seek(std::size_t(table));
    for (unsigned i = 0; i < count; ++i) {
        Chunk c;
        c.type = in.u16();
        const std::size_t offset = in.u16();
        const std::size_t start = (offset + 3) & ~std::size_t(3);
        if (start < end) {
            c.level = list.level + 1;
            c.data = body.sliced(start, end - start);
            c.withTrailer = c.data;
            found.emplace_back(start, c);
            end = offset;
        }
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::uint32_t id = 0;
    for (auto &[start, c] : found) {
        c.id = id++;
        records.push_back(c);
    }
    return records;
}

}  // namespace velmora::drawing::vsd
