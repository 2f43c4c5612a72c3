// The byte helpers every reader of the engine shares: little-endian reads
// that stop at the end of their bytes, the one UTF-16 rule (byte-order mark,
// odd bytes, lone surrogates, NULs as each caller needs them) and the form a
// shape's text is reported in.
#include "drawing/bytes.h"
#include "drawing/reader.h"

#include "gtest_qt.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora::drawing {
namespace {

using bytes::ByteOrder;
using bytes::Utf16End;

// Builds bytes from a list of ints, each cut to its low byte by char(v), so a case can list NULs
// and values up to 0xff, which a string literal would end at or make hard to read.
QByteArray raw(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The raw le16/le32/le64 reads take a bare pointer and check nothing. Bounded checks each offset
// and length against the size of its bytes and throws instead of reading past them. For example,
// le32 at offset 1 takes 02 03 04 05, lowest byte first, giving 0x05040302.
TEST(Bytes, LittleEndianReadsStopAtTheEnd)
{
    const QByteArray data = raw({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09});
    EXPECT_EQ(bytes::le16(data.constData()), 0x0201u);
    EXPECT_EQ(bytes::le32(data.constData() + 1), 0x05040302u);
    EXPECT_EQ(bytes::le64(data.constData()), 0x0807060504030201ull);

    // Every failing read on this Bounded reports this message, which the loop below checks word
    // for word.
    const bytes::Bounded in(data, "the test data is cut short");
    EXPECT_EQ(in.u64(1), 0x0908070605040302ull);
    EXPECT_EQ(in.u8(8), 0x09u);
    EXPECT_EQ(in.bytes(7, 2), QByteArrayView(raw({0x08, 0x09})));
    // With 9 bytes, an empty read at offset 9 still fits, but one at offset 10 starts past the
    // end.
    EXPECT_TRUE(in.has(9, 0));
    EXPECT_FALSE(in.has(10, 0));
    // Offset 2 plus the largest length wraps round to 1 in 64-bit arithmetic, so a check written
    // as offset + length <= size would pass it.
    EXPECT_FALSE(in.has(2, ~std::uint64_t(0)));  // no wrap-around past the end
    // Each read ends at least one byte past the nine: u16 at 8 needs bytes 8–9, u32 at 6 needs
    // 6–9, u64 at 2 needs 2–9, and bytes(5, 5) needs 5–9. f64 at a huge offset tests the
    // wrap-around again.
    const std::function<void()> pastTheEnd[] = {
        [&] { in.u16(8); }, [&] { in.u32(6); }, [&] { in.u64(2); }, [&] { in.f64(~std::uint64_t(0) - 2); },
        [&] { in.bytes(5, 5); },
    };
    for (const auto &read : pastTheEnd) {
        try {
            read();
            // Reaching here means the read returned a value instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const ReadError &e) {
            EXPECT_EQ(e.status(), ReadStatus::Damaged);
            EXPECT_EQ(e.message(), QStringLiteral("the test data is cut short"));
        }
    }
}

// decodeUtf16 starts from the given byte order, but a mark in the first two bytes overrides it and
// is itself dropped. A mark later on stays as U+FEFF. An odd final byte is ignored, and any
// surrogate without its partner becomes U+FFFD. The end mode says what a NUL unit means.
// WholeField keeps every NUL, and FirstNul stops at the first unit whose two bytes are both zero.
// TrailingNul removes only one final NUL unit, so 'a' followed by two NUL units gives "a" plus one
// NUL.
TEST(Bytes, Utf16FollowsOneRule)
{
    const struct {
        const char *what;
        QByteArray bytes;
        ByteOrder order;
        Utf16End end;
        QString text;
    } cases[] = {
        {"little-endian", raw({'h', 0, 'i', 0}), ByteOrder::Little, Utf16End::WholeField, QStringLiteral("hi")},
        {"big-endian", raw({0, 'h', 0, 'i'}), ByteOrder::Big, Utf16End::WholeField, QStringLiteral("hi")},
        {"mark of little-endian wins", raw({0xff, 0xfe, 'h', 0}), ByteOrder::Big, Utf16End::WholeField,
         QStringLiteral("h")},
        {"mark of big-endian wins", raw({0xfe, 0xff, 0x20, 0xac}), ByteOrder::Little, Utf16End::WholeField,
         QStringLiteral("\u20ac")},
        {"a mark later on is a character", raw({'a', 0, 0xff, 0xfe}), ByteOrder::Little, Utf16End::WholeField,
         QStringLiteral("a\ufeff")},
        {"mark alone", raw({0xff, 0xfe}), ByteOrder::Little, Utf16End::FirstNul, QString()},
        {"odd last byte dropped", raw({'a', 0, 'b'}), ByteOrder::Little, Utf16End::WholeField, QStringLiteral("a")},
        {"one byte", raw({'a'}), ByteOrder::Little, Utf16End::WholeField, QString()},
        {"pair kept", raw({0x3d, 0xd8, 0x00, 0xde}), ByteOrder::Little, Utf16End::WholeField,
         QStringLiteral("\U0001F600")},
        {"lone high surrogate", raw({0x3d, 0xd8, 'x', 0}), ByteOrder::Little, Utf16End::WholeField,
         QStringLiteral("\ufffdx")},
        {"high surrogate at the end", raw({'x', 0, 0x3d, 0xd8}), ByteOrder::Little, Utf16End::WholeField,
         QStringLiteral("x\ufffd")},
        {"lone low surrogate", raw({0x00, 0xde, 'x', 0}), ByteOrder::Little, Utf16End::WholeField,
         QStringLiteral("\ufffdx")},
        {"pair cut by the odd byte", raw({0x3d, 0xd8, 0x00}), ByteOrder::Little, Utf16End::WholeField,
         QStringLiteral("\ufffd")},
        {"pair cut by a NUL", raw({0x3d, 0xd8, 0, 0, 0x00, 0xde}), ByteOrder::Little, Utf16End::FirstNul,
         QStringLiteral("\ufffd")},
        {"NULs kept in a whole field", raw({'a', 0, 0, 0, 'b', 0}), ByteOrder::Little, Utf16End::WholeField,
         QString::fromUtf16(u"a\0b", 3)},
        {"zero-terminated", raw({'a', 0, 0, 0, 'b', 0}), ByteOrder::Little, Utf16End::FirstNul, QStringLiteral("a")},
        {"no terminator", raw({'a', 0, 'b', 0}), ByteOrder::Little, Utf16End::FirstNul, QStringLiteral("ab")},
        {"a NUL byte inside a unit is no terminator", raw({0, 'a', 'b', 0}), ByteOrder::Little, Utf16End::FirstNul,
         QStringLiteral("\u6100b")},
        {"one trailing NUL dropped", raw({'a', 0, 0, 0, 0, 0}), ByteOrder::Little, Utf16End::TrailingNul,
         QString(QStringLiteral("a")) + QChar(0)},
        {"a NUL inside a field kept", raw({0, 0, 'a', 0}), ByteOrder::Little, Utf16End::TrailingNul,
         QString(QChar(0)) + QStringLiteral("a")},
        {"trailing NUL after a mark", raw({0xff, 0xfe, 0, 0}), ByteOrder::Little, Utf16End::TrailingNul, QString()},
        {"empty", QByteArray(), ByteOrder::Little, Utf16End::TrailingNul, QString()},
    };
    // SCOPED_TRACE names the failing case, since the table's texts alone would not show which one
    // broke.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bytes::decodeUtf16(c.bytes, c.order, c.end), c.text);
    }
}

// normaliseText turns CR LF, a lone CR and U+2029 each into one LF, then drops a single final
// break. "a\n\r\nb" holds an LF and a CR LF, so it keeps two breaks. "end\n\n" loses only its last
// one.
TEST(Bytes, TextIsNormalisedToOneKindOfBreak)
{
    const struct {
        QString stored;
        QString reported;
    } cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
        {QStringLiteral("a\rb\nc\u2029d"), QStringLiteral("a\nb\nc\nd")},
        {QStringLiteral("a\r\u2029b"), QStringLiteral("a\n\nb")},  // two breaks stay two
        {QStringLiteral("a\n\r\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("end\n"), QStringLiteral("end")},
        {QStringLiteral("end\r\n"), QStringLiteral("end")},
        {QStringLiteral("end\u2029"), QStringLiteral("end")},
        {QStringLiteral("end\n\n"), QStringLiteral("end\n")},  // only one final mark goes
        {QStringLiteral("\n"), QString()},
        {QString(), QString()},
    };
    // The stored text itself is the trace label, since these cases carry no description.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(bytes::normaliseText(c.stored), c.reported);
    }
}

}  // namespace
}  // namespace velmora::drawing
