/*
 * Implements the byte helpers declared beside it: the failure path of Bounded reads, UTF-16
 * byte-order-mark detection, UTF-16 decoding and the normalisation of stored text. decodeUtf16
 * asks utf16ByteOrderMark which byte order applies, then reads each code point with the inline
 * utf16CodePoint. normaliseText rewrites a decoded string in place.
 */
#include "drawing/bytes.h"

#include "drawing/reader.h"

namespace velmora::drawing::bytes {

void Bounded::fail() const
{
    // The stored message becomes the Damaged error, so the [[noreturn]] promise holds.
    damaged(QString::fromLatin1(cutShort_));
}

std::optional<ByteOrder> utf16ByteOrderMark(QByteArrayView bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto first = std::uint8_t(bytes[0]), second = std::uint8_t(bytes[1]);
    if (first == 0xff && second == 0xfe)
        return ByteOrder::Little;
    if (first == 0xfe && second == 0xff)
        return ByteOrder::Big;
    return std::nullopt;
}

QString decodeUtf16(QByteArrayView bytes, ByteOrder order, Utf16End end)
{
    std::size_t at = 0;
    if (const std::optional<ByteOrder> mark = utf16ByteOrderMark(bytes)) {
        order = *mark;
        at = 2;
    }
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    // Rounding down to an even count drops a last odd byte, so every unit read below has both of
    // its bytes.
    std::size_t stop = std::size_t(bytes.size()) & ~std::size_t(1);
    if (end == Utf16End::FirstNul) {
        for (std::size_t i = at; i < stop; i += 2) {
            if (data[i] == 0 && data[i + 1] == 0) {
                stop = i;
                break;
            }
        }
    } else if (end == Utf16End::TrailingNul && stop >= at + 2 && data[stop - 2] == 0 && data[stop - 1] == 0) {
        // Example: bytes FF FE 41 00 00 00 with TrailingNul: the mark sets at to 2, stop starts at
        // 6, the final zero unit brings it to 4, and the text is "A".
        stop -= 2;
    }
    // One output unit per two input bytes is enough. A surrogate pair takes four bytes and gives
    // two units; anything else takes two bytes and gives one unit.
    QString out((qsizetype(stop) - qsizetype(at)) / 2, Qt::Uninitialized);
    QChar *to = out.data();
    while (at < stop) {
        std::size_t next = 0;
        const char32_t code = utf16CodePoint(data, at, stop, order, next);
        at = next;
        if (code < 0x10000) {
            *to++ = QChar(char16_t(code));
        } else {
            *to++ = QChar(QChar::highSurrogate(code));
            *to++ = QChar(QChar::lowSurrogate(code));
        }
    }
    out.truncate(to - out.constData());
    return out;
}

QString normaliseText(QString text)
{
    qsizetype out = 0;
    const qsizetype length = text.size();
    QChar *chars = text.data();
    for (qsizetype in = 0; in < length; ++in) {
        const QChar c = chars[in];
        if (c == u'\r') {
            // A CR directly followed by LF counts as one break, so the LF is skipped.
            if (in + 1 < length && chars[in + 1] == u'\n')
                ++in;
            chars[out++] = u'\n';
        } else if (c == QChar::ParagraphSeparator) {
            chars[out++] = u'\n';
        } else {
            chars[out++] = c;
        }
    }
    // Only one final break is dropped: "a" followed by two CR LF pairs becomes a, LF, LF, and then
    // a, LF.
    if (out > 0 && chars[out - 1] == u'\n')
        --out;
    text.truncate(out);
    return text;
}

}  // namespace velmora::drawing::bytes
