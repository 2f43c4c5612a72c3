// What every reader of the engine does with raw bytes, done one way:
// little-endian numbers, UTF-16 text and the form a shape's text is
// reported in.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <optional>

namespace velmora::drawing::bytes {

// A quick hash of a few bytes, for the tables one read keeps of names and
// texts; `seed` should differ between runs. It is no defence against
// chosen collisions: a table keyed by it keeps its chains short itself.
inline std::size_t quickHash(const void *data, std::size_t size, std::size_t seed)
{
    const char *p = static_cast<const char *>(data);
    std::uint64_t hash = (std::uint64_t(seed) ^ 0x9e3779b97f4a7c15ull) + size;
    for (; size >= 8; p += 8, size -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        hash = (hash ^ word) * 0xff51afd7ed558ccdull;
        hash ^= hash >> 32;
    }
    if (size) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, size);
        hash = (hash ^ word) * 0xc4ceb9fe1a85ec53ull;
        hash ^= hash >> 29;
    }
    return std::size_t(hash);
}

// Little-endian numbers at `p`, which must hold enough bytes.
inline std::uint16_t le16(const char *p) { return qFromLittleEndian<std::uint16_t>(p); }
inline std::uint32_t le32(const char *p) { return qFromLittleEndian<std::uint32_t>(p); }
inline std::uint64_t le64(const char *p) { return qFromLittleEndian<std::uint64_t>(p); }
inline double leDouble(const char *p)
{
    const std::uint64_t bits = le64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Little-endian reads at offsets into bytes that never pass their end: a
// read beyond it throws ReadError (Damaged) with the message given, which
// says in the user's terms what was cut short.
class Bounded {
public:
    Bounded(QByteArrayView data, const char *cutShort) : data_(data), cutShort_(cutShort) {}

    QByteArrayView data() const { return data_; }
    std::uint64_t size() const { return std::uint64_t(data_.size()); }
    bool has(std::uint64_t offset, std::uint64_t count) const
    {
        return offset <= size() && count <= size() - offset;
    }
    std::uint8_t u8(std::uint64_t offset) const { need(offset, 1); return std::uint8_t(data_[qsizetype(offset)]); }
    std::uint16_t u16(std::uint64_t offset) const { need(offset, 2); return le16(at(offset)); }
    std::uint32_t u32(std::uint64_t offset) const { need(offset, 4); return le32(at(offset)); }
    std::uint64_t u64(std::uint64_t offset) const { need(offset, 8); return le64(at(offset)); }
    double f64(std::uint64_t offset) const { need(offset, 8); return leDouble(at(offset)); }
    QByteArrayView bytes(std::uint64_t offset, std::uint64_t count) const
    {
        need(offset, count);
        return data_.sliced(qsizetype(offset), qsizetype(count));
    }
    [[noreturn]] void fail() const;

private:
    const char *at(std::uint64_t offset) const { return data_.data() + offset; }
    void need(std::uint64_t offset, std::uint64_t count) const
    {
        if (!has(offset, count))
            fail();
    }

    QByteArrayView data_;
    const char *cutShort_;
};

enum class ByteOrder { Little, Big };

// The one byte-order-mark rule of the engine: bytes FF FE start
// little-endian UTF-16, FE FF big-endian; the mark is no part of the text.
std::optional<ByteOrder> utf16ByteOrderMark(QByteArrayView bytes);

// Where a UTF-16 text stored in a field of fixed size ends.
enum class Utf16End {
    WholeField,   // every unit is text, NULs included
    FirstNul,     // at the first NUL unit (a zero-terminated text)
    TrailingNul,  // at the field's end, less one NUL unit that ends it
};

// The code point whose first unit starts at byte `at` of UTF-16 `data`
// (`end` bytes, even), and in `next` where the following one starts. A
// surrogate without its partner reads as U+FFFD.
inline char32_t utf16CodePoint(const unsigned char *data, std::size_t at, std::size_t end, ByteOrder order,
                               std::size_t &next)
{
    const auto unit = [&](std::size_t i) {
        return order == ByteOrder::Little ? char32_t(data[i] | data[i + 1] << 8) : char32_t(data[i] << 8 | data[i + 1]);
    };
    const char32_t u = unit(at);
    next = at + 2;
    if (u < 0xd800 || u > 0xdfff)
        return u;
    if (u <= 0xdbff && at + 4 <= end) {
        const char32_t low = unit(at + 2);
        if (low >= 0xdc00 && low <= 0xdfff) {
            next = at + 4;
            return 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00);
        }
    }
    return 0xfffd;
}

// UTF-16 text as a string: in `order` unless a byte-order mark says
// otherwise, ending as `end` says, a last odd byte dropped, surrogates
// without their partner as U+FFFD.
QString decodeUtf16(QByteArrayView bytes, ByteOrder order = ByteOrder::Little, Utf16End end = Utf16End::WholeField);

// A stored text in the form the data model reports it: CR LF, CR, LF and
// U+2029 each become one "\n", and one final paragraph mark is dropped.
QString normaliseText(QString text);

}  // namespace velmora::drawing::bytes
