/*
 * Builds a binary drawing document from a plan for reader tests. DocumentWriter appends each
 * stream to one byte array after a fixed 0x36-byte header and returns a Pointer (type, format,
 * offset, length), which a parent list then records. Pages become chunk streams of shapes, fields
 * and rows; finish writes the pages, page names, masters, the names those collected, fonts for
 * narrow versions, and a top list whose pointer is patched into the header. packVisioStream can
 * compress each stream, and writeVsdFile wraps the result in a compound file.
 */
#include "vsd_writer.h"

#include "cfb_writer.h"

#include <QHash>
#include <QtEndian>

#include <cstring>

namespace velmora::testing {

namespace {

// Written where a shape has no master, no master shape or no id of its own.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

void add16(QByteArray &b, std::uint16_t v) { char x[2]; qToLittleEndian(v, x); b.append(x, 2); }
void add32(QByteArray &b, std::uint32_t v) { char x[4]; qToLittleEndian(v, x); b.append(x, 4); }
// The double's bits are copied into an integer so they can be written little-endian as 8 bytes.
void addF64(QByteArray &b, double v) { std::uint64_t bits; std::memcpy(&bits, &v, 8); char x[8]; qToLittleEndian(bits, x); b.append(x, 8); }
// Two bytes per UTF-16 code unit, with no terminator; callers append one where it is needed.
void addUtf16(QByteArray &b, const QString &s) { for (QChar c : s) add16(b, c.unicode()); }

// Where a stream sits in the document: the fields that a list entry and the header repeat for each
// child.
struct Pointer {
    std::uint32_t type = 0, format = 0, offset = 0, length = 0;
};

class DocumentWriter {
public:
    // Versions from 11 on write text as UTF-16; older ones write 8-bit text and also a font table.
    explicit DocumentWriter(const VsdDocumentPlan &plan) : plan_(plan), wide_(plan.version >= 11)
    {
        doc_ = QByteArray("Visio (TM) Drawing\r\n");
        // The signature text is padded with zeros to 0x36 bytes, and the version goes at 0x1A;
        // finish later fills the 18 bytes at 0x24, which end exactly at 0x36.
        doc_.resize(0x36, '\0');
        doc_[0x1A] = char(plan.version);
    }

    QByteArray finish();

private:
    // Appends a stream and returns its pointer; `kind` is the high nibble of
    // the format (4 a record, 5 a record with pointers, 0xd chunks).
    Pointer stream(std::uint32_t type, unsigned kind, QByteArray content, unsigned extra = 0)
    {
        Pointer p;
        p.type = type;
        p.format = (kind << 4) | extra;
        if (plan_.compressed) {
            // Inflated, a compressed stream starts with four bytes of its own.
            content.prepend(QByteArray(4, '\0'));
            // The recorded length is that of the packed bytes, and 2 is added to the format to
            // mark the packing.
            content = packVisioStream(content);
            p.format |= 2;
        }
        // Offsets are the array's size before appending, so streams lie in call order and a child
        // must be written before the list that points at it.
        p.offset = std::uint32_t(doc_.size());
        p.length = std::uint32_t(content.size());
        doc_ += content;
        return p;
    }

    Pointer list(std::uint32_t type, const QByteArray &head, const std::vector<Pointer> &children,
                 const std::vector<std::uint32_t> &order = {}, unsigned extra = 0)
    {
        // Layout: a 16-byte head of four 32-bit values, one 18-byte entry per child, the order
        // values, then head; with two children and no order, head starts at byte 52.
        QByteArray b;
        add32(b, 8);  // where the list starts, plus 4
        add32(b, std::uint32_t(order.size()));
        add32(b, std::uint32_t(children.size()));
        add32(b, 0);
        for (const Pointer &c : children) {
            add32(b, c.type);
            add32(b, 0);
            add32(b, c.offset);
            add32(b, c.length);
            add16(b, std::uint16_t(c.format));
        }
        for (std::uint32_t o : order)
            add32(b, o);
        b += head;
        return stream(type, 5, b, extra);
    }

