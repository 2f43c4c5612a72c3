#include "drawing/vsd/records.h"

#include "drawing/limits.h"
#include "drawing/reader.h"
#include "drawing/vsd/strings.h"

#include <algorithm>

namespace velmora::drawing::vsd {

namespace {

// The cell type of a text field that shows a name rather than a number.
constexpr std::uint8_t kStringCell = 0xe8;
// The cell type of a text field that shows an area.
constexpr std::uint8_t kAreaCell = 0xe9;

// Older drawings name a font's script in its name ("Arial CE") instead of
// giving its character set.
unsigned charsetFromFontName(const QByteArray &name)
{
    static const struct { const char *tail; unsigned charset; } kTails[] = {
        {" CE", 238}, {" Cyrillic", 204}, {" Cyr", 204}, {" CYR", 204}, {" Baltic", 186},
        {" Greek", 161}, {" Tur", 162}, {" TUR", 162}, {" Hebrew", 177}, {" Arabic", 178}, {" Thai", 222},
    };
    for (const auto &t : kTails) {
        if (name.endsWith(t.tail))
            return t.charset;
    }
    return name.startsWith("GOST") ? 204 : 0;
}

}  // namespace

bool isShapeType(std::uint32_t type)
{
    return type == kShapeGroup || type == kShapeShape || type == kShapeForeign;
}

const ShapeRec *masterShapeOf(const Records &records, const ShapeRec &shape, const Container **master)
{
    if (shape.masterPage == kNone)
        return nullptr;
    const auto found = records.masters.find(shape.masterPage);
    if (found == records.masters.end())
        return nullptr;
    const Container &m = found->second;
    const std::uint32_t id = shape.masterShape == kNone ? m.firstShape : shape.masterShape;
    const auto at = m.byId.find(id);
    if (at == m.byId.end())
        return nullptr;
    if (master)
        *master = &m;
    return &m.shapes[at->second];
}

void RecordReader::readChunk(const Chunk &c, std::uint32_t idx, Container *container, ShapeRec *inherited,
                             OpenShapes &open)
{
    while (!open.empty() && open.back().first >= c.level)
        open.pop_back();
    if (readDocumentRecord(c, idx, container, open))
        return;
    if (ShapeRec *owner = open.empty() ? inherited : open.back().second)
        readShapeRecord(c, *owner);
}

// Records that stand for themselves: shapes, sheets, fonts and names.
bool RecordReader::readDocumentRecord(const Chunk &c, std::uint32_t idx, Container *container, OpenShapes &open)
{
    switch (c.type) {
    case kShapeGroup:
    case kShapeShape:
    case kShapeForeign:
        if (container)
            openShape(c, idx, *container, open);
        return true;
    case 0x46:  // the sheet of a page or master
        if (container)
            open.emplace_back(c.level, &container->sheet);
        return true;
    case kFontIx:
        readFont(c);
        return true;
    case kName2:
        readName(c.id, c.data);
        return true;
    case kNameList2:
        if (layout_ == Layout::V5) {
            for (const Chunk &r : doc_.readV5Records(c))
                if (r.type == kName2)
                    readName(r.id, r.data);
        }
        return true;
    default:
        return false;
    }
}

void RecordReader::openShape(const Chunk &c, std::uint32_t idx, Container &container, OpenShapes &open)
{
    if (++shapeCount_ > limits::maxEntries)
        tooLarge(QStringLiteral("the drawing has more than %1 shapes").arg(limits::maxEntries));
    ShapeRec &shape = container.shapes.emplace_back();
    shape.type = c.type;
    shape.id = c.id == kNone ? idx : c.id;
    readShapeHeader(c, shape);
    container.byId.emplace(shape.id, container.shapes.size() - 1);
    open.emplace_back(c.level, &shape);
}

// Records that belong to the shape (or sheet) open around them.
void RecordReader::readShapeRecord(const Chunk &c, ShapeRec &owner)
{
    if (keepRows_) {
        if (c.type == kPropRow || c.type == kUserRow || c.type == kLinksRow || c.type == kNameIdx) {
            readRowRecord(c, owner);
            return;
        }
        // Any list ends the one before it at its level.
        if (c.type >= 0x64 && c.type <= 0x76) {
            owner.listType = c.type;
            owner.listLevel = c.level;
        }
    }
    switch (c.type) {
    case kText:
        owner.hasText = true;
        owner.text = c.data.size() > 8 ? c.data.sliced(8) : QByteArrayView();
        return;
    case kCharIx:
        readCharRun(c, owner);
        return;
    case kTextField:
        readField(c, owner);
        return;
    case kPageProps:
        // Five measures, each after its unit byte, then the drawing's unit.
        if (c.data.size() > 45)
            owner.drawingUnit = std::uint8_t(c.data[45]);
        return;
    case kName:
        readShapeName(c.id, c.data, owner);
        return;
    case kNameList:
        if (layout_ == Layout::V5) {
            for (const Chunk &r : doc_.readV5Records(c))
                if (r.type == kName)
                    readShapeName(r.id, r.data, owner);
        }
        return;
    case kShapeList:
        readOrder(c, owner.listOrder);
        if (layout_ == Layout::V5)
            readShapeList(c, owner);
        return;
    case kShapeId:
        if (layout_ != Layout::V5) {
            Cursor in(c.data);
            owner.listed.emplace_back(c.id, in.u32());
        }
        return;
    case kFieldList:
        readOrder(c, owner.fieldOrder);
        readV5Lists(c, owner);
        return;
    case 0x69:  // character formats
        readV5Lists(c, owner);
        return;
    default:
        return;
    }
}

void RecordReader::readCharRun(const Chunk &c, ShapeRec &owner) const
{
    if (layout_ == Layout::V11)
        return;
    Cursor in(c.data);
    CharRun run;
    run.count = layout_ == Layout::V5 ? in.u16() : in.u32();
    run.font = in.u16();
    owner.runs.push_back(run);
}

// Visio 5 keeps a shape's fields and character runs inside its lists.
void RecordReader::readV5Lists(const Chunk &c, ShapeRec &owner) const
{
    if (layout_ != Layout::V5)
        return;
    for (const Chunk &r : doc_.readV5Records(c)) {
        if (r.type == kTextField)
            readField(r, owner);
        else if (r.type == kCharIx)
            readCharRun(r, owner);
    }
}

void RecordReader::readShapeHeader(const Chunk &c, ShapeRec &shape) const
{
    Cursor in(c.data);
    if (layout_ == Layout::V5) {
        in.skip(2);
        shape.parent = in.id16();
        in.skip(2);
        shape.masterPage = in.id16();
        shape.masterShape = in.id16();
    } else {
        in.skip(10);
        shape.parent = in.u32();
        in.skip(4);
        shape.masterPage = in.u32();
        in.skip(4);
        shape.masterShape = in.u32();
    }
}

void RecordReader::readShapeList(const Chunk &c, ShapeRec &owner) const
{
    for (const Chunk &r : doc_.readV5Records(c)) {
        if (r.type == kShapeId && r.data.size() >= 2) {
            Cursor in(r.data);
            owner.listed.emplace_back(r.id, in.id16());
        }
    }
}

void RecordReader::readOrder(const Chunk &c, std::vector<std::uint32_t> &order) const
{
    // Visio 6 and later: a sub-header, then the order of the list's records
    // by id; the order may run on into the bytes that trail the record.
    if (layout_ == Layout::V5 || c.withTrailer.size() == c.data.size() || c.withTrailer.size() < 8)
        return;
    Cursor in(c.withTrailer);
    const std::uint32_t headerLength = in.u32();
    const std::uint32_t orderLength = in.u32();
    if (headerLength > in.remaining())
        return;
    in.skip(headerLength);
    const std::size_t n = std::min<std::size_t>(orderLength, in.remaining()) / 4;
    order.clear();
    for (std::size_t i = 0; i < n; ++i)
        order.push_back(in.u32());
}

void RecordReader::readShapeName(std::uint32_t id, QByteArrayView data, ShapeRec &owner) const
{
    if (owner.names.size() >= limits::maxEntries)
        tooLarge(QStringLiteral("a shape has too many names"));
    owner.names.set(id, layout_ == Layout::V11 ? data : untilNul(data));
}

void RecordReader::readField(const Chunk &c, ShapeRec &owner) const
{
    if (owner.fields.size() >= limits::maxEntries)
        tooLarge(QStringLiteral("a shape has too many fields"));
    FieldRec field;
    Cursor in(c.data);
    in.skip(layout_ == Layout::V5 ? 3 : 7);
    field.cellType = in.u8();
    if (field.cellType == kStringCell) {
        field.isString = true;
        field.nameId = layout_ == Layout::V5 ? std::int16_t(in.u16()) : std::int32_t(in.u32());
    } else {
        field.value = in.f64();
    }
    if (layout_ != Layout::V5) {
        // The format cell follows: a text, kept among the shape's names.
        in.seek(17);
        if (in.has(5) && in.u8() == kStringCell)
            field.pictureName = std::int32_t(in.u32());
        readFieldFormat(c.withTrailer, field);
    }
    owner.fields.emplace_back(c.id, field);
}

// The format sits in a list of blocks further on, each with a length, a
// kind and an index. Where the list starts depends on the record's size,
// so look for the blocks:
//   index 2, 0x62, number, 0x80 0xC2: the format number;
//   index 2, 0x60, count, UTF-16 text: a format picture of its own;
//   kind 4, 32 bytes, 0x46 at 21, value, unit: an area in square inches
//     with the length unit it is shown in (or 36 acres, 37 hectares).
void RecordReader::readFieldFormat(QByteArrayView all, FieldRec &field) const
{
    bool formatFound = false;
    for (qsizetype at = 16; at + 11 <= all.size(); ++at) {
        const std::uint32_t length = Cursor(all, std::size_t(at)).u32();
        if (length < 11 || length > std::size_t(all.size() - at))
            continue;
        const auto byte = [&](qsizetype offset) { return std::uint8_t(all[at + offset]); };
        if (!formatFound && byte(5) == 2 && byte(9) == 0x80 && byte(10) == 0xc2) {
            field.format = Cursor(all, std::size_t(at) + 7).u16();
            formatFound = true;
        } else if (field.picture.isEmpty() && byte(4) == 2 && byte(5) == 2 && byte(6) == 0x60
                   && 8 + 2 * qsizetype(byte(7)) <= qsizetype(length)) {
            field.picture = decode16(all.sliced(at + 8, 2 * qsizetype(byte(7))));
        } else if (field.cellType == kAreaCell && field.areaUnit == 0 && length == 32 && byte(4) == 4
                   && byte(21) == 0x46) {
            Cursor area(all, std::size_t(at) + 22);
            field.value = area.f64();
            field.areaUnit = area.u8();
        }
    }
}

// The rows of each section (shape data, user-defined cells, hyperlinks) sit
// in their lists, each list followed one level down by a name index (row
// record -> row name) and the rows; a name index beside the lists names the
// shapes the shape list holds.
void RecordReader::readRowRecord(const Chunk &c, ShapeRec &owner) const
{
    // Made for the first list or row a shape has; most shapes have none.
    auto rowRecsOf = [&]() -> ShapeRowRecs & {
        if (!owner.rows)
            owner.rows = &records_.rowRecs.emplace_back(&records_.memory);
        return *owner.rows;
    };
    switch (c.type) {
    case kPropRow:
    case kUserRow:
    case kLinksRow: {
        // Rows of a section the read does not ask for are passed over.
        if (!(c.type == kPropRow ? options_.data : c.type == kUserRow ? options_.user : options_.links))
            return;
        ShapeRowRecs &recs = rowRecsOf();
        std::pmr::vector<RowRec> &rows = c.type == kPropRow ? recs.data : c.type == kUserRow ? recs.user : recs.links;
        if (rows.size() >= limits::maxEntries)
            tooLarge(QStringLiteral("a shape has too many rows"));
        // A shape with rows of a section mostly has a few dozen of them.
        constexpr std::size_t firstRoom = 16;
        if (rows.empty())
            rows.reserve(firstRoom);
        rows.push_back({c.id, c.data});
        return;
    }
    case kNameIdx: {
        const bool inList = owner.listType != 0 && c.level == owner.listLevel + 1;
        const std::uint32_t list = inList ? owner.listType : 0;
        if (!inList && options_.names)
            readRowNames(c, rowRecsOf().memberNames);
        else if (list == kPropList && options_.data)
            readRowNames(c, rowRecsOf().dataNames);
        else if (list == kUserList && options_.user)
            readRowNames(c, rowRecsOf().userNames);
        else if (list == kLinksList && options_.links)
            readRowNames(c, rowRecsOf().linksNames);
        return;
    }
    default:
        return;
    }
}

void RecordReader::readRowNames(const Chunk &c, IdMap<NameRef> &names) const
{
    Cursor in(c.data);
    if (layout_ == Layout::V5) {
        const std::size_t count = std::min<std::size_t>(in.u16(), in.remaining() / 4);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t name = in.u16();
            const std::uint32_t element = in.u16();
            names.set(element, {name, name});
        }
        return;
    }
    // The shown name, the universal name, the element and a flag byte.
    const std::size_t count = std::min<std::size_t>(in.u32(), in.remaining() / 13);
    names.makeRoom(count);
    for (std::size_t i = 0; i < count; ++i) {
        NameRef ref;
        ref.local = in.u32();
        ref.universal = in.u32();
        const std::uint32_t element = in.u32();
        in.skip(1);
        names.set(element, ref);
    }
}

