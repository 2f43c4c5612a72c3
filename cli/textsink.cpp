/*
 * Turns result rows into the bytes of the two output formats. TsvFormat encodes each non-empty
 * field as UTF-8 or Windows-1252, follows it with a TAB and ends the line with CR LF. JsonFormat
 * builds one object per line from three jsonString literals. makeFormat picks one of them from the
 * options.
 */
#include "textsink.h"

#include "codepage.h"

namespace velmora::cli {
namespace {

// Appends text as UTF-8 straight into out, as QString::toUtf8 would write
// it ('?' for a lone surrogate), without a buffer of its own: rows are many
// and short, and most of a row is the path, the same for all of a drawing.
void appendUtf8(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    // The buffer is grown for the worst case first and cut back to what was written at the end.
    // For example, U+00E9 takes two bytes, 0xc3 0xa9, and a surrogate pair takes four of its six
    // reserved bytes.
    out.resize(start + text.size() * 3);  // the most one UTF-16 unit takes
    auto *to = reinterpret_cast<unsigned char *>(out.data() + start);
    const char16_t *from = text.utf16();
    const char16_t *const end = from + text.size();
    while (from != end) {
        const char16_t c = *from++;
        if (c < 0x80) {
            *to++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *to++ = static_cast<unsigned char>(0xc0 | (c >> 6));
            *to++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
        } else if (!QChar::isSurrogate(c)) {
            *to++ = static_cast<unsigned char>(0xe0 | (c >> 12));
            *to++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f));
            *to++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && from != end && QChar::isLowSurrogate(*from)) {
            // A high surrogate followed by a low one joins into one code point above U+FFFF. Any
            // other surrogate falls through to '?'.
            const char32_t u = QChar::surrogateToUcs4(c, *from++);
            *to++ = static_cast<unsigned char>(0xf0 | (u >> 18));
            *to++ = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3f));
            *to++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3f));
            *to++ = static_cast<unsigned char>(0x80 | (u & 0x3f));
        } else {
            *to++ = '?';
        }
    }
    // This drops the unused part of the worst-case reserve, so out ends exactly after the last
    // byte written.
    out.truncate(reinterpret_cast<char *>(to) - out.constData());
}

void appendField(QByteArray &line, const QString &field, Encoding encoding)
{
    // An empty field writes nothing, not even its TAB.
    if (field.isEmpty())
        return;
    if (encoding == Encoding::Utf8)
        appendUtf8(line, field);
    else
        line += codepage::encodeWindows1252(field);
    line += '\t';
}

}  // namespace

// Only the first row decides the header. A first row with an empty page gives "File\tText\t\r\n".
QByteArray TsvFormat::header(const ResultRow &firstRow) const
{
    QByteArray line;
    if (!firstRow.file.isEmpty())
        line += "File\t";
    if (!firstRow.page.isEmpty())
        line += "Page\t";
    if (!firstRow.text.isEmpty())
        line += "Text\t";
    return line + "\r\n";
}

void TsvFormat::appendRow(QByteArray &out, const ResultRow &row) const
{
    appendField(out, row.file, encoding_);
    appendField(out, row.page, encoding_);
    appendField(out, row.text, encoding_);
    out += "\r\n";
}

QByteArray jsonString(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    // This walks UTF-8 bytes, not characters. The bytes of a multi-byte sequence are all 0x80 or
    // more, so they pass through unchanged.
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

void JsonFormat::appendRow(QByteArray &out, const ResultRow &row) const
{
    out += "{\"file\":";
    out += jsonString(row.file);
    out += ",\"page\":";
    out += jsonString(row.page);
    out += ",\"text\":";
    out += jsonString(row.text);
    out += "}\n";
}

std::unique_ptr<RowFormat> makeFormat(const Options &options)
{
    // Any format other than Json gets TSV, with the chosen encoding.
    if (options.format == Format::Json)
        return std::make_unique<JsonFormat>();
    return std::make_unique<TsvFormat>(options.encoding);
}

}  // namespace velmora::cli