    // The trailing bytes the reader expects after a chunk of this type.
    unsigned trailer(std::uint32_t type) const
    {
        // Trailer sizes differ between wide and narrow versions; any type not listed gets none.
        if (wide_)
            return type == 0x65 || type == 0x66 ? 12 : type == 0x2c ? 8 : type == 0xb4 || type == 0xb6 ? 4 : 0;
        return type == 0x65 || type == 0x66 || type == 0x69 || type == 0x2c || type == 0x6d || type == 0x67
                       || type == 0x73
                   ? 8
                   : 0;
    }

    void chunk(QByteArray &s, std::uint32_t type, std::uint32_t id, unsigned level, const QByteArray &data)
    {
        // A chunk head is 19 bytes: type, id, a zero, data size, a 16-bit level and one fixed
        // byte. The size covers the data only, not the trailer added after it.
        add32(s, type);
        add32(s, id);
        add32(s, 0);
        add32(s, std::uint32_t(data.size()));
        add16(s, std::uint16_t(level));
        s.append(char(0x50));
        s += data;
        s += QByteArray(trailer(type), '\0');
    }

    void orderList(QByteArray &s, std::uint32_t type, unsigned level, std::uint32_t count)
    {
        // The data is a zero, the byte size of the entries, then 0 to count-1, so the order is the
        // order of writing; count 3 gives 0, 12, 0, 1, 2.
        QByteArray d;
        add32(d, 0);
        add32(d, count * 4);
        for (std::uint32_t i = 0; i < count; ++i)
            add32(d, i);
        chunk(s, type, 0, level, d);
    }

    QByteArray shapeHeader(std::uint32_t parent, std::uint32_t masterPage, std::uint32_t masterShape)
    {
        // Ten zero bytes, then parent, a zero, master page, a zero and master shape (30 bytes in
        // all), padded with zeros to 68.
        QByteArray d(10, '\0');
        add32(d, parent);
        add32(d, 0);
        add32(d, masterPage);
        add32(d, 0);
        add32(d, masterShape);
        d.resize(68, '\0');
        return d;
    }

    QByteArray textRecord(const VsdShapePlan &shape)
    {
        // Needs text or text8 to be set, which callers check first. Wide text ends with a newline
        // and no terminator; narrow text uses text8's bytes as they are when given, otherwise text
        // as Latin-1, and ends with a zero byte.
        QByteArray d(8, '\0');
        if (wide_) {
            addUtf16(d, *shape.text + QLatin1Char('\n'));
        } else {
            d += shape.text8 ? *shape.text8 : shape.text->toLatin1();
            d.append('\0');
        }
        return d;
    }

    std::uint32_t fontFor(unsigned charset)
    {
        // Font numbers start at 1, and a charset already seen reuses its number: charsets 0, 238,
        // 0 get 1, 2, 1. finish writes one font per entry.
        for (std::size_t i = 0; i < fonts_.size(); ++i)
            if (fonts_[i] == charset)
                return std::uint32_t(i + 1);
        fonts_.push_back(charset);
        return std::uint32_t(fonts_.size());
    }

    // The id of a name in the document's names (after the pages' names).
    std::uint32_t nameId(const QString &name)
    {
        // Ids continue after the page names, which finish numbers 0 to pages-1; with two pages,
        // the first new name gets 2, and a name asked for again gets the same id. Page names are
        // not in this table, so a shape name equal to a page name gets its own id.
        const auto known = nameIds_.constFind(name);
        if (known != nameIds_.cend())
            return *known;
        extraNames_.push_back(name);
        const auto id = std::uint32_t(plan_.pages.size() + extraNames_.size() - 1);
        nameIds_.insert(name, id);
        return id;
    }

