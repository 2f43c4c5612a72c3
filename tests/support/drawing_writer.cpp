/*
 * Generates drawing files for tests: .vsdx packages as ZIP archives of XML parts, and
 * single-document .vdx XML in a chosen encoding. shapesXml and rowsXml render a DrawingSpec's
 * masters, pages and shapes for both formats, differing only in how rows are written. vsdxParts
 * turns the spec into named parts with their relationship files, and writeZip lays out any list of
 * parts with an optional prefix, data descriptors, zip64 records, or overridden CRC and size.
 * deflateRepeated and repeatedPart build a part whose large uncompressed content is never held in
 * memory.
 */
#include "drawing_writer.h"

#include "common/windows1252.h"

#include <QFile>

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace velmora::testing {
namespace {

const QString visioNamespace = QStringLiteral("http://schemas.microsoft.com/office/visio/2012/main");
const QString relNamespace = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString packageRelNamespace = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString visioRelPrefix = QStringLiteral("http://schemas.microsoft.com/visio/2010/relationships/");
const QString xmlDeclaration = QStringLiteral("<?xml version='1.0' encoding='utf-8' ?>\n");

// Little-endian: the low byte comes first, and only the low 16 bits of value are kept.
void put16(QByteArray &out, std::uint32_t value)
{
    out += char(value & 0xff);
    out += char((value >> 8) & 0xff);
}

void put32(QByteArray &out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Raw deflate with no zlib header, as ZIP entries store it. deflateBound sizes the output buffer,
// so a single Z_FINISH call must end the stream; any other status throws.
QByteArray deflateRaw(const QByteArray &content)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out(qsizetype(deflateBound(&stream, uLong(content.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.constData()));
    stream.avail_in = uInt(content.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    // Keeps only the bytes deflate produced.
    out.truncate(qsizetype(stream.total_out));
    return out;
}

// Text in the encoding named as an XML declaration names it (see writeVdx).
QByteArray encodeAs(const QString &text, const QString &encoding, bool byteOrderMark)
{
    // Encoding names match in any case. Plain utf-16 is written little-endian, and the mark, when
    // asked for, comes first in the chosen byte order.
    const QString name = encoding.toLower();
    if (name == u"utf-16" || name == u"utf-16le" || name == u"utf-16be") {
        const bool little = name != u"utf-16be";
        QByteArray bytes;
        const auto put = [&](char16_t unit) {
            bytes += char(little ? unit & 0xff : unit >> 8);
            bytes += char(little ? unit >> 8 : unit & 0xff);
        };
        if (byteOrderMark)
            put(0xfeff);
        for (const QChar c : text)
            put(c.unicode());
        return bytes;
    }
    // All these 8-bit names go through the windows-1252 table, so in any of them a character the
    // table has no code for becomes '?'.
    if (name == u"windows-1252" || name == u"cp1252" || name == u"iso-8859-1" || name == u"latin1"
        || name == u"us-ascii") {
        QByteArray bytes;
        for (const QChar c : text)
            bytes += char(common::windows1252Code(c.unicode()).value_or(static_cast<unsigned char>('?')));
        return bytes;
    }
    // Any other name falls back to UTF-8, with the three-byte UTF-8 mark when asked for, whatever
    // the declaration says.
    return (byteOrderMark ? QByteArray("\xef\xbb\xbf") : QByteArray()) + text.toUtf8();
}

// An empty value leaves the attribute out entirely; attribute("NameU", "A&B") gives "
// NameU='A&amp;B'".
QString attribute(const char *name, const QString &value)
{
    return value.isEmpty() ? QString() : QStringLiteral(" %1='%2'").arg(QLatin1StringView(name), escapeXml(value));
}

// Cells as Visio writes them: values with many digits that differ from
// shape to shape, some with formulas, and a geometry section.
QString cells(int count, int shapeNumber)
{
    // The names repeat every 18 cells when count is larger than 18.
    static const char *const names[] = {"PinX", "PinY", "Width", "Height", "LocPinX", "LocPinY", "Angle",
                                        "FlipX", "FlipY", "ResizeMode", "LineWeight", "LineColor", "FillForegnd",
                                        "TxtPinX", "TxtPinY", "TxtWidth", "TxtHeight", "TxtLocPinX"};
    QString xml;
    // The multiplier's argument depends on both shape and index, so values differ between shapes:
    // shape 1 uses 38 for cell 0 and 49 for cell 1. Each value is printed with 15 significant
    // digits.
    const auto value = [&](int i) { return QString::number(0.0393700787401575 * (shapeNumber * 37 + i * 11 + 1), 'g', 15); };
    for (int i = 0; i < count; ++i) {
        xml += QStringLiteral("<Cell N='%1' V='%2'").arg(QLatin1StringView(names[i % 18]), value(i));
        // Cells 0, 3, 6 and so on carry a formula.
        xml += i % 3 == 0 ? QStringLiteral(" F='Width*0.5'/>") : QStringLiteral("/>");
    }
    // The geometry reuses value(1) to value(3) and is skipped when count is zero.
    if (count > 0)
        xml += QStringLiteral("<Section N='Geometry' IX='0'><Row T='MoveTo' IX='1'><Cell N='X' V='0'/><Cell N='Y' "
                              "V='%1'/></Row><Row T='LineTo' IX='2'><Cell N='X' V='%2'/><Cell N='Y' V='0'/></Row>"
                              "<Row T='LineTo' IX='3'><Cell N='X' V='%3'/><Cell N='Y' V='%1'/></Row></Section>")
                   .arg(value(1), value(2), value(3));
    return xml;
}

// Writes one Field row per spec, numbered from 0, and nothing at all when there are none.
QString fieldSection(const std::vector<FieldCellSpec> &fields)
{
    if (fields.empty())
        return {};
    QString xml = QStringLiteral("<Section N='Field'>");
    for (std::size_t i = 0; i < fields.size(); ++i)
        xml += QStringLiteral("<Row IX='%1'><Cell N='Value' V='%2' U='%3'/><Cell N='Format' V='%4'/></Row>")
                   .arg(QString::number(i), escapeXml(fields[i].value), escapeXml(fields[i].unit),
                        escapeXml(fields[i].format));
    return xml + QStringLiteral("</Section>");
}

// How a document stores a shape's rows: a package in sections of rows of
// cells, an XML drawing in one element per row with one child per cell.
enum class RowStyle { Package, Document };

QString rowsXml(const std::vector<RowSpec> &rows, const char *section, const char *element, RowStyle style,
                const QString &trueText)
{
    if (rows.empty())
        return {};
    // Package rows sit inside one Section named by the section argument; document rows stand bare
    // in the shape.
    QString xml = style == RowStyle::Package ? QStringLiteral("<Section N='%1'>").arg(QLatin1StringView(section)) : QString();
    int index = 1;
    for (const RowSpec &row : rows) {
        const QString del = row.deleted ? attribute("Del", trueText) : QString();
        // Optional cells in a fixed order, each written only when set.
        const std::pair<const char *, const std::optional<QString> &> rowCells[] = {
            {"Label", row.label}, {"Format", row.format}, {"Type", row.type}, {"Invisible", row.invisible},
            {"Description", row.description}, {"Address", row.address}, {"SubAddress", row.subAddress}};
        if (style == RowStyle::Package) {
            xml += QStringLiteral("<Row") + attribute("N", row.name) + del + u'>';
            // Value comes first, with its unit and formula as attributes when these are non-empty.
            if (row.value)
                xml += QStringLiteral("<Cell N='Value' V='%1'").arg(escapeXml(*row.value)) + attribute("U", row.unit)
                       + attribute("F", row.valueFormula) + QStringLiteral("/>");
            for (const auto &[name, cell] : rowCells) {
                if (cell)
                    xml += QStringLiteral("<Cell N='%1' V='%2'/>").arg(QLatin1StringView(name), escapeXml(*cell));
            }
            xml += QStringLiteral("</Row>");
        } else {
            // Document rows get an ID counting from 1 within this call, so each section of each
            // shape restarts at 1.
            xml += QStringLiteral("<%1 ID='%2'").arg(QLatin1StringView(element)).arg(index++)
                   + attribute("NameU", row.name) + del + u'>';
            if (row.value)
                xml += QStringLiteral("<Value") + attribute("Unit", row.unit) + attribute("F", row.valueFormula) + u'>' + escapeXml(*row.value)
                       + QStringLiteral("</Value>");
            for (const auto &[name, cell] : rowCells) {
                if (cell)
                    xml += QStringLiteral("<%1>%2</%1>").arg(QLatin1StringView(name), escapeXml(*cell));
            }
            xml += QStringLiteral("</%1>").arg(QLatin1StringView(element));
        }
    }
    return style == RowStyle::Package ? xml + QStringLiteral("</Section>") : xml;
}

// <Shape> elements of a list, the same in a page, a master and a .vdx but
// for their rows.
QString shapesXml(const std::vector<ShapeSpec> &shapes, const DrawingSpec &drawing, int &nextId,
                  RowStyle style = RowStyle::Package)
{
    if (shapes.empty())
        return {};
    QString xml = QStringLiteral("<Shapes>");
    for (const ShapeSpec &shape : shapes) {
        // A shape without an ID gets the next number, and nextId advances only in that case.
        const QString id = shape.id.isEmpty() ? QString::number(nextId++) : shape.id;
        // Having any members makes the shape a group.
        xml += QStringLiteral("<Shape ID='%1' Type='%2'").arg(id, shape.members.empty() ? u"Shape" : u"Group")
               + attribute("Master", shape.master) + attribute("MasterShape", shape.masterShape)
               + attribute("NameU", shape.nameU) + attribute("Name", shape.name)
               + (shape.deleted ? attribute("Del", drawing.trueText) : QString()) + u'>';
        // The cells are seeded with nextId after any increment above, which makes their values
        // differ from shape to shape.
        xml += cells(drawing.cellsPerShape, nextId);
        xml += fieldSection(shape.fields);
        xml += rowsXml(shape.data, "Property", "Prop", style, drawing.trueText)
               + rowsXml(shape.user, "User", "User", style, drawing.trueText)
               + rowsXml(shape.links, "Hyperlink", "Hyperlink", style, drawing.trueText);
        if (shape.textXml)
            xml += QStringLiteral("<Text>") + *shape.textXml + QStringLiteral("</Text>");
        // Members are nested inside the group and share nextId, so generated IDs are unique within
        // a page or master. A group of two members, none with IDs, gets 1, and its members get 2
        // and 3.
        xml += shapesXml(shape.members, drawing, nextId, style);
        xml += QStringLiteral("</Shape>");
    }
    return xml + QStringLiteral("</Shapes>");
}

// IDs run rId1, rId2 and so on in the order given. Callers rely on this to pair the i-th master or
// page with rId i + 1.
QString relationshipsXml(const std::vector<std::pair<QString, QString>> &typeAndTarget)
{
    QString xml = xmlDeclaration + QStringLiteral("<Relationships xmlns='%1'>").arg(packageRelNamespace);
    int id = 1;
    for (const auto &[type, target] : typeAndTarget)
        xml += QStringLiteral("<Relationship Id='rId%1' Type='%2' Target='%3'/>").arg(id++).arg(type, target);
    return xml + QStringLiteral("</Relationships>");
}

// Page IDs are the zero-based index, and Background uses the drawing's chosen true text.
QString pageAttributes(const PageSpec &page, int index, const QString &trueText)
{
    return QStringLiteral(" ID='%1'").arg(index) + attribute("NameU", page.nameU) + attribute("Name", page.name)
           + (page.background ? attribute("Background", trueText) : QString());
}

}  // namespace

// A text property: the given value with unit STR and type 0.
RowSpec RowSpec::text(const QString &name, const QString &value)
{
    RowSpec row;
    row.name = name;
    row.value = value;
    row.unit = QStringLiteral("STR");
    row.type = QStringLiteral("0");
    return row;
}

// Only the link cells are set; absent arguments leave their cells out.
RowSpec RowSpec::link(const QString &name, std::optional<QString> description, std::optional<QString> address,
                      std::optional<QString> subAddress)
{
    RowSpec row;
    row.name = name;
    row.description = std::move(description);
    row.address = std::move(address);
    row.subAddress = std::move(subAddress);
    return row;
}

ShapeSpec ShapeSpec::withText(const QString &text)
{
    // The escaped text follows a character-run marker at index 0 and ends in a newline.
    return withTextXml(QStringLiteral("<cp IX='0'/>") + escapeXml(text) + u'\n');
}

ShapeSpec ShapeSpec::withTextXml(const QString &xml)
{
    ShapeSpec shape;
    shape.textXml = xml;
    return shape;
}

ShapeSpec ShapeSpec::instanceOf(const QString &master, const QString &masterShape)
{
    ShapeSpec shape;
    shape.master = master;
    shape.masterShape = masterShape;
    return shape;
}

ShapeSpec ShapeSpec::group(std::vector<ShapeSpec> members, std::optional<QString> text)
{
    // The group's own text is optional, and its members follow it in the output.
    ShapeSpec shape = text ? withText(*text) : ShapeSpec();
    shape.members = std::move(members);
    return shape;
}

// Escapes both quote kinds, so the result fits in attributes with either quote as well as in
// element text.
QString escapeXml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// A one-page package, with the page named Page-1, holding a single text shape.
QByteArray vsdxWithText(const QString &text)
{
    PageSpec page;
    page.name = QStringLiteral("Page-1");
    page.shapes.push_back(ShapeSpec::withText(text));
    DrawingSpec spec;
    spec.pages.push_back(page);
    return writeVsdx(spec);
}

// Every tenth shape (s = 9, 19, 29 and so on) is an instance of master 1, 2, 1 in turn. The rest
// carry text with an ampersand and a non-ASCII letter, so both escaping and UTF-8 come into play.
DrawingSpec largeDrawing(int pages, int shapesPerPage)
{
    DrawingSpec drawing;
    drawing.cellsPerShape = 18;
    drawing.masters = {{QStringLiteral("1"), QStringLiteral("Process"), {ShapeSpec::withText(QStringLiteral("Process step"))}},
                       {QStringLiteral("2"), QStringLiteral("Decision"), {ShapeSpec::withText(QStringLiteral("Decision?"))}}};
    for (int p = 0; p < pages; ++p) {
        PageSpec page;
        page.name = page.nameU = QStringLiteral("Page-%1").arg(p + 1);
        for (int s = 0; s < shapesPerPage; ++s) {
            if (s % 10 == 9)
                page.shapes.push_back(ShapeSpec::instanceOf(QString::number(1 + s / 10 % 2)));
            else
                page.shapes.push_back(
                    ShapeSpec::withText(QStringLiteral("Shape %1 on page %2: valve, pump & Straße").arg(s).arg(p)));
        }
        drawing.pages.push_back(std::move(page));
    }
    return drawing;
}

// Compresses prefix, count copies of unit, and suffix as one raw deflate stream. It feeds about 1
// MiB at a time, so the uncompressed content is never built whole. The returned CRC and size are
// those of the uncompressed content.
DeflatedStream deflateRepeated(const QByteArray &prefix, const QByteArray &unit, std::uint64_t count,
                               const QByteArray &suffix)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    DeflatedStream result;
    result.crc = std::uint32_t(crc32(0, nullptr, 0));
    // Units per chunk is 2^20 divided by the unit size, at least one; a 100-byte unit gives 10485.
    // An empty unit counts as one byte here.
    const std::uint64_t unitsPerChunk = std::max<std::uint64_t>(1, (1 << 20) / std::max<qsizetype>(1, unit.size()));
    const QByteArray chunk = unit.repeated(qsizetype(unitsPerChunk));
    char buffer[1 << 16];
    // Each call updates CRC and size before compressing, so these cover exactly what was fed.
    const auto feed = [&](const QByteArray &bytes, bool last) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        result.crc = std::uint32_t(crc32(result.crc, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
        result.size += std::uint64_t(bytes.size());
        // Repeats until deflate leaves room in the buffer and has taken all input, so no output is
        // left behind.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            result.data.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0 || stream.avail_in > 0);
    };
    feed(prefix, false);
    for (std::uint64_t left = count; left > 0;) {
        const std::uint64_t now = std::min(left, unitsPerChunk);
        // Full chunks reuse the prebuilt one; only the final partial chunk is built anew.
        feed(now == unitsPerChunk ? chunk : unit.repeated(qsizetype(now)), false);
        left -= now;
    }
    // The suffix is fed even when empty, because its Z_FINISH is what ends the stream.
    feed(suffix, true);
    deflateEnd(&stream);
    return result;
}

// The content stays empty, so writeZip uses the stored deflated bytes and the recorded CRC and
// size instead of values computed from content.
ZipPart repeatedPart(const QString &name, const DeflatedStream &stream)
{
    ZipPart part;
    part.name = name;
    part.recordedCrc = stream.crc;
    part.recordedSize = stream.size;
    part.deflatedData = stream.data;
    return part;
}

QByteArray writeZip(const std::vector<ZipPart> &parts, const ZipLayout &layout)
{
    QByteArray out = layout.prefix;
    // With offsetsIgnorePrefix, every recorded offset is counted from the end of the prefix rather
    // than from the file start.
    const std::uint64_t base = layout.offsetsIgnorePrefix ? std::uint64_t(layout.prefix.size()) : 0;
    QByteArray directory;
    const auto put64 = [](QByteArray &to, std::uint64_t v) {
        put32(to, std::uint32_t(v));
        put32(to, std::uint32_t(v >> 32));
    };
    for (const ZipPart &part : parts) {
        const QByteArray name = part.name.toUtf8();
        // Supplied deflated data forces the deflate method, whatever compression says.
        const bool deflated = part.compression == Compression::Deflated || part.deflatedData;
        const QByteArray data = part.deflatedData ? *part.deflatedData
                                : deflated        ? deflateRaw(part.content)
                                                  : part.content;
        // CRC and size come from the content unless the part records its own, which lets a test
        // store mismatching values.
        const std::uint32_t crc = part.recordedCrc.value_or(
            std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(part.content.constData()), uInt(part.content.size()))));
        const std::uint64_t size = part.recordedSize.value_or(std::uint64_t(part.content.size()));
        const std::uint64_t offset = std::uint64_t(out.size()) - base;
        // Writes a local header when central is false, and the matching central directory header
        // otherwise.
        const auto header = [&](QByteArray &to, bool central) {
            // A local header whose sizes follow the data leaves them out.
            const bool deferred = !central && layout.dataDescriptors;
            QByteArray extra;
            // The zip64 extra holds the uncompressed size, then the compressed size, plus the
            // local header offset in the central header: 16 or 24 bytes of data.
            if (layout.zip64 && !deferred) {
                put16(extra, 0x0001);
                put16(extra, central ? 24 : 16);
                put64(extra, size);
                put64(extra, std::uint64_t(data.size()));
                if (central)
                    put64(extra, offset);
            }
            // Size fields are zero in a deferred header, all ones under zip64 so readers take the
            // extra field, and clamped to 32 bits otherwise.
            const auto field32 = [&](std::uint64_t v) {
                return deferred ? 0u : layout.zip64 ? 0xffffffffu : std::uint32_t(std::min<std::uint64_t>(v, 0xffffffffu));
            };
            put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(to, layout.zip64 ? 45 : 20);  // made by
            put16(to, layout.zip64 ? 45 : 20);      // needed to extract
            put16(to, layout.dataDescriptors ? 0x0808 : 0x0800);  // UTF-8 names, sizes after the data
            put16(to, deflated ? 8 : 0);
            put16(to, 0);       // time
            put16(to, 0x21);    // date
            put32(to, deferred ? 0 : crc);
            put32(to, field32(std::uint64_t(data.size())));
            put32(to, field32(size));
            put16(to, std::uint32_t(name.size()));
            put16(to, std::uint32_t(extra.size()));
            if (central) {
                put16(to, 0);   // comment
                put16(to, 0);   // disk
                put16(to, 0);   // internal attributes
                put32(to, 0);   // external attributes
                // The local header's offset, or all ones under zip64.
                put32(to, layout.zip64 ? 0xffffffffu : std::uint32_t(offset));
            }
            to += name;
            to += extra;
        };
        header(out, false);
        out += data;
        // The descriptor repeats the CRC and the compressed then uncompressed size, with 64-bit
        // sizes under zip64.
        if (layout.dataDescriptors) {
            put32(out, 0x08074b50);
            put32(out, crc);
            if (layout.zip64) {
                put64(out, std::uint64_t(data.size()));
                put64(out, size);
            } else {
                put32(out, std::uint32_t(data.size()));
                put32(out, std::uint32_t(size));
            }
        }
        header(directory, true);
    }
    // The central directory follows all local entries, and its offset is measured the same way as
    // the entries' offsets.
    const std::uint64_t directoryOffset = std::uint64_t(out.size()) - base;
    out += directory;
    // Under zip64, the 64-bit end record comes first, then its locator pointing back at that
    // record, and then the classic end record.
    if (layout.zip64) {
        const std::uint64_t record = std::uint64_t(out.size()) - base;
        put32(out, 0x06064b50);
        put64(out, 44);  // the record's size after this field
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        // Entry counts for this disk and in total, then the directory's size and offset.
        put64(out, parts.size());
        put64(out, parts.size());
        put64(out, std::uint64_t(directory.size()));
        put64(out, directoryOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, record);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Under zip64, the classic end record's counts, size and offset are all ones, sending readers
    // to the 64-bit record.
    put16(out, layout.zip64 ? 0xffff : std::uint32_t(parts.size()));
    put16(out, layout.zip64 ? 0xffff : std::uint32_t(parts.size()));
    put32(out, layout.zip64 ? 0xffffffffu : std::uint32_t(directory.size()));
    put32(out, layout.zip64 ? 0xffffffffu : std::uint32_t(directoryOffset));
    put16(out, 0);
    return out;
}

// Parts are produced in a fixed order: content types, package relationships, the document and its
// relationships, then masters when there are any, then pages. The document relationships name the
// masters list only when masters exist.
std::vector<ZipPart> vsdxParts(const DrawingSpec &drawing, Compression compression)
{
    std::vector<ZipPart> parts;
    const auto add = [&](const QString &name, const QString &xml) {
        parts.push_back({name, xml.toUtf8(), compression, {}, {}, {}});
    };
    add(QStringLiteral("[Content_Types].xml"),
        xmlDeclaration
            + QStringLiteral("<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
                             "<Default Extension='rels' ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
                             "<Default Extension='xml' ContentType='application/xml'/></Types>"));
    add(QStringLiteral("_rels/.rels"), relationshipsXml({{visioRelPrefix + QStringLiteral("document"), QStringLiteral("visio/document.xml")}}));
    add(QStringLiteral("visio/document.xml"), xmlDeclaration + QStringLiteral("<VisioDocument xmlns='%1'/>").arg(visioNamespace));
    std::vector<std::pair<QString, QString>> documentRels{{visioRelPrefix + QStringLiteral("pages"), QStringLiteral("pages/pages.xml")}};
    if (!drawing.masters.empty())
        documentRels.push_back({visioRelPrefix + QStringLiteral("masters"), QStringLiteral("masters/masters.xml")});
    add(QStringLiteral("visio/_rels/document.xml.rels"), relationshipsXml(documentRels));

    if (!drawing.masters.empty()) {
        QString list = xmlDeclaration + QStringLiteral("<Masters xmlns='%1' xmlns:r='%2'>").arg(visioNamespace, relNamespace);
        std::vector<std::pair<QString, QString>> rels;
        for (std::size_t i = 0; i < drawing.masters.size(); ++i) {
            const MasterSpec &master = drawing.masters[i];
            // The Rel id rId i + 1 matches the i-th entry pushed to rels, since relationshipsXml
            // numbers from 1.
            list += QStringLiteral("<Master ID='%1'").arg(escapeXml(master.id)) + attribute("NameU", master.nameU)
                    + QStringLiteral("><PageSheet/><Rel r:id='rId%1'/></Master>").arg(i + 1);
            rels.push_back({visioRelPrefix + QStringLiteral("master"), QStringLiteral("master%1.xml").arg(i + 1)});
            // Shape IDs restart at 1 for each master.
            int nextId = 1;
            add(QStringLiteral("visio/masters/master%1.xml").arg(i + 1),
                xmlDeclaration + QStringLiteral("<MasterContents xmlns='%1' xml:space='preserve'>").arg(visioNamespace)
                    + shapesXml(master.shapes, drawing, nextId) + QStringLiteral("</MasterContents>"));
        }
        add(QStringLiteral("visio/masters/masters.xml"), list + QStringLiteral("</Masters>"));
        add(QStringLiteral("visio/masters/_rels/masters.xml.rels"), relationshipsXml(rels));
    }

    QString list = xmlDeclaration + QStringLiteral("<Pages xmlns='%1' xmlns:r='%2' xml:space='preserve'>").arg(visioNamespace, relNamespace);
    std::vector<std::pair<QString, QString>> rels;
    for (std::size_t i = 0; i < drawing.pages.size(); ++i) {
        const PageSpec &page = drawing.pages[i];
        // Pages use the same pairing: the i-th page's Rel is rId i + 1 in pages.xml.rels.
        list += QStringLiteral("<Page") + pageAttributes(page, int(i), drawing.trueText)
                + QStringLiteral("><PageSheet><Cell N='PageWidth' V='8.5'/></PageSheet><Rel r:id='rId%1'/></Page>").arg(i + 1);
        rels.push_back({visioRelPrefix + QStringLiteral("page"), QStringLiteral("page%1.xml").arg(i + 1)});
        // Shape IDs restart at 1 on each page.
        int nextId = 1;
        add(QStringLiteral("visio/pages/page%1.xml").arg(i + 1),
            xmlDeclaration + QStringLiteral("<PageContents xmlns='%1' xmlns:r='%2' xml:space='preserve'>").arg(visioNamespace, relNamespace)
                + shapesXml(page.shapes, drawing, nextId) + QStringLiteral("</PageContents>"));
    }
    add(QStringLiteral("visio/pages/pages.xml"), list + QStringLiteral("</Pages>"));
    add(QStringLiteral("visio/pages/_rels/pages.xml.rels"), relationshipsXml(rels));
    return parts;
}

QByteArray writeVsdx(const DrawingSpec &drawing, Compression compression)
{
    // Packs the parts from vsdxParts with the default ZipLayout.
    return writeZip(vsdxParts(drawing, compression));
}

QByteArray writeVdx(const DrawingSpec &drawing, const QString &encoding, bool byteOrderMark)
{
    // The declaration names encoding exactly as given, while encodeAs below picks the bytes. A
    // name encodeAs does not know still appears here, but the bytes are UTF-8.
    QString xml = QStringLiteral("<?xml version='1.0' encoding='%1' ?>\n").arg(encoding)
                  + QStringLiteral("<VisioDocument xmlns='http://schemas.microsoft.com/visio/2003/core' "
                                   "xmlns:vx='http://schemas.microsoft.com/visio/2006/extension' xml:space='preserve'>"
                                   "<DocumentProperties><Creator>Velmora tests</Creator></DocumentProperties>");
    // Uses the same shape XML as the package, but with rows as elements (RowStyle::Document) and
    // everything in one document.
    if (!drawing.masters.empty()) {
        xml += QStringLiteral("<Masters>");
        for (const MasterSpec &master : drawing.masters) {
            int nextId = 1;
            xml += QStringLiteral("<Master ID='%1'").arg(escapeXml(master.id)) + attribute("NameU", master.nameU)
                   + QStringLiteral("><PageSheet/>")
                   + shapesXml(master.shapes, drawing, nextId, RowStyle::Document)
                   + QStringLiteral("</Master>");
        }
        xml += QStringLiteral("</Masters>");
    }
    xml += QStringLiteral("<Pages>");
    for (std::size_t i = 0; i < drawing.pages.size(); ++i) {
        // IDs restart at 1 on each page, as in the package.
        int nextId = 1;
        xml += QStringLiteral("<Page") + pageAttributes(drawing.pages[i], int(i), drawing.trueText) + QStringLiteral("><PageSheet/>")
               + shapesXml(drawing.pages[i].shapes, drawing, nextId, RowStyle::Document)
               + QStringLiteral("</Page>");
    }
    return encodeAs(xml + QStringLiteral("</Pages></VisioDocument>"), encoding, byteOrderMark);
}

// Reports to stderr and returns false when the file cannot be opened or is written short.
bool saveFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace velmora::testing
