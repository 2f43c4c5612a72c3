#include "textsink.h"

#include "codepage.h"

namespace velmora::cli {
namespace {

void appendField(QByteArray &line, const QString &field, Encoding encoding)
{
    if (field.isEmpty())
        return;
    line += encoding == Encoding::Utf8 ? field.toUtf8() : codepage::encodeWindows1252(field);
    line += '\t';
}

}  // namespace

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
    if (options.format == Format::Json)
        return std::make_unique<JsonFormat>();
    return std::make_unique<TsvFormat>(options.encoding);
}

}  // namespace velmora::cli