    // A name index: (shown name, universal name, element) for each entry.
    void nameIndex(QByteArray &s, unsigned level, const std::vector<std::pair<QString, QString>> &names,
                   const std::vector<std::uint32_t> &elements)
    {
        // A count, then 13 bytes per entry: two name ids, the element and a zero byte; elements
        // must hold at least as many values as names.
        QByteArray d;
        add32(d, std::uint32_t(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            add32(d, nameId(names[i].first));
            add32(d, nameId(names[i].second));
            add32(d, elements[i]);
            d.append('\0');
        }
        chunk(s, 0xc9, 0, level, d);
    }

    // Names the shapes of a shape list that have names.
    void memberNames(QByteArray &s, unsigned level, const std::vector<VsdShapePlan> &shapes,
                     const std::vector<std::uint32_t> &ids)
    {
        std::vector<std::pair<QString, QString>> names;
        std::vector<std::uint32_t> elements;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const VsdShapePlan &m = shapes[i];
            // A shape with neither name is left out; a shape with only one of the two uses it for
            // both.
            if (m.name.isEmpty() && m.nameU.isEmpty())
                continue;
            names.emplace_back(m.name.isEmpty() ? m.nameU : m.name, m.nameU.isEmpty() ? m.name : m.nameU);
            elements.push_back(ids[i]);
        }
        // No index chunk is written at all when no shape has a name.
        if (!names.empty())
            nameIndex(s, level, names, elements);
    }

    // A formula block of the row cell `index` holding a string literal.
    QByteArray literalBlock(unsigned index, const QString &text) const
    {
        // A 32-bit total length, then kind 2, the cell index, a fixed byte, the text length in one
        // byte, the text with its terminator and a closing 0xfe; "ab" in a narrow version gives 8
        // bytes after a length of 12.
        QByteArray b;
        b.append(char(2));
        b.append(char(index));
        b.append(char(0x60));
        b.append(char(text.size()));
        if (wide_) {
            addUtf16(b, text);
            add16(b, 0);
        } else {
            b += text.toLatin1();
            b.append('\0');
        }
        b.append(char(0xfe));
        QByteArray block;
        add32(block, std::uint32_t(4 + b.size()));
        return block + b;
    }

    // The records of the three sections: list, row.
    enum class Section : std::uint32_t { Data = 0x6db6, User = 0x67b4, Links = 0x73c4 };

    // Texts kept as names are appended to names, which all rows and fields of the shape share, and
    // are referred to by their index there; literal texts go into formula blocks after the fixed
    // part.
    QByteArray rowRecord(const VsdRowPlan &row, Section section, std::vector<QString> &names) const
    {
        const bool dataRow = section == Section::Data;
        QByteArray d;
        QByteArray blocks;
        // -2: nothing of its own; -3: the literal of its formula; else one
        // of the shape's names.
        auto textRef = [&](const std::optional<QString> &text, unsigned index, bool asName) -> std::uint32_t {
            if (!text)
                return 0xfffffffeu;
            if (asName) {
                names.push_back(*text);
                return std::uint32_t(names.size() - 1);
            }
            blocks += literalBlock(index, *text);
            return 0xfffffffdu;
        };
        if (section == Section::Links) {
            // Description, address, sub-address, extra information, frame.
            add32(d, textRef(row.description, 0, false));
            add32(d, textRef(row.address, 1, false));
            add32(d, textRef(row.subAddress, 2, false));
            add32(d, 0xfffffffeu);
            add32(d, 0xfffffffeu);
            // A link row is padded to 46 bytes before its blocks.
            d.resize(46, '\0');
            return d + blocks;
        }
        // After the type byte come 8 bytes either way: a text reference followed by a zero, or the
        // number.
        d.append(char(row.cellType));
        if (row.cellType == 0xe8) {
            add32(d, textRef(row.text, 0, row.textAsName));
            add32(d, 0);
        } else {
            addF64(d, row.number);
            if (row.valueFormula) {
                // A formula block of the value cell: a number token.
                QByteArray b;
                // The length of 16 counts itself: 4 bytes, then three head bytes, 8 for the number
                // and the closing byte.
                add32(b, 16);
                b.append(char(2));
                b.append('\0');
                b.append(char(0x20));
                addF64(b, row.number);
                b.append(char(0xfe));
                blocks += b;
            }
        }
        if (dataRow) {
            add32(d, 0xfffffffeu);  // prompt
            // Label and format always become literal blocks of cells 2 and 3, never names.
            add32(d, textRef(row.label, 2, false));
            add32(d, textRef(row.format, 3, false));
            add32(d, 0xfffffffeu);  // sort key
            add16(d, row.type);
            d.append(char(row.invisible ? 1 : 0));
            // A data row's fixed part is padded to 36 bytes; a user row's stays at 15.
            d.resize(36, '\0');
        } else {
            add32(d, 0xfffffffcu);  // prompt
            d.append(char(1));
            d.append(char(1));
        }
        return d + blocks;
    }

