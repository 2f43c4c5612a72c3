// The project's own small drawing writer: builds Visio ZIP packages (.vsdx)
// and XML drawings (.vdx) from a short description, so tests and benchmarks
// make their fixtures instead of shipping files. It also writes raw ZIP
// archives whose headers can be made to lie, for the damaged-input tests.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::testing {

// One row of a shape's Field section: the field's value as stored (in
// internal units), the unit it is shown in and its format picture.
struct FieldCellSpec {
    QString value;
    QString unit;
    QString format;
};

// A shape data row or a user-defined cell: a package writes it as a <Row> of
// <Section N='Property'> or <Section N='User'> with <Cell> elements, an XML
// drawing as a <Prop> or <User> element with one child per cell. A cell
// left nullopt is not written (an instance then inherits its master's).
struct RowSpec {
    QString name;                    // N, or NameU in an XML drawing
    std::optional<QString> value;    // the Value cell as stored
    QString unit;                    // the value's U (Unit) attribute; left out when empty
    std::optional<QString> label;
    std::optional<QString> format;
    std::optional<QString> type;     // 0 string, 1 fixed list, 2 number, 3 boolean, 4 variable list, 5 date, ...
    std::optional<QString> invisible;
    std::optional<QString> description, address, subAddress;  // a hyperlink's cells
    bool deleted = false;            // Del: removes the master's row of this name
    QString valueFormula;            // the value's F attribute; left out when empty

    // A row of type string holding `value`, as Visio writes a text row.
    static RowSpec text(const QString &name, const QString &value);
    // A hyperlink row; a cell left nullopt is not written.
    static RowSpec link(const QString &name, std::optional<QString> description, std::optional<QString> address,
                        std::optional<QString> subAddress = std::nullopt);
};

struct ShapeSpec {
    // The inner XML of the shape's <Text> element as stored; nullopt writes
    // no <Text> element at all (the shape then shows its master's text).
    std::optional<QString> textXml;
    QString master;       // Master attribute (an instance of that master)
    QString masterShape;  // MasterShape attribute (the master's sub-shape)
    QString id;           // ID attribute; numbered automatically when empty
    bool deleted = false; // Del: a master's sub-shape removed from this instance
    std::vector<ShapeSpec> members;  // a group's own shapes
    std::vector<FieldCellSpec> fields;  // the Field section's rows, for <fld IX='n'>
    QString name;                 // Name attribute; left out when empty
    QString nameU;                // NameU attribute; left out when empty
    std::vector<RowSpec> data;    // shape data rows
    std::vector<RowSpec> user;    // user-defined cells
    std::vector<RowSpec> links;   // hyperlinks

    // A shape whose stored text is `text` (escaped) followed by the paragraph
    // mark Visio stores at the end.
    static ShapeSpec withText(const QString &text);
    // A shape whose <Text> holds exactly `xml`.
    static ShapeSpec withTextXml(const QString &xml);
    // A shape with no <Text> element that is an instance of `master`.
    static ShapeSpec instanceOf(const QString &master, const QString &masterShape = QString());
    static ShapeSpec group(std::vector<ShapeSpec> members, std::optional<QString> text = std::nullopt);
};

struct PageSpec {
    QString name;    // Name attribute; left out when empty
    QString nameU;   // NameU attribute; left out when empty
    bool background = false;
    std::vector<ShapeSpec> shapes;
};

struct MasterSpec {
    QString id;
    QString nameU;
    std::vector<ShapeSpec> shapes;
};

struct DrawingSpec {
    std::vector<PageSpec> pages;
    std::vector<MasterSpec> masters;
    // Cells written into every shape, as real drawings carry (geometry,
    // transform); the readers skip them, benchmarks want them.
    int cellsPerShape = 0;
    // What Del (of a shape or a row) and Background (of a page) hold where
    // the description says true; Visio writes 1.
    QString trueText = QStringLiteral("1");
};

// A generated drawing of `pages` pages with `shapesPerPage` shapes each, the
// shapes carrying realistic cells and short texts, every tenth an instance
// of one of two masters.
DrawingSpec largeDrawing(int pages, int shapesPerPage);

// A .vsdx of one page, "Page-1", with one shape whose text is `text`.
QByteArray vsdxWithText(const QString &text);

// XML escaping for text content and attribute values.
QString escapeXml(const QString &text);

enum class Compression { Stored, Deflated };

struct ZipPart {
    QString name;
    QByteArray content;
    Compression compression = Compression::Deflated;
    std::optional<std::uint32_t> recordedCrc;   // written instead of the real CRC-32
    std::optional<std::uint64_t> recordedSize;  // written instead of the real inflated size
    // When set, these bytes are the entry's deflated data as they are (the
    // content is then only used for nothing; give recordedCrc and size).
    std::optional<QByteArray> deflatedData;
};

// How writeZip lays an archive out, beyond the plain form.
struct ZipLayout {
    // ZIP64: every size and offset in a ZIP64 extra field with the 32-bit
    // fields at their maximum, and a ZIP64 end record with its locator.
    bool zip64 = false;
    // Sizes and CRC-32 in a data descriptor after each entry's data, zero in
    // its local header (general purpose flag bit 3), as streaming writers do.
    bool dataDescriptors = false;
    // Bytes before the first local header, as a self-extractor's stub.
    QByteArray prefix;
    // Offsets counted from the first local header rather than from the
    // file's start: a stub put in front without adjusting the archive.
    bool offsetsIgnorePrefix = false;
};

// A ZIP archive of the parts, in order, with local headers and a central
// directory.
QByteArray writeZip(const std::vector<ZipPart> &parts, const ZipLayout &layout = {});

// Raw deflate data for `prefix`, `count` copies of `unit`, then `suffix`,
// made in small steps so a huge inflated size costs little memory to
// produce; with the CRC-32 and size of what it inflates to.
struct DeflatedStream {
    QByteArray data;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};
DeflatedStream deflateRepeated(const QByteArray &prefix, const QByteArray &unit, std::uint64_t count,
                               const QByteArray &suffix);

// A part whose entry holds such a stream, with honest headers unless told.
ZipPart repeatedPart(const QString &name, const DeflatedStream &stream);

// The parts of a .vsdx package for the drawing, in the order written.
std::vector<ZipPart> vsdxParts(const DrawingSpec &drawing, Compression compression = Compression::Deflated);
QByteArray writeVsdx(const DrawingSpec &drawing, Compression compression = Compression::Deflated);

// A .vdx document for the drawing, whose XML declaration names `encoding`
// and whose bytes are in it: UTF-8; UTF-16, UTF-16LE or UTF-16BE (UTF-16 is
// little-endian); Windows-1252 for windows-1252, cp1252, iso-8859-1, latin1
// and us-ascii (characters it cannot hold become '?'). Any other name is
// only declared, with the bytes in UTF-8. `byteOrderMark` starts the bytes
// with the encoding's byte-order mark (UTF-8 and UTF-16 only).
QByteArray writeVdx(const DrawingSpec &drawing, const QString &encoding = QStringLiteral("utf-8"),
                    bool byteOrderMark = false);

// Writes bytes (a drawing made above) to a file for the programs that make
// fixtures on disk; false, with "cannot write PATH" on stderr, when it
// cannot.
bool saveFile(const QString &path, const QByteArray &bytes);

}  // namespace velmora::testing
