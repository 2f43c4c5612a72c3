/*
 * Turns the raw text bytes of drawing records into QString. 8-bit text is decoded in the code page
 * picked from its font's character set number: bytes all below 0x80 go straight through Latin-1,
 * Windows-1252 through the shared table, and any other code page through QStringDecoder. UTF-16
 * text goes to the shared bytes helper, and untilNul trims a text at its first zero byte.
 */
#include "drawing/vsd/strings.h"

#include "common/windows1252.h"
#include "drawing/bytes.h"

#include <QStringDecoder>

namespace velmora::drawing::vsd {
namespace {

constexpr char kWindows1252[] = "windows-1252";

// The code page of a font's character set (as Windows numbers them).
const char *codecForCharset(unsigned charset)
{
    switch (charset) {
    case 128: return "windows-932";
    case 129: return "windows-949";
    case 134: return "windows-936";
    case 136: return "windows-950";
    case 161: return "windows-1253";
    case 162: return "windows-1254";
    case 163: return "windows-1258";
    case 177: return "windows-1255";
    case 178: return "windows-1256";
    case 186: return "windows-1257";
    case 204: return "windows-1251";
    case 222: return "windows-874";
    case 238: return "windows-1250";
    default: return kWindows1252;
    }
}

}  // namespace

QString decode8(QByteArrayView bytes, unsigned charset)
{
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    const char *codec = codecForCharset(charset);
    // Comparing pointers is enough, because codecForCharset hands back this same constant for
    // every character set it does not list.
    if (codec == kWindows1252) {
        // The common code page by its table: no converter to open per text.
        QString text(bytes.size(), Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        for (const char c : bytes)
            *out++ = common::windows1252Character(static_cast<unsigned char>(c));
        return text;
    }
    QStringDecoder decoder(codec);
    // If Qt cannot open the code page, the bytes fall back to Latin-1 instead of failing.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QString decode16(QByteArrayView text)
{
    return bytes::decodeUtf16(text, bytes::ByteOrder::Little, bytes::Utf16End::FirstNul);
}

QByteArrayView untilNul(QByteArrayView text)
{
    const qsizetype nul = text.indexOf('\0');
    // Text with no zero byte is returned whole.
    return nul < 0 ? text : text.first(nul);
}

}  // namespace velmora::drawing::vsd