    // A section's list, its name index and its rows (record ids from 1).
    void writeRows(QByteArray &s, const std::vector<VsdRowPlan> &rows, unsigned level, Section section,
                   std::vector<QString> &names)
    {
        // A section with no rows writes nothing, not even its list.
        if (rows.empty())
            return;
        QByteArray head;
        add32(head, 0x18);
        head.resize(24, '\0');
        // The list chunk's type is the section value shifted down 8 bits; each row chunk's type is
        // its low byte.
        chunk(s, std::uint32_t(section) >> 8, 0, level, head);
        std::vector<std::pair<QString, QString>> rowNames;
        std::vector<std::uint32_t> records;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].name.isEmpty())
                continue;  // a row of the master's, known by its record
            rowNames.emplace_back(rows[i].name, rows[i].name);
            records.push_back(std::uint32_t(i + 1));
        }
        // The index is written even when no row has a name, with a count of zero; a named row's
        // element is its record id, 1-based like the row chunks below.
        nameIndex(s, level + 1, rowNames, records);
        for (std::size_t i = 0; i < rows.size(); ++i)
            chunk(s, std::uint32_t(section) & 0xff, std::uint32_t(i + 1), level + 1, rowRecord(rows[i], section, names));
    }

    // The shape's fields, rows and the names its fields and rows refer to.
    void writeOwnRecords(QByteArray &s, const VsdShapePlan &shape, unsigned level)
    {
        // All four writers share one name list, so an index handed out by one stays valid; the
        // name chunks follow only when something referred to a name, numbered from 0.
        std::vector<QString> names;
        writeFields(s, shape, level, names);
        writeRows(s, shape.data, level, Section::Data, names);
        writeRows(s, shape.user, level, Section::User, names);
        writeRows(s, shape.links, level, Section::Links, names);
        if (names.empty())
            return;
        chunk(s, 0x2c, 0, level, QByteArray(20, '\0'));
        for (std::size_t i = 0; i < names.size(); ++i) {
            QByteArray d;
            // Each name ends with a terminator: two zero bytes when wide, one byte otherwise.
            if (wide_)
                addUtf16(d, names[i] + QChar(0));
            else
                d = names[i].toLatin1() + QByteArray(1, '\0');
            chunk(s, 0x2d, std::uint32_t(i), level + 1, d);
        }
    }

    void writeFields(QByteArray &s, const VsdShapePlan &shape, unsigned level, std::vector<QString> &names)
    {
        if (shape.fields.empty())
            return;
        // An identity order of the fields comes first; each field chunk then takes its index as
        // its id.
        orderList(s, 0x66, level, std::uint32_t(shape.fields.size()));
        for (std::size_t i = 0; i < shape.fields.size(); ++i) {
            const VsdFieldPlan &f = shape.fields[i];
            QByteArray d(7, '\0');
            // A string field stores the index its text will have among the names, taken before the
            // text is pushed.
            if (f.isString) {
                d.append(char(0xe8));
                add32(d, std::uint32_t(names.size()));
                names.push_back(f.string);
            } else {
                d.append(char(f.cellType));
                addF64(d, f.areaUnit ? 0.0 : f.value);  // an area keeps its value in a block
                if (!f.pictureName.isEmpty()) {
                    // The format cell: a text, by its place among the names.
                    d.append('\0');
                    d.append(char(0xe8));
                    add32(d, std::uint32_t(names.size()));
                    names.push_back(f.pictureName);
                }
            }
            // The fixed part is 30 bytes whatever came before it: 12 for a string field, 16 for a
            // number, 22 with a picture name.
            d.resize(30, '\0');
            if (f.format >= 0) {
                // One block of index 2 carrying the format number.
                add32(d, 15);
                d.append(char(2));
                d.append(char(2));
                d.append(char(0x62));
                add16(d, std::uint16_t(f.format));
                d.append(char(0x80));
                d.append(char(0xc2));
                d += QByteArray(4, '\0');
            }
            if (!f.picture.isEmpty()) {
                // A block of index 2 with the picture as counted UTF-16 text.
                add32(d, std::uint32_t(8 + 2 * f.picture.size() + 4));
                d.append(char(2));
                d.append(char(2));
                d.append(char(0x60));
                d.append(char(f.picture.size()));
                addUtf16(d, f.picture);
                d += QByteArray(4, '\0');
            }
            if (f.areaUnit) {
                // A block of kind 4 with the area and the unit it is shown in.
                QByteArray block(21, '\0');
                block[4] = char(4);
                block.append(char(0x46));
                addF64(block, f.value);
                block.append(char(f.areaUnit));
                block.append('\0');
                block[0] = char(block.size());
                d += block;
            }
            chunk(s, 0xa1, std::uint32_t(i), level + 1, d);
        }
    }

    // A shape and, after it, its members, all as chunks of a page stream
    // (or, at level 0, of a master's shape stream).
    void writeShape(QByteArray &s, const VsdShapePlan &shape, std::uint32_t id, std::uint32_t parent,
                    std::uint32_t &nextId, unsigned level = 1)
    {
        const std::uint32_t masterPage = shape.master >= 0 ? std::uint32_t(shape.master) : kNone;
        const std::uint32_t masterShape = shape.masterShape >= 0 ? std::uint32_t(shape.masterShape) : kNone;
        chunk(s, shape.group ? 0x47 : 0x48, id, level, shapeHeader(parent, masterPage, masterShape));
        std::vector<std::uint32_t> memberIds;
        // Ids for all direct members are taken before any member is written, so siblings are
        // numbered consecutively and their own members come after them: page shapes A (with
        // members B and C) and D get 1 and 2, then B gets 3 and C gets 4.
        for (std::size_t i = 0; i < shape.members.size(); ++i)
            memberIds.push_back(nextId++);
        if (!memberIds.empty()) {
            orderList(s, 0x65, level + 1, std::uint32_t(memberIds.size()));
            for (std::size_t i = 0; i < memberIds.size(); ++i) {
                QByteArray d;
                add32(d, memberIds[i]);
                chunk(s, 0x83, std::uint32_t(i), level + 2, d);
            }
            memberNames(s, level + 1, shape.members, memberIds);
        }
        if (shape.text || shape.text8) {
            chunk(s, 0x0e, 0, level + 1, textRecord(shape));
            // Narrow versions follow the text with a chunk holding its length plus the terminator,
            // and the font number of the shape's charset.
            if (!wide_) {
                QByteArray d;
                // For text, the size counts UTF-16 units, which equals the number of Latin-1 bytes
                // written for it.
                add32(d, std::uint32_t(shape.text8 ? shape.text8->size() : shape.text->size()) + 1);
                add16(d, std::uint16_t(fontFor(shape.charset)));
                d.resize(30, '\0');
                chunk(s, 0x94, 0, level + 1, d);
            }
        }
        writeOwnRecords(s, shape, level + 1);
        // Members are written after the group's own records, at the group's level rather than
        // nested deeper, with the group's id as their parent.
        for (std::size_t i = 0; i < shape.members.size(); ++i)
            writeShape(s, shape.members[i], memberIds[i], id, nextId, level);
    }

    Pointer page(const VsdPagePlan &plan)
    {
        QByteArray s;
        chunk(s, 0x15, kNone, 0, QByteArray(8, '\0'));
        chunk(s, 0x46, 0, 1, QByteArray(4, '\0'));
        // Top-level shapes are numbered from 1 with parent 0; member ids continue from where those
        // stop.
        std::uint32_t nextId = 1;
        std::vector<std::uint32_t> ids;
        for (std::size_t i = 0; i < plan.shapes.size(); ++i)
            ids.push_back(nextId++);
        orderList(s, 0x65, 2, std::uint32_t(ids.size()));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            QByteArray d;
            add32(d, ids[i]);
            chunk(s, 0x83, std::uint32_t(i), 3, d);
        }
        memberNames(s, 2, plan.shapes, ids);
        for (std::size_t i = 0; i < plan.shapes.size(); ++i)
            writeShape(s, plan.shapes[i], ids[i], 0, nextId);
        // The extra value is 1 for a page that is not a background and 0 for one that is.
        return stream(0x15, 0xd, s, plan.background ? 0 : 1);
    }

    Pointer master(const VsdShapePlan &plan)
    {
        // A master is a list of two streams: a sheet holding one shape of id 1 with its name, and
        // that shape's own chunks, where it has id kNone at level 0. Unlike writeShape, the text
        // comes before the member names, and no font chunk follows it.
        QByteArray sheet;
        chunk(sheet, 0x46, kNone, 0, QByteArray(4, '\0'));
        orderList(sheet, 0x65, 1, 1);
        QByteArray id;
        add32(id, 1);
        chunk(sheet, 0x83, 0, 2, id);
        memberNames(sheet, 1, {plan}, {1});
        QByteArray shape;
        chunk(shape, plan.group ? 0x47 : 0x48, kNone, 0, shapeHeader(0, kNone, kNone));
        if (plan.text || plan.text8)
            chunk(shape, 0x0e, 0, 1, textRecord(plan));
        // A group master's members follow its own records, numbered from 2.
        std::uint32_t nextId = 2;
        std::vector<std::uint32_t> memberIds;
        for (std::size_t i = 0; i < plan.members.size(); ++i)
            memberIds.push_back(nextId++);
        memberNames(shape, 1, plan.members, memberIds);
        writeOwnRecords(shape, plan, 1);
        for (std::size_t i = 0; i < plan.members.size(); ++i)
            writeShape(shape, plan.members[i], memberIds[i], 1, nextId, 0);
        // Braced elements are evaluated left to right, so the sheet stream lands before the shape
        // stream, and both land before the list.
        return list(0x1e, QByteArray(), {stream(0x46, 0xd, sheet), stream(0x48, 0xd, shape)});
    }

    Pointer name(const QString &text)
    {
        QByteArray d;
        // A fixed 32-bit 1, then the text with its terminator.
        add32(d, 1);
        if (wide_)
            addUtf16(d, text + QChar(0));
        else
            d += text.toLatin1() + QByteArray(1, '\0');
        return stream(0x33, 4, d);
    }

    const VsdDocumentPlan &plan_;
    bool wide_;
    QByteArray doc_;
    std::vector<unsigned> fonts_;  // charset of font i + 1
    std::vector<QString> extraNames_;  // names after the pages' names
    QHash<QString, std::uint32_t> nameIds_;  // their ids, by name
};

