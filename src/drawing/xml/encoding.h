// Which encoding an XML document's bytes are in, and their conversion to the
// UTF-8 the scanner reads. One rule decides the encoding, for recognising a
// document and for reading it alike: a byte-order mark wins; without one,
// a '<' next to a zero byte means UTF-16 of that byte order; otherwise the
// encoding named by the XML declaration, UTF-8 when it names none.
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::drawing::xml {

enum class TextEncoding {
    Utf8,
    Utf16LE,
    Utf16BE,
    // ISO-8859-1 and US-ASCII are read as Windows-1252 too, as web browsers
    // do: bytes 0x80-0x9F in such files are nearly always meant that way.
    Windows1252,
    Unsupported,
};

struct XmlEncoding {
    TextEncoding encoding = TextEncoding::Utf8;
    std::size_t byteOrderMark = 0;  // bytes of byte-order mark before the document
    std::string declaredName;       // the declaration's name, when Unsupported
};

// The encoding of a document that starts with `head` (its first few hundred
// bytes suffice; the whole document will do).
XmlEncoding detectXmlEncoding(std::string_view head);

// The bytes of an XML document as UTF-8, without a byte-order mark. UTF-8
// is returned in place; other encodings are converted into `storage`. Throws
// ReadError: not a drawing for an encoding the engine does not know, too
// large when the converted text would pass `maxConverted` bytes. `what`
// names the document in messages.
std::string_view asUtf8(std::string_view bytes, std::string &storage, const QString &what,
                        std::size_t maxConverted);
std::string_view asUtf8(std::string_view bytes, std::string &storage, const QString &what);

// The first bytes of a document as UTF-8, for recognising its root element:
// converted like asUtf8 (a character cut at the end is dropped), and kept as
// they are when the encoding is not supported.
std::string_view headAsUtf8(std::string_view head, std::string &storage);

// Writes `code` as UTF-8 at `out`; returns the end of what it wrote (one to
// four bytes).
char *putUtf8(char *out, char32_t code);

}  // namespace velmora::drawing::xml