void RecordReader::readFont(const Chunk &c)
{
    Cursor in(c.data);
    in.skip(2);
    unsigned charset = (layout_ == Layout::V5 ? in.u16() : in.u32()) & 0xff;
    const QByteArray name = untilNul(c.data.sliced(qsizetype(in.pos()))).toByteArray();
    if (charset == 0)
        charset = charsetFromFontName(name);
    records_.fontCharsets[c.id] = charset;
}

void RecordReader::readName(std::uint32_t id, QByteArrayView data)
{
    // A leading count (4 bytes, 2 in Visio 5), then the zero-terminated name.
    const qsizetype skip = layout_ == Layout::V5 ? 2 : 4;
    if (data.size() < skip)
        return;
    const QByteArrayView body = data.sliced(skip);
    if (layout_ == Layout::V11)
        records_.names[id] = decode16(body);
    else
        records_.names[id] = decode8(untilNul(body), 0);
}

void RecordReader::readV5NameList(QByteArrayView data)
{
    Chunk list;
    list.data = data;
    for (const Chunk &r : doc_.readV5Records(list)) {
        if (r.type == kName2 && r.data.size() > 2)
            records_.v5Names[r.id] = decode8(untilNul(r.data.sliced(2)), 0);
    }
}

std::map<std::uint32_t, std::uint32_t> RecordReader::readNameIndex(const Pointer &p, QByteArrayView data) const
{
    std::map<std::uint32_t, std::uint32_t> index;
    const std::size_t shift = p.compressed() ? 4 : 0;
    Cursor in(data, shift);
    if (p.type == kNameIdx123) {
        while (in.has(8)) {
            const std::uint32_t name = in.u32();
            index.emplace(in.u32(), name);
        }
        return index;
    }
    if (layout_ == Layout::V5) {
        const std::size_t count = std::min<std::size_t>(in.u16(), in.remaining() / 4);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t name = in.u16();
            index.emplace(in.u16(), name);
        }
        return index;
    }
    const std::size_t count = std::min<std::size_t>(in.u32(), in.remaining() / 13);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t name = in.u32();
        in.skip(4);
        const std::uint32_t element = in.u32();
        in.skip(1);
        index.emplace(element, name);
    }
    return index;
}

}  // namespace velmora::drawing::vsd