QByteArray DocumentWriter::finish()
{
    // Names are collected while pages are written, so page i's name stream is names[i] and its id
    // is i. Masters come after the pages, and extra names after the masters, because writing both
    // pages and masters adds names through nameId; the fonts wait for the same reason.
    std::vector<Pointer> names;
    std::vector<Pointer> pages;
    QByteArray nameIndex;
    add32(nameIndex, std::uint32_t(plan_.pages.size()));
    for (std::size_t i = 0; i < plan_.pages.size(); ++i) {
        pages.push_back(page(plan_.pages[i]));
        const std::uint32_t nameId = std::uint32_t(names.size());
        names.push_back(name(plan_.pages[i].name));
        add32(nameIndex, nameId);
        add32(nameIndex, nameId);
        add32(nameIndex, std::uint32_t(i));
        nameIndex.append('\0');
    }
    // Repeats reuse the first page's pointer, so several entries point at the same bytes.
    for (std::uint32_t i = 0; i < plan_.repeatFirstPage && !pages.empty(); ++i)
        pages.push_back(pages.front());
    // The page name index rides as the last child of the page list, after any repeats.
    pages.push_back(stream(0xc9, 4, nameIndex));
    std::vector<Pointer> masters;
    for (const VsdShapePlan &m : plan_.masters)
        masters.push_back(master(m));
    for (const QString &extra : extraNames_)
        names.push_back(name(extra));

    std::vector<Pointer> top;
    top.push_back(list(0x32, QByteArray(), names));
    if (!wide_) {
        QByteArray fonts;
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            QByteArray d;
            add16(d, 0);
            add32(d, fonts_[i]);
            // Font names count from 0, while their ids start at 1.
            d += "Font" + QByteArray::number(qulonglong(i)) + QByteArray(1, '\0');
            chunk(fonts, 0x19, std::uint32_t(i + 1), 1, d);
        }
        top.push_back(stream(0x18, 0xd, fonts));
    }
    top.push_back(list(0x1d, QByteArray(), masters));
    // The plan's page order becomes the list's order values; an empty order writes none.
    top.push_back(list(0x27, QByteArray(), pages, plan_.pageOrder));
    const Pointer trailer = list(0x14, QByteArray(), top);

    QByteArray p;
    add32(p, trailer.type);
    add32(p, 0);
    add32(p, trailer.offset);
    add32(p, trailer.length);
    add16(p, std::uint16_t(trailer.format));
    // The trailer pointer overwrites the 18 zero bytes the constructor left at 0x24.
    doc_.replace(0x24, p.size(), p);
    return doc_;
}

}  // namespace

