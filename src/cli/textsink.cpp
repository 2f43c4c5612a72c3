#include "cli/textsink.h"

#include "cli/terminaltext.h"
#include "shell/codepage.h"

namespace velmora::cli {
namespace {

// Characters per slice of a long field: small enough that its bytes stay a
// fraction of a piece, large enough that ordinary fields are one slice.
constexpr qsizetype kSlice = 8 * 1024;

void appendWindows1252(QByteArray &out, QStringView text)
{
    codepage::appendWindows1252(out, text);
}

void appendWindows1252Escaped(QByteArray &out, QStringView text)
{
    codepage::appendWindows1252(out, escapeControls(text));
}

}  // namespace

void appendUtf8Escaped(QByteArray &out, QStringView text)
{
    appendUtf8(out, escapeControls(text));
}

// The inside of a JSON string literal: '"', '\' and every control character
// escaped.
void appendJsonEscaped(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    appendUtf8(out, text);
    // Most text needs no escape at all: look before copying.
    qsizetype first = start;
    while (first < out.size()) {
        const auto u = static_cast<unsigned char>(out[first]);
        if (u < 0x20 || u == 0x7f || u == '"' || u == '\\')
            break;
        ++first;
    }
    if (first == out.size())
        return;
    const QByteArray tail = out.mid(first);
    out.truncate(first);
    for (const char c : tail) {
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
}

// A file name in a JSON string: a byte that is no valid UTF-8 as the lone
// surrogate it is held as ("\udcff"), which readers that decode names with
// surrogate escapes (Python's os.fsencode) turn back into that byte.
void appendJsonPath(RowBytes &out, QStringView path)
{
    static const char hex[] = "0123456789abcdef";
    while (!path.isEmpty()) {
        qsizetype plain = 0;
        while (plain < path.size() && !common::isEscapedByteAt(path, plain))
            ++plain;
        out.appendText(path.first(plain), appendJsonEscaped);
        path = path.sliced(plain);
        if (!path.isEmpty()) {
            const unsigned byte = path[0].unicode() - 0xdc00;
            const char escape[] = {'\\', 'u', 'd', 'c', hex[byte >> 4], hex[byte & 15]};
            out.append(QByteArrayView(escape, sizeof escape));
            path = path.sliced(1);
        }
    }
}

// Appends text as UTF-8 straight into out, without a buffer of its own: rows
// are many and short, and most of a row is the path, the same for all of a
// drawing.
void appendUtf8(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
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
            const char32_t u = QChar::surrogateToUcs4(c, *from++);
            *to++ = static_cast<unsigned char>(0xf0 | (u >> 18));
            *to++ = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3f));
            *to++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3f));
            *to++ = static_cast<unsigned char>(0x80 | (u & 0x3f));
        } else {
            *to++ = '?';
        }
    }
    out.truncate(reinterpret_cast<char *>(to) - out.constData());
}

void RowBytes::appendText(QStringView text, void (*encode)(QByteArray &, QStringView))
{
    while (ok_ && !text.isEmpty()) {
        qsizetype size = std::min(text.size(), kSlice);
        if (size < text.size() && QChar::isHighSurrogate(text[size - 1].unicode()))
            --size;
        encode(bytes_, text.first(size));
        text = text.sliced(size);
        spill();
    }
}

bool RowBytes::flush()
{
    if (ok_ && !bytes_.isEmpty()) {
        ok_ = handOn_(bytes_);
        bytes_.clear();
    }
    return ok_;
}

// Where a row was found goes in a column after the results file's own.
struct TsvFormat::Line {
    const TsvFormat &format;
    RowBytes &out;
    const QString &where;
    void field(const QString &field) { format.appendField(out, field); }
    void mark(QLatin1StringView mark)
    {
        if (mark == results::kLineEnd && !where.isEmpty()) {
            field(where);
            out.append(QByteArrayView(results::kFieldEnd.data(), results::kFieldEnd.size()));
        }
        out.append(QByteArrayView(mark.data(), mark.size()));
    }
};

QByteArray TsvFormat::header(const FoundRow &firstRow) const
{
    // The titles are ASCII: the same bytes in every encoding.
    QByteArray line;
    struct {
        QByteArray &line;
        void field(const QString &title) { line += title.toLatin1(); }
        bool where;
        void mark(QLatin1StringView mark)
        {
            if (mark == results::kLineEnd && where)
                line += QByteArrayView("Where\t");
            line += QByteArrayView(mark.data(), mark.size());
        }
    } header{line, !firstRow.where.isEmpty()};
    results::writeHeaderLine(firstRow, header);
    return line;
}

void TsvFormat::appendField(RowBytes &out, const QString &field) const
{
    if (encoding_ == Encoding::Utf8)
        out.appendText(field, terminal_ ? appendUtf8Escaped : appendUtf8);
    else
        out.appendText(field, terminal_ ? appendWindows1252Escaped : appendWindows1252);
}

void TsvFormat::appendRow(RowBytes &out, const FoundRow &row) const
{
    Line line{*this, out, row.where};
    // A file name that is no valid UTF-8 shows its odd bytes as \ooo.
    if (common::hasEscapedBytes(row.file))
        results::writeRowLine(ResultRow{common::escapeBytes(row.file), row.page, row.text}, line);
    else
        results::writeRowLine(row, line);
    out.spill();
}

void JsonFormat::appendRow(RowBytes &out, const FoundRow &row) const
{
    out.append("{\"file\":\"");
    appendJsonPath(out, row.file);
    out.append("\",\"page\":\"");
    out.appendText(row.page, appendJsonEscaped);
    out.append("\",\"text\":\"");
    out.appendText(row.text, appendJsonEscaped);
    if (!row.where.isEmpty()) {
        out.append("\",\"where\":\"");
        out.appendText(row.where, appendJsonEscaped);
    }
    out.append("\"}\n");
    out.spill();
}

std::unique_ptr<RowFormat> makeFormat(const Options &options, bool forTerminal)
{
    if (options.format == Format::Json)
        return std::make_unique<JsonFormat>();
    return std::make_unique<TsvFormat>(options.encoding, forTerminal);
}

}  // namespace velmora::cli
