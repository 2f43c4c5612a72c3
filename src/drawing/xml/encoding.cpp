#include "drawing/xml/encoding.h"

#include "common/windows1252.h"
#include "drawing/bytes.h"
#include "drawing/limits.h"
#include "drawing/reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace velmora::drawing::xml {
namespace {

// How far into a document its XML declaration may end.
constexpr std::size_t declarationLength = 1024;

// How much of a declared name a message shows.
constexpr qsizetype shownNameLength = 40;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string lowerAscii(std::string_view name)
{
    std::string lower(name);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The encoding the declaration at the start of an 8-bit document names, or
// nothing when it names none.
std::optional<std::string_view> declaredEncoding(std::string_view head)
{
    if (head.size() < 6 || head.substr(0, 5) != "<?xml" || !isSpace(head[5]))
        return std::nullopt;
    const std::string_view declaration = head.substr(0, std::min(head.size(), declarationLength));
    const std::size_t end = declaration.find("?>");
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view inside = declaration.substr(0, end);
    std::size_t at = 5;
    while ((at = inside.find("encoding", at)) != std::string_view::npos) {
        const bool spaceBefore = isSpace(inside[at - 1]);
        at += 8;
        if (!spaceBefore)
            continue;
        while (at < inside.size() && isSpace(inside[at]))
            ++at;
        if (at >= inside.size() || inside[at] != '=')
            continue;
        ++at;
        while (at < inside.size() && isSpace(inside[at]))
            ++at;
        if (at >= inside.size() || (inside[at] != '"' && inside[at] != '\''))
            return std::nullopt;
        const std::size_t close = inside.find(inside[at], at + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return inside.substr(at + 1, close - at - 1);
    }
    return std::nullopt;
}

// What the encoding a document in 8-bit bytes declares means for reading
// it; names are compared without regard to case.
XmlEncoding namedEncoding(std::string_view name)
{
    const std::string lower = lowerAscii(name);
    XmlEncoding result;
    // A 16-bit name on bytes that are plainly 8-bit (the declaration read
    // as ASCII) comes from a program that converted the document to UTF-8
    // and kept its declaration.
    if (isOneOf(lower, {"utf-8", "utf8", "unicode-1-1-utf-8", "utf-16", "utf-16le", "utf-16be", "ucs-2",
                        "iso-10646-ucs-2", "unicode", "csunicode"}))
        return result;
    if (isOneOf(lower, {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso88591", "iso_8859-1",
                        "iso_8859-1:1987", "iso-ir-100", "latin1", "latin-1", "l1", "csisolatin1", "cp819",
                        "ibm819", "us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us", "csascii"})) {
        result.encoding = TextEncoding::Windows1252;
        return result;
    }
    result.encoding = TextEncoding::Unsupported;
    result.declaredName = std::string(name);
    return result;
}

// Eight bytes at `p`, the first in the lowest bits.
std::uint64_t load8(const unsigned char *p)
{
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, p, 8);
    } else {
        for (int i = 7; i >= 0; --i)
            word = word << 8 | p[i];
    }
    return word;
}

// Calls `take(code)` for each character of `body` in `encoding` (one of the
// converted ones), or `takeAscii(packed, count)` for a run of `count` ASCII
// characters packed into the low bytes of `packed`, the first lowest: most
// of a drawing's markup is ASCII and goes eight or four characters at a
// time. UTF-16 follows the engine's one rule (bytes.h): a surrogate without
// its partner becomes U+FFFD; an odd last byte is dropped.
template <typename Take, typename TakeAscii>
void forEachCharacter(std::string_view body, TextEncoding encoding, Take take, TakeAscii takeAscii)
{
    const auto *data = reinterpret_cast<const unsigned char *>(body.data());
    const std::size_t size = body.size();
    if (encoding == TextEncoding::Windows1252) {
        for (std::size_t i = 0; i < size;) {
            if (size - i >= 8) {
                const std::uint64_t word = load8(data + i);
                if ((word & 0x8080808080808080ull) == 0) {
                    takeAscii(word, 8);
                    i += 8;
                    continue;
                }
            }
            take(char32_t(common::windows1252Character(data[i++])));
        }
        return;
    }
    const bool little = encoding == TextEncoding::Utf16LE;
    const bytes::ByteOrder order = little ? bytes::ByteOrder::Little : bytes::ByteOrder::Big;
    // Four units are ASCII when their high bytes are zero and their low
    // bytes below 0x80.
    const std::uint64_t notAscii = little ? 0xff80ff80ff80ff80ull : 0x80ff80ff80ff80ffull;
    const int lowShift = little ? 0 : 8;
    const std::size_t end = size & ~std::size_t(1);
    for (std::size_t i = 0; i < end; i += 2) {
        if (end - i >= 8) {
            const std::uint64_t word = load8(data + i);
            if ((word & notAscii) == 0) {
                const std::uint64_t low = word >> lowShift;
                takeAscii((low & 0xff) | (low >> 8 & 0xff00) | (low >> 16 & 0xff0000) | (low >> 24 & 0xff000000), 4);
                i += 6;
                continue;
            }
        }
        std::size_t next = 0;
        take(bytes::utf16CodePoint(data, i, end, order, next));
        i = next - 2;
    }
}

std::size_t utf8Length(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

std::string_view convert(std::string_view body, TextEncoding encoding, std::string &storage, std::size_t size)
{
    storage.resize(size);
    char *out = storage.data();
    forEachCharacter(
        body, encoding, [&](char32_t code) { out = putUtf8(out, code); },
        [&](std::uint64_t packed, int count) {
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(out, &packed, std::size_t(count));
                out += count;
            } else {
                for (int i = 0; i < count; ++i, packed >>= 8)
                    *out++ = char(packed & 0xff);
            }
        });
    return storage;
}

std::size_t convertedSize(std::string_view body, TextEncoding encoding)
{
    std::size_t size = 0;
    forEachCharacter(
        body, encoding, [&](char32_t code) { size += utf8Length(code); },
        [&](std::uint64_t, int count) { size += std::size_t(count); });
    return size;
}

QString shownName(const std::string &name)
{
    QString shown = QString::fromUtf8(name.data(), qsizetype(name.size()));
    if (shown.size() > shownNameLength)
        shown = shown.left(shownNameLength) + QStringLiteral("...");
    return shown;
}

}  // namespace