QByteArray packVisioStream(QByteArrayView data)
{
    // Each input byte is written as a literal; if it repeats 3 to 18 more times, those copies
    // become one back-reference. Items go in groups of eight behind a flag byte whose bit k is set
    // when item k is a literal. "aaaaa" gives flag 0x01, 'a', then the reference 0xEE 0xF1 for the
    // four copies: 4 bytes in all.
    QByteArray out;
    qsizetype flagAt = -1;
    int items = 8;
    auto item = [&](bool literal) {
        // A new flag byte is opened before every eighth item.
        if (items == 8) {
            flagAt = out.size();
            out.append('\0');
            items = 0;
        }
        if (literal)
            out[flagAt] = char(std::uint8_t(out[flagAt]) | (1u << items));
        ++items;
    };
    qsizetype i = 0;
    while (i < data.size()) {
        item(true);
        out.append(data[i]);
        qsizetype run = 0;
        // The run stops at 18 copies, the most that the 4-bit field can hold as run - 3.
        while (i + 1 + run < data.size() && run < 18 && data[i + 1 + run] == data[i])
            ++run;
        if (run >= 3) {
            // Copy from the byte just written, which overlaps the copy.
            const unsigned from = unsigned(i) & 4095;
            // The position is the literal's place modulo 4096, moved down by 18 and wrapped: place
            // 0 gives 4078, and place 20 gives 2.
            const unsigned raw = from >= 18 ? from - 18 : from + 4078;
            item(false);
            // The low 8 bits of the position, then its top 4 bits in the high nibble with run - 3
            // below them.
            out.append(char(raw & 0xff));
            out.append(char(((raw >> 4) & 0xf0) | unsigned(run - 3)));
            i += 1 + run;
        } else {
            // Runs of one or two copies are left for the next passes to write as literals.
            ++i;
        }
    }
    return out;
}

QByteArray writeVisioDocument(const VsdDocumentPlan &plan)
{
    return DocumentWriter(plan).finish();
}

QByteArray writeVsdFile(const VsdDocumentPlan &plan)
{
    // The document becomes the compound file's only stream.
    return writeCompoundFile({{QStringLiteral("VisioDocument"), writeVisioDocument(plan)}}).bytes;
}

}  // namespace velmora::testing
