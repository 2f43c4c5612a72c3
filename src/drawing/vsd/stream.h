// The layers of the binary drawing format below its meaning: the document
// stream's header, the pointers that link its streams into a tree, the
// compression of streams, and the chunk records that streams hold. Visio 5
// lays pointers and chunks out in 16-bit fields; Visio 6 and 2000 to 2010 in
// 32-bit fields. Every offset and length is checked against the bytes it
// points into before it is used.
#pragma once

#include "drawing/bytes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace velmora::drawing::vsd {

// Stream and chunk types this reader looks at.
enum ChunkType : std::uint32_t {
    kText = 0x0e,
    kTrailer = 0x14,
    kPage = 0x15,
    kColors = 0x16,
    kFontList = 0x18,
    kFontIx = 0x19,
    kStyles = 0x1a,
    kStencils = 0x1d,
    kStencilPage = 0x1e,
    kPages = 0x27,
    kNameList = 0x2c,
    kName = 0x2d,
    kNameList2 = 0x32,
    kName2 = 0x33,
    kNameIdx123 = 0x34,
    kShapeGroup = 0x47,
    kShapeShape = 0x48,
    kShapeForeign = 0x4e,
    kShapeList = 0x65,
    kFieldList = 0x66,
    kUserList = 0x67,
    kPropList = 0x6d,
    kLinksList = 0x73,
    kShapeId = 0x83,
    kPageProps = 0x92,
    kCharIx = 0x94,
    kTextField = 0xa1,
    kUserRow = 0xb4,
    kPropRow = 0xb6,
    kLinksRow = 0xc4,
    kNameIdx = 0xc9,
};

// The major version the document stream declares: 5 or lower reads as 5,
// 6 as 6, 11 (Visio 2000 to 2010) as 11.
enum class Layout { V5, V6, V11 };

struct Pointer {
    std::uint32_t type = 0;
    std::uint32_t format = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;

    bool compressed() const { return (format & 2) != 0; }
    // Whether the stream holds one record (a blob) and, for kind 5, a
    // pointer list after it; or a run of chunk records.
    bool isBlob() const { const auto k = format >> 4; return k == 0 || k == 4 || k == 5; }
    bool hasChildren() const { return (format >> 4) == 5 && type != kColors; }
    bool isChunks() const { const auto k = format >> 4; return k == 0xd || k == 0xc || k == 0x8; }
};

struct Chunk {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t list = 0;
    unsigned level = 0;
    QByteArrayView data;  // the record's body, inside its stream
    QByteArrayView withTrailer;  // the body and the bytes that trail it
};

// Undoes the compression of a stream. The output is capped at `maxSize`
// bytes: a stream that would inflate beyond it throws ReadError (TooLarge).
QByteArray inflate(QByteArrayView packed, std::uint64_t maxSize);

// Little-endian reads one after the other that report a read past the end
// of the record as damage instead of reading beyond it.
class Cursor {
public:
    explicit Cursor(QByteArrayView data, std::size_t at = 0) : in_(data, "a record of the drawing is cut short"), at_(at) {}

    std::size_t pos() const { return at_; }
    std::size_t remaining() const { return at_ <= in_.size() ? in_.size() - at_ : 0; }
    bool atEnd() const { return remaining() == 0; }
    void seek(std::size_t at) { at_ = at; }
    void skip(std::size_t n) { at_ += n; }
    bool has(std::size_t n) const { return remaining() >= n; }

    std::uint8_t u8() { return advance(in_.u8(at_), 1); }
    std::uint16_t u16() { return advance(in_.u16(at_), 2); }
    std::uint32_t u32() { return advance(in_.u32(at_), 4); }
    // A Visio 5 id: 16 bits widened with their sign, so that -1 (none)
    // reads as the 32-bit layouts' 0xFFFFFFFF.
    std::uint32_t id16() { return std::uint32_t(std::int32_t(std::int16_t(u16()))); }
    double f64() { return advance(in_.f64(at_), 8); }
    QByteArrayView bytes(std::size_t n) { return advance(in_.bytes(at_, n), n); }

private:
    template <typename T>
    T advance(T value, std::size_t n)
    {
        at_ += n;
        return value;
    }

    bytes::Bounded in_;
    std::size_t at_;
};

class DocumentStream {
public:
    // Checks the stream's signature and version; throws ReadError.
    explicit DocumentStream(QByteArrayView data);

    Layout layout() const { return layout_; }
    std::uint64_t size() const { return std::uint64_t(data_.size()); }
    const Pointer &trailer() const { return trailer_; }

    // The bytes a pointer names, inflated when the pointer says so. Throws
    // ReadError when they lie outside the document stream or inflate too far.
    QByteArray load(const Pointer &pointer);

    // The pointers a stream of kind 5 lists after its own record, and the
    // order in which the document wants them (indices into the list; empty
    // when the stream gives none).
    void readPointers(const Pointer &owner, QByteArrayView stream, std::vector<Pointer> &pointers,
                      std::vector<std::uint32_t> &order) const;

    // The chunk records of a stream of chunks, or the single record of a blob.
    std::vector<Chunk> readChunks(const Pointer &owner, QByteArrayView stream) const;

    // Visio 5 packs the children of some records (lists) as a table at
    // the record's end; this returns them in their order.
    std::vector<Chunk> readV5Records(const Chunk &list) const;

private:
    Pointer readPointer(Cursor &in) const;

    QByteArrayView data_;
    Layout layout_ = Layout::V11;
    Pointer trailer_;
    std::uint64_t inflatedTotal_ = 0;
};

}  // namespace velmora::drawing::vsd