char *putUtf8(char *out, char32_t code)
{
    if (code < 0x80) {
        *out++ = char(code);
    } else if (code < 0x800) {
        *out++ = char(0xc0 | (code >> 6));
        *out++ = char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        *out++ = char(0xe0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3f));
        *out++ = char(0x80 | (code & 0x3f));
    } else {
        *out++ = char(0xf0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3f));
        *out++ = char(0x80 | ((code >> 6) & 0x3f));
        *out++ = char(0x80 | (code & 0x3f));
    }
    return out;
}

XmlEncoding detectXmlEncoding(std::string_view head)
{
    const auto byte = [&](std::size_t i) { return i < head.size() ? unsigned(static_cast<unsigned char>(head[i])) : 0x100u; };
    XmlEncoding result;
    if (byte(0) == 0xef && byte(1) == 0xbb && byte(2) == 0xbf) {
        result.byteOrderMark = 3;
    } else if (const auto mark = bytes::utf16ByteOrderMark(QByteArrayView(head.data(), qsizetype(head.size())))) {
        result.encoding = *mark == bytes::ByteOrder::Little ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
        result.byteOrderMark = 2;
    } else if (byte(0) == '<' && byte(1) == 0) {
        result.encoding = TextEncoding::Utf16LE;
    } else if (byte(0) == 0 && byte(1) == '<') {
        result.encoding = TextEncoding::Utf16BE;
    } else if (const auto name = declaredEncoding(head)) {
        result = namedEncoding(*name);
    }
    return result;
}

std::string_view asUtf8(std::string_view bytes, std::string &storage, const QString &what, std::size_t maxConverted)
{
    const XmlEncoding found = detectXmlEncoding(bytes);
    const std::string_view body = bytes.substr(found.byteOrderMark);
    switch (found.encoding) {
    case TextEncoding::Utf8:
        return body;
    case TextEncoding::Unsupported:
        throw ReadError(ReadStatus::NotADrawing, QStringLiteral("the text encoding \"%1\" of %2 is not supported")
                                                     .arg(shownName(found.declaredName), what));
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
    case TextEncoding::Windows1252:
        break;
    }
    const std::size_t size = convertedSize(body, found.encoding);
    if (size > maxConverted)
        tooLarge(what + QStringLiteral(" is larger than %1 MB once converted to UTF-8").arg(maxConverted >> 20));
    return convert(body, found.encoding, storage, size);
}

std::string_view asUtf8(std::string_view bytes, std::string &storage, const QString &what)
{
    return asUtf8(bytes, storage, what, limits::maxConvertedXmlSize);
}

std::string_view headAsUtf8(std::string_view head, std::string &storage)
{
    const XmlEncoding found = detectXmlEncoding(head);
    const std::string_view body = head.substr(found.byteOrderMark);
    if (found.encoding == TextEncoding::Utf8 || found.encoding == TextEncoding::Unsupported)
        return body;
    return convert(body, found.encoding, storage, convertedSize(body, found.encoding));
}

}  // namespace velmora::drawing::xml
