/*
 * Reads the text of a binary drawing into the data model. read locates the document stream, and a
 * Walker walks its tree of streams from the trailer. The walk records pages, masters keyed by
 * pointer index, document names and font character sets. For each shape it also keeps the header,
 * text, character runs, fields, names and shape list. build then indexes each container by parent,
 * orders each page's shapes by shape list and parent, and composes each shape's text. Text a shape
 * lacks is looked up through at most eight masters, and 8-bit runs are decoded in their fonts'
 * character sets. Caps on depth, streams, records, shapes, bytes walked and total text throw
 * before the work grows without bound.
 */
#include "drawing/vsdreader.h"

#include "drawing/bytes.h"
#include "drawing/cfb.h"
#include "drawing/limits.h"
#include "drawing/vsdfields.h"
#include "drawing/vsdstream.h"

#include <QStringDecoder>

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace velmora::drawing {

namespace {

using namespace vsd;

// Marks an absent id, master or name. In Visio 5 the 16-bit header fields reach it by sign
// extension of 0xFFFF.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr char kDocumentSignature[] = "Visio (TM) Drawing";
// A field of this cell type refers to one of the shape's names by id instead of holding a number.
constexpr std::uint8_t kStringCell = 0xe8;
constexpr std::uint8_t kDateCell = 40;
// In V11 text, each of these marks where the next field's value goes; kFieldMark8 does the same in
// 8-bit text.
constexpr char16_t kFieldMark16 = 0xFFFC;
constexpr char kFieldMark8 = 0x1e;
// How many masters an instance's text may be looked up through.
constexpr int kMaxMasterHops = 8;

// nameId is read only when isString is set, and value and format only when it is not. A nameId of
// -1 means no name, and -2 defers to the master's field. A format of -1 means the file gives none.
struct FieldRec {
    bool isString = false;
    std::int32_t nameId = -1;
    std::uint8_t cellType = 0;
    double value = 0;
    int format = -1;
};

// count is the number of bytes of 8-bit text that use font, and font is looked up in
// fontCharsets_.
struct CharRun {
    std::uint32_t count = 0;
    std::uint32_t font = 0;
};

// A shape, or the sheet of a page or master (which holds the order of the
// page's top-level shapes), as the records describe it.
struct ShapeRec {
    std::uint32_t type = 0;
    // Stays kNone only for a sheet, because readChunk gives each shape either its record id or the
    // pointer index.
    std::uint32_t id = kNone;
    std::uint32_t parent = 0;
    // kNone means the shape has no master. Otherwise masterPage is a key of masters_ and
    // masterShape a shape id within that master.
    std::uint32_t masterPage = kNone;
    std::uint32_t masterShape = kNone;
    bool hasText = false;
    QByteArrayView text;  // inside a stream the walker keeps
    std::vector<CharRun> runs;
    // Fields by record id, and the order of the records in the field list.
    std::vector<std::pair<std::uint32_t, FieldRec>> fields;
    std::vector<std::uint32_t> fieldOrder;
    // The fields in that order, once shapeText has asked for them.
    mutable std::optional<std::vector<const FieldRec *>> ordered;
    // The shape's own names, which text fields of type string refer to.
    std::map<std::uint32_t, QByteArrayView> names;
    // The shape list: (record id, shape id) pairs and the order of records.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> listed;
    std::vector<std::uint32_t> listOrder;
    // For a page's sheet: the unit that fields in drawing units show.
    std::uint8_t drawingUnit = 0;
};

// A page or a master: its sheet and its shapes in the order of the records.
struct Container {
    std::uint32_t nameId = kNone;
    bool background = false;
    ShapeRec sheet;
    // A deque, so the ShapeRec pointers on readChunk's stack stay valid as later shapes are
    // appended.
    std::deque<ShapeRec> shapes;
    // Maps a shape id to its index in shapes. emplace keeps the first shape that has a given id.
    std::unordered_map<std::uint32_t, std::size_t> byId;
    // Filled once all records are read: shapes by parent, in record order,
    // and the shape an instance of this master shows when it names none.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> byParent;
    // Used by textSource when an instance names a master but no shape in it.
    std::uint32_t firstShape = kNone;
};

bool isShapeType(std::uint32_t type)
{
    return type == kShapeGroup || type == kShapeShape || type == kShapeForeign;
}

// Streams below a page or master that can hold what a text search needs.
bool wantedInContainer(std::uint32_t type)
{
    // A stream of any other type is skipped by visit, together with everything below it.
    switch (type) {
    case 0x46: case kShapeGroup: case kShapeShape: case kShapeForeign: case kText: case kPageProps:
    case kShapeList: case kFieldList: case 0x69: case kNameList: case kName:
        return true;
    default:
        return false;
    }
}

// Streams at document level that lead to pages, masters, names and fonts.
bool wantedInDocument(std::uint32_t type)
{
    switch (type) {
    case kTrailer: case kPages: case kPage: case kStencils: case kStencilPage:
    case kNameList2: case kName2: case kFontList:
        return true;
    default:
        return false;
    }
}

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
    // Character set 0 and any set not listed fall back to Western European.
    default: return "windows-1252";
    }
}

// Older drawings name a font's script in its name ("Arial CE") instead of
// giving its character set.
unsigned charsetFromFontName(const QByteArray &name)
{
    // Example: "Arial CE" ends in " CE" and gives 238, and a name starting "GOST" gives 204. A
    // name matching nothing gives 0, which still maps to windows-1252.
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

QString decode8(QByteArrayView bytes, unsigned charset)
{
    // Pure ASCII text skips the decoder. A code page QStringDecoder does not know falls back to
    // Latin-1 rather than failing.
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(codecForCharset(charset));
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QString decode16(QByteArrayView text)
{
    // Little-endian, and cut at the first NUL unit.
    return bytes::decodeUtf16(text, bytes::ByteOrder::Little, bytes::Utf16End::FirstNul);
}

// The bytes of a zero-terminated 8-bit text, without the terminator.
QByteArrayView untilNul(QByteArrayView text)
{
    const qsizetype nul = text.indexOf('\0');
    return nul < 0 ? text : text.first(nul);
}

// Runs in two phases on one object. walk fills the containers, names and font table while keeping
// every loaded stream alive, and build then turns them into a Drawing. The text views inside the
// shape records point into streams_, so build must run before the Walker is destroyed.
class Walker {
public:
    // The walk budget is twice doc.size() plus a fixed allowance. Example: a 1 MB stream may walk
    // about 2 MB plus that allowance of uncompressed stream bytes before it is refused.
    explicit Walker(DocumentStream &doc)
        : doc_(doc), layout_(doc.layout()), walkLimit_(2 * doc.size() + limits::streamWalkAllowance)
    {
    }

    void walk()
    {
        // visit starts at the trailer with no container, no owner, no name and index 0.
        if (doc_.trailer().type != kTrailer || !doc_.trailer().hasChildren())
            damaged(QStringLiteral("the drawing's trailer is damaged"));
        visit(doc_.trailer(), 0, 0, nullptr, nullptr, kNone);
    }
    Drawing build();

private:
    void visit(const Pointer &p, std::uint32_t idx, int depth, Container *container, ShapeRec *inherited,
               std::uint32_t nameId);
    void readChunk(const Chunk &c, std::uint32_t idx, Container *container, ShapeRec *owner,
                   std::vector<std::pair<unsigned, ShapeRec *>> &stack);
    void readShapeHeader(const Chunk &c, ShapeRec &shape) const;
    void readShapeList(const Chunk &c, ShapeRec &owner) const;
    void readOrder(const Chunk &c, std::vector<std::uint32_t> &order) const;
    void readShapeName(std::uint32_t id, QByteArrayView data, ShapeRec &owner) const;
    void readField(const Chunk &c, ShapeRec &owner) const;
    void readFont(const Chunk &c);
    void readName(std::uint32_t id, QByteArrayView data);
    std::map<std::uint32_t, std::uint32_t> readNameIndex(const Pointer &p);

    std::vector<std::uint32_t> orderOf(const ShapeRec &owner, const Container &container,
                                       std::uint32_t parentId) const;
    void buildShapes(const ShapeRec &owner, Container &container, std::uint32_t parentId,
                     std::vector<Shape> &out, std::vector<bool> &used, int depth) const;
    const ShapeRec *textSource(const ShapeRec &shape) const;
    void index(Container &container) const;
    QString shapeText(const ShapeRec &shape) const;
    QString fieldText(const FieldRec &field, const ShapeRec &shape, const ShapeRec &source,
                      const std::vector<const FieldRec *> &inherited, std::size_t index) const;
    // Refuses a drawing whose text would grow beyond the engine's limit.
    void countText(qsizetype more) const
    {
        // Checks the would-be total without adding to it. Only shapeText's final step adds to
        // textTotal_.
        if (textTotal_ + std::uint64_t(more) > limits::maxTextTotal)
            tooLarge(QStringLiteral("the drawing holds more than %1 million characters of text")
                         .arg(limits::maxTextTotal >> 20));
    }
    // Counts the bytes of a stream about to be walked (each time it is
    // reached), refusing a drawing that shares its streams so often that
    // walking them would cost far more than the file holds.
    void walk(const Pointer &p, qsizetype bytes)
    {
        if (p.compressed())
            return;
        // Charged on every visit, so a stream reached through many pointers is paid for each time.
        walked_ += std::uint64_t(bytes);
        if (walked_ > walkLimit_)
            tooLarge(QStringLiteral("the drawing's streams are shared too many times over"));
    }
    unsigned fontCharset(std::uint32_t font) const
    {
        const auto it = fontCharsets_.find(font);
        // An unknown font gives 0, which decode8 treats as windows-1252.
        return it == fontCharsets_.end() ? 0 : it->second;
    }

    DocumentStream &doc_;
    Layout layout_;
    // Document names by id; pages and masters refer to them through nameId.
    std::map<std::uint32_t, QString> names_;
    std::map<std::uint32_t, unsigned> fontCharsets_;
    std::deque<Container> pages_;
    // Keyed by the stencil page pointer's index among its siblings, the same number shapes give as
    // masterPage.
    std::map<std::uint32_t, Container> masters_;
    // Only the offsets of the streams above the current one, so a stream shared by siblings is not
    // taken for a loop.
    std::vector<std::uint32_t> path_;
    std::deque<QByteArray> streams_;
    std::uint8_t drawingUnit_ = 0;  // of the page being built
    std::size_t shapeCount_ = 0;
    mutable std::uint64_t textTotal_ = 0;  // UTF-16 units of text built so far
    std::size_t visits_ = 0;
    std::size_t records_ = 0;
    std::uint64_t walked_ = 0;  // bytes of uncompressed streams walked so far
    std::uint64_t walkLimit_;
};

// Null, empty and unwanted pointers return before any cap is counted, so only streams actually
// loaded count toward maxEntries. Only the current path is checked for loops, which lets a stream
// shared by siblings be walked again each time it is reached; walk() charges every such pass.
void Walker::visit(const Pointer &p, std::uint32_t idx, int depth, Container *container, ShapeRec *inherited,
                   std::uint32_t nameId)
{
    if (p.type == 0 || p.length == 0)
        return;
    if (container ? !wantedInContainer(p.type) : !wantedInDocument(p.type))
        return;
    if (depth > limits::maxNestingDepth)
        tooLarge(QStringLiteral("the drawing's streams nest too deeply"));
    if (++visits_ > limits::maxEntries)
        tooLarge(QStringLiteral("the drawing has too many streams"));
    if (std::find(path_.begin(), path_.end(), p.offset) != path_.end())
        damaged(QStringLiteral("the drawing's streams refer to each other in a loop"));

    // Records keep views into the streams, so every stream read stays loaded
    // until the drawing is built (their total is capped where they inflate).
    const QByteArray &data = streams_.emplace_back(doc_.load(p));
    walk(p, data.size());
    // Each page pointer makes a new page in walk order. Bit 0 of the format clear marks a
    // background page.
    if (p.type == kPage && !container) {
        if (pages_.size() >= limits::maxEntries)
            tooLarge(QStringLiteral("the drawing has too many pages"));
        container = &pages_.emplace_back();
        container->background = (p.format & 1) == 0;
        container->nameId = nameId;
    } else if (p.type == kStencilPage && !container) {
        // A master index reached a second time keeps its first walk; the later pointer and its
        // children are skipped.
        if (masters_.count(idx))
            return;
        container = &masters_[idx];
        container->nameId = nameId;
    } else if (p.type == kName2 && p.isBlob()) {
        const std::size_t shift = p.compressed() ? 4 : 0;
        if (std::size_t(data.size()) > shift)
            readName(idx, QByteArrayView(data).sliced(shift));
    }

    std::vector<std::pair<unsigned, ShapeRec *>> stack;
    ShapeRec *streamShape = nullptr;
    // Blobs are read as records only for text, list, field, format and shape types, and streams of
    // chunks always are. Name streams are excluded because they were handled just above.
    if (p.type != kName2 && (p.isBlob() ? (p.type == kText || p.type == kShapeList || p.type == kFieldList
                                           || p.type == 0x69 || isShapeType(p.type))
                                        : p.isChunks())) {
        for (const Chunk &c : doc_.readChunks(p, data)) {
            if (++records_ > limits::maxRecords)
                tooLarge(QStringLiteral("the drawing has too many records"));
            readChunk(c, idx, container, inherited, stack);
            // The first shape record in a shape stream becomes the owner of that stream's
            // children, so their text, fields and lists attach to it. Other streams pass on the
            // owner they inherited.
            if (!streamShape && !stack.empty() && isShapeType(p.type))
                streamShape = stack.front().second;
        }
    }

    if (!p.hasChildren())
        return;
    std::vector<Pointer> children;
    std::vector<std::uint32_t> order;
    doc_.readPointers(p, data, children, order);

    // A name index among the children names its siblings (pages, masters).
    std::map<std::uint32_t, std::uint32_t> childNames;
    for (const Pointer &child : children) {
        if (child.type == kNameIdx || child.type == kNameIdx123) {
            for (const auto &[element, name] : readNameIndex(child))
                childNames.emplace(element, name);
        }
    }

    path_.push_back(p.offset);
    std::vector<bool> done(children.size(), false);
    // Children are visited first in the stream's stated order, then any left out, by index. done
    // keeps each child to one visit even when the order repeats an index or names one out of
    // range. Example: order {2,0} over three children visits 2, 0, then 1.
    auto visitChild = [&](std::uint32_t i) {
        if (i >= children.size() || done[i])
            return;
        done[i] = true;
        const auto named = childNames.find(i);
        visit(children[i], i, depth + 1, container, streamShape ? streamShape : inherited,
              named == childNames.end() ? kNone : named->second);
    };
    for (std::uint32_t i : order)
        visitChild(i);
    for (std::uint32_t i = 0; i < children.size(); ++i)
        visitChild(i);
    path_.pop_back();
}

// Records carry levels, and a record owns those after it that have a higher level. Before each
// record, the stack drops every owner at the same or a deeper level; the top that remains, or else
// inherited, owns the record. Example: shape at level 1, text at level 2 goes to the shape; the
// next level-1 record closes it.
void Walker::readChunk(const Chunk &c, std::uint32_t idx, Container *container, ShapeRec *inherited,
                       std::vector<std::pair<unsigned, ShapeRec *>> &stack)
{
    while (!stack.empty() && stack.back().first >= c.level)
        stack.pop_back();
    ShapeRec *owner = stack.empty() ? inherited : stack.back().second;

    switch (c.type) {
    case kShapeGroup:
    case kShapeShape:
    case kShapeForeign: {
        // Shape records outside any page or master are dropped without being counted.
        if (!container)
            return;
        if (++shapeCount_ > limits::maxEntries)
            tooLarge(QStringLiteral("the drawing has more than %1 shapes").arg(limits::maxEntries));
        ShapeRec &shape = container->shapes.emplace_back();
        shape.type = c.type;
        shape.id = c.id == kNone ? idx : c.id;
        readShapeHeader(c, shape);
        container->byId.emplace(shape.id, container->shapes.size() - 1);
        stack.emplace_back(c.level, &shape);
        return;
    }
    case 0x46:  // the sheet of a page or master
        if (container)
            stack.emplace_back(c.level, &container->sheet);
        return;
    case kFontIx:
        readFont(c);
        return;
    case kName2:
        readName(c.id, c.data);
        return;
    case kNameList2:
        if (layout_ == Layout::V5) {
            for (const Chunk &r : doc_.readV5Records(c))
                if (r.type == kName2)
                    readName(r.id, r.data);
        }
        return;
    default:
        break;
    }
    // The records below need an owner. With none, as at document level, they are ignored.
    if (!owner)
        return;
    switch (c.type) {
    case kText:
        owner->hasText = true;
        // The first 8 bytes are skipped. A record of 8 bytes or fewer still sets hasText, with
        // empty text.
        owner->text = c.data.size() > 8 ? c.data.sliced(8) : QByteArrayView();
        return;
    case kCharIx:
        // V11 text is UTF-16 and decoded without runs, so no runs are kept for it.
        if (layout_ != Layout::V11) {
            Cursor in(c.data);
            CharRun run;
            run.count = layout_ == Layout::V5 ? in.u16() : in.u32();
            run.font = in.u16();
            owner->runs.push_back(run);
        }
        return;
    case kTextField:
        readField(c, *owner);
        return;
    case kPageProps:
        // Five measures, each after its unit byte, then the drawing's unit.
        if (c.data.size() > 45)
            owner->drawingUnit = std::uint8_t(c.data[45]);
        return;
    case kName:
        readShapeName(c.id, c.data, *owner);
        return;
    case kNameList:
        if (layout_ == Layout::V5) {
            for (const Chunk &r : doc_.readV5Records(c))
                if (r.type == kName)
                    readShapeName(r.id, r.data, *owner);
        }
        return;
    case kShapeList:
        // V5 keeps the listed shapes inside this record. Later layouts give each one its own
        // kShapeId record, handled below.
        readOrder(c, owner->listOrder);
        if (layout_ == Layout::V5)
            readShapeList(c, *owner);
        return;
    case kShapeId:
        if (layout_ != Layout::V5) {
            Cursor in(c.data);
            owner->listed.emplace_back(c.id, in.u32());
        }
        return;
    case kFieldList:
        readOrder(c, owner->fieldOrder);
        // A field list falls through so that, in V5, the fields nested in it are read just as in a
        // character-format record.
        [[fallthrough]];
    case 0x69:  // character formats
        if (layout_ == Layout::V5) {
            for (const Chunk &r : doc_.readV5Records(c)) {
                if (r.type == kTextField)
                    readField(r, *owner);
                else if (r.type == kCharIx) {
                    Cursor in(r.data);
                    CharRun run;
                    run.count = in.u16();
                    run.font = in.u16();
                    owner->runs.push_back(run);
                }
            }
        }
        return;
    default:
        return;
    }
}

void Walker::readShapeHeader(const Chunk &c, ShapeRec &shape) const
{
    Cursor in(c.data);
    // V5 uses signed 16-bit values, so 0xFFFF becomes kNone. Later layouts use 32-bit values at
    // fixed offsets.
    if (layout_ == Layout::V5) {
        auto s16 = [&] { return std::uint32_t(std::int32_t(std::int16_t(in.u16()))); };
        in.skip(2);
        shape.parent = s16();
        in.skip(2);
        shape.masterPage = s16();
        shape.masterShape = s16();
    } else {
        in.skip(10);
        shape.parent = in.u32();
        in.skip(4);
        shape.masterPage = in.u32();
        in.skip(4);
        shape.masterShape = in.u32();
    }
}

void Walker::readShapeList(const Chunk &c, ShapeRec &owner) const
{
    for (const Chunk &r : doc_.readV5Records(c)) {
        if (r.type == kShapeId && r.data.size() >= 2) {
            Cursor in(r.data);
            // Sign-extended like the V5 header, so 0xFFFF becomes kNone.
            owner.listed.emplace_back(r.id, std::uint32_t(std::int32_t(std::int16_t(in.u16()))));
        }
    }
}

void Walker::readOrder(const Chunk &c, std::vector<std::uint32_t> &order) const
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
    // Clipped to the bytes left. Example: an orderLength of 40 with 24 bytes remaining gives 6
    // ids.
    const std::size_t n = std::min<std::size_t>(orderLength, in.remaining()) / 4;
    order.clear();
    for (std::size_t i = 0; i < n; ++i)
        order.push_back(in.u32());
}

void Walker::readShapeName(std::uint32_t id, QByteArrayView data, ShapeRec &owner) const
{
    if (owner.names.size() >= limits::maxEntries)
        tooLarge(QStringLiteral("a shape has too many names"));
    // A later name with the same id replaces the earlier one. V11 names stay raw UTF-16 bytes for
    // fieldText to decode, and other layouts are cut at the first NUL.
    owner.names[id] = layout_ == Layout::V11 ? data : untilNul(data);
}

void Walker::readField(const Chunk &c, ShapeRec &owner) const
{
    if (owner.fields.size() >= limits::maxEntries)
        tooLarge(QStringLiteral("a shape has too many fields"));
    FieldRec field;
    Cursor in(c.data);
    // The cell type sits after a fixed prefix of 3 bytes in V5 and 7 bytes otherwise. String ids
    // are signed in V5 too, so -1 and -2 survive.
    in.skip(layout_ == Layout::V5 ? 3 : 7);
    field.cellType = in.u8();
    if (field.cellType == kStringCell) {
        field.isString = true;
        field.nameId = layout_ == Layout::V5 ? std::int16_t(in.u16()) : std::int32_t(in.u32());
        owner.fields.emplace_back(c.id, field);
        return;
    }
    field.value = in.f64();
    if (layout_ != Layout::V5) {
        // The format number sits in a list of blocks further on, each with a
        // length, a kind and an index; the block of index 2 that ends in
        // 0x80 0xC2 carries it. Where the list starts depends on the record's
        // size, so look for that block.
        const QByteArrayView all = c.withTrailer;
        // Every offset from 16 is tried. The first block that fits in the bytes left and matches
        // wins, and format stays -1 if none does. Example: a block at 20 reads its length from
        // bytes 20 to 23, its index from 25, its format from 27 and 28, and the ending bytes from
        // 29 and 30.
        for (qsizetype at = 16; at + 11 <= all.size(); ++at) {
            Cursor block(all, std::size_t(at));
            const std::uint32_t length = block.u32();
            if (length < 11 || length > std::size_t(all.size() - at) || std::uint8_t(all[at + 5]) != 2
                || std::uint8_t(all[at + 9]) != 0x80 || std::uint8_t(all[at + 10]) != 0xc2)
                continue;
            block.seek(std::size_t(at) + 7);
            field.format = block.u16();
            break;
        }
    }
    owner.fields.emplace_back(c.id, field);
}

void Walker::readFont(const Chunk &c)
{
    Cursor in(c.data);
    in.skip(2);
    // Only the low byte counts. A zero means the set is guessed from the font's name.
    unsigned charset = (layout_ == Layout::V5 ? in.u16() : in.u32()) & 0xff;
    const QByteArray name = untilNul(c.data.sliced(qsizetype(in.pos()))).toByteArray();
    if (charset == 0)
        charset = charsetFromFontName(name);
    // Keyed by font id, so a later font record with the same id wins.
    fontCharsets_[c.id] = charset;
}

void Walker::readName(std::uint32_t id, QByteArrayView data)
{
    // A leading count (4 bytes, 2 in Visio 5), then the zero-terminated name.
    const qsizetype skip = layout_ == Layout::V5 ? 2 : 4;
    if (data.size() < skip)
        return;
    const QByteArrayView body = data.sliced(skip);
    // V11 names are UTF-16 up to the first NUL. Other layouts decode 8-bit text, as windows-1252
    // unless it is all ASCII.
    if (layout_ == Layout::V11)
        names_[id] = decode16(body);
    else
        names_[id] = decode8(untilNul(body), 0);
}

// Loads and charges the index stream directly instead of through visit. It therefore counts toward
// walked bytes but not toward visits, the path check or streams_, and the map keeps copies of the
// numbers only. When an element appears twice, its first name is kept.
std::map<std::uint32_t, std::uint32_t> Walker::readNameIndex(const Pointer &p)
{
    std::map<std::uint32_t, std::uint32_t> index;
    const QByteArray data = doc_.load(p);
    walk(p, data.size());
    const std::size_t shift = p.compressed() ? 4 : 0;
    Cursor in(data, shift);
    // This type is a plain sequence of (name, element) pairs read to the end; a trailing part
    // under 8 bytes is ignored.
    if (p.type == kNameIdx123) {
        while (in.has(8)) {
            const std::uint32_t name = in.u32();
            index.emplace(in.u32(), name);
        }
        return index;
    }
    if (layout_ == Layout::V5) {
        // V5 uses a 16-bit count, then 16-bit (name, element) pairs. The count is capped by the
        // bytes available.
        const std::size_t count = std::min<std::size_t>(in.u16(), in.remaining() / 4);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t name = in.u16();
            index.emplace(in.u16(), name);
        }
        return index;
    }
    // Later layouts use a 32-bit count, then 13-byte entries. Each entry reads the name from bytes
    // 0 to 3 and the element from bytes 8 to 11.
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

// Listed shapes come first: in listOrder when it matches the list in size and finds every record,
// else by ascending record id. The shapes whose parent is parentId follow in record order. Repeats
// are expected and are dropped by buildShapes through used.
std::vector<std::uint32_t> Walker::orderOf(const ShapeRec &owner, const Container &container,
                                           std::uint32_t parentId) const
{
    std::vector<std::uint32_t> ids;
    if (!owner.listed.empty()) {
        std::map<std::uint32_t, std::uint32_t> byRecord(owner.listed.begin(), owner.listed.end());
        if (!owner.listOrder.empty() && owner.listOrder.size() == owner.listed.size()) {
            for (std::uint32_t record : owner.listOrder) {
                const auto it = byRecord.find(record);
                if (it != byRecord.end())
                    ids.push_back(it->second);
            }
        }
        if (ids.size() != owner.listed.size()) {
            ids.clear();
            for (const auto &[record, id] : byRecord)
                ids.push_back(id);
        }
    }
    // Shapes the list leaves out still belong where their parent says.
    const auto children = container.byParent.find(parentId);
    if (children != container.byParent.end())
        ids.insert(ids.end(), children->second.begin(), children->second.end());
    return ids;
}

// used spans the whole page, so each shape is built once, under the first owner that reaches it.
// The depth cap bounds recursion through long parent chains.
void Walker::buildShapes(const ShapeRec &owner, Container &container, std::uint32_t parentId,
                         std::vector<Shape> &out, std::vector<bool> &used, int depth) const
{
    if (depth > limits::maxNestingDepth)
        tooLarge(QStringLiteral("the drawing's groups nest too deeply"));
    for (std::uint32_t id : orderOf(owner, container, parentId)) {
        const auto it = container.byId.find(id);
        if (it == container.byId.end() || used[it->second])
            continue;
        used[it->second] = true;
        const ShapeRec &rec = container.shapes[it->second];
        Shape shape;
        shape.text = shapeText(rec);
        buildShapes(rec, container, rec.id, shape.members, used, depth + 1);
        out.push_back(std::move(shape));
    }
}

// Follows master links until it reaches a shape with text, at most kMaxMasterHops times. An
// instance that names no master shape uses the master's firstShape, so the masters must be indexed
// first. It returns null when a link leads nowhere or the hops run out. Example: an instance
// without text, linked to shape 5 of master 3 which has text, returns that master shape.
const ShapeRec *Walker::textSource(const ShapeRec &shape) const
{
    const ShapeRec *at = &shape;
    for (int hop = 0; hop < kMaxMasterHops && !at->hasText; ++hop) {
        if (at->masterPage == kNone)
            return nullptr;
        const auto master = masters_.find(at->masterPage);
        if (master == masters_.end())
            return nullptr;
        const Container &m = master->second;
        const std::uint32_t id = at->masterShape == kNone ? m.firstShape : at->masterShape;
        const auto found = m.byId.find(id);
        if (found == m.byId.end())
            return nullptr;
        at = &m.shapes[found->second];
    }
    return at->hasText ? at : nullptr;
}

// The fields of a shape in the order of its field list, worked out once
// per shape: every instance of a master shows the master's fields.
const std::vector<const FieldRec *> &orderedFields(const ShapeRec &shape)
{
    // Cached in the shape's mutable ordered, so the returned pointers into fields are reused on
    // later calls.
    if (shape.ordered)
        return *shape.ordered;
    std::vector<const FieldRec *> &out = shape.ordered.emplace();
    // The list's order is used only when it names every field exactly once. Otherwise fields keep
    // the order their records were read in.
    if (!shape.fieldOrder.empty() && shape.fieldOrder.size() == shape.fields.size()) {
        std::map<std::uint32_t, const FieldRec *> byRecord;
        for (const auto &[record, field] : shape.fields)
            byRecord.emplace(record, &field);
        for (std::uint32_t record : shape.fieldOrder) {
            const auto it = byRecord.find(record);
            if (it != byRecord.end())
                out.push_back(it->second);
        }
        if (out.size() == shape.fields.size())
            return out;
        out.clear();
    }
    for (const auto &[record, field] : shape.fields)
        out.push_back(&field);
    return out;
}

// index is the field's position in its shape's order. inherited[index] is the source's field at
// that same position, which is how an instance's field is paired with the master's.
QString Walker::fieldText(const FieldRec &field, const ShapeRec &shape, const ShapeRec &source,
                          const std::vector<const FieldRec *> &inherited, std::size_t index) const
{
    if (!field.isString) {
        // An instance's value without a format of its own is shown the way
        // the master's field shows its value.
        std::uint8_t cellType = field.cellType;
        int format = field.format;
        // The pointer comparison leaves out the case where the shape is its own source, so a field
        // never takes its own format as the master's.
        const FieldRec *master = index < inherited.size() && inherited[index] != &field ? inherited[index] : nullptr;
        if (format < 0 && master && !master->isString) {
            format = master->format;
            if (format < 0 && master->cellType == kDateCell)
                cellType = kDateCell;
        }
        // Drawing and page units show in the page's drawing unit.
        const bool pageUnit = cellType == 63 || cellType == 64;
        // The page's unit replaces the field's only when it lies in the accepted range; otherwise
        // the cell type goes through unchanged.
        const bool known = drawingUnit_ >= 65 && drawingUnit_ <= 76;
        return formatNumericField(pageUnit && known ? drawingUnit_ : cellType, field.value, format);
    }
    // -2 stands for "as in the master".
    if (field.nameId == -2 && &shape != &source && index < inherited.size() && inherited[index] != &field)
        return fieldText(*inherited[index], source, source, inherited, index);
    if (field.nameId < 0)
        return QString();
    // The instance's own names are searched before those of the text's source.
    for (const ShapeRec *rec : {&shape, &source}) {
        const auto it = rec->names.find(std::uint32_t(field.nameId));
        if (it != rec->names.end())
            return layout_ == Layout::V11 ? decode16(it->second) : decode8(it->second, 0);
    }
    return QString();
}

// The text always comes from the source. The fields come from the instance when it has any of its
// own, else from the source. Each mark takes the next field in order, and marks beyond the last
// field add nothing.
QString Walker::shapeText(const ShapeRec &shape) const
{
    const ShapeRec *source = textSource(shape);
    if (!source)
        return QString();
    QString text;
    // An instance may keep its own values for the fields of its master's text.
    const std::vector<const FieldRec *> &inherited = orderedFields(*source);
    const ShapeRec &fieldOwner = shape.fields.empty() ? *source : shape;
    const std::vector<const FieldRec *> &fields = &fieldOwner == source ? inherited : orderedFields(fieldOwner);
    std::size_t fieldIndex = 0;
    auto appendField = [&] {
        if (fieldIndex < fields.size())
            text += fieldText(*fields[fieldIndex], fieldOwner, *source, inherited, fieldIndex);
        ++fieldIndex;
        // Checks the partial text of this shape against the total of earlier shapes, so one huge
        // shape is refused before it is finished.
        countText(text.size());
    };
    if (layout_ == Layout::V11) {
        QString raw = decode16(source->text);
        qsizetype start = 0;
        for (qsizetype mark = raw.indexOf(QChar(kFieldMark16)); mark >= 0;
             mark = raw.indexOf(QChar(kFieldMark16), start)) {
            text += QStringView(raw).sliced(start, mark - start);
            appendField();
            start = mark + 1;
        }
        // With no marks, the raw text is used unchanged.
        if (start == 0)
            text = std::move(raw);
        else
            text += QStringView(raw).sliced(start);
    } else {
        // Runs of characters in one font, each in its font's character set.
        const QByteArrayView bytes = untilNul(source->text);
        std::size_t run = 0;
        // ~0ull stands for a run without end. With no runs, or past the last one, the character
        // set stays the same to the end of the text.
        std::uint64_t runLeft = source->runs.empty() ? ~0ull : source->runs[0].count;
        auto charsetAt = [&] {
            if (run >= source->runs.size())
                return source->runs.empty() ? 0u : fontCharset(source->runs.back().font);
            return fontCharset(source->runs[run].font);
        };
        qsizetype start = 0;
        unsigned charset = charsetAt();
        // i runs one past the end so the last segment is flushed. A segment ends at a field mark,
        // at a change of character set, or at the end, and is decoded in the set it began in.
        for (qsizetype i = 0; i <= bytes.size(); ++i) {
            const bool end = i == bytes.size();
            const bool mark = !end && bytes[i] == kFieldMark8;
            // Steps past spent runs, including any of zero length, before looking up this byte's
            // character set.
            while (!end && runLeft == 0 && run < source->runs.size()) {
                ++run;
                runLeft = run < source->runs.size() ? source->runs[run].count : ~0ull;
            }
            const unsigned here = end ? charset : charsetAt();
            if (end || mark || here != charset) {
                text += decode8(bytes.sliced(start, i - start), charset);
                start = mark ? i + 1 : i;
                charset = here;
                // The mark's three extra bytes are left out of the text. Three bytes are taken
                // from the run here, and the decrement below takes the mark's own byte. Example: a
                // third byte of 0x22 makes appendField take field 2.
                if (mark && layout_ == Layout::V5 && i + 3 < bytes.size()) {
                    // Visio 5 writes a field as the mark and three bytes, the
                    // second of which is the field's number plus 0x20.
                    const int number = std::uint8_t(bytes[i + 2]) - 0x20;
                    if (number >= 0)
                        fieldIndex = std::size_t(number);
                    start = i + 4;
                    for (int k = 0; k < 3 && runLeft != ~0ull && runLeft > 0; ++k)
                        --runLeft;
                    i += 3;
                }
                if (mark)
                    appendField();
            }
            if (!end && runLeft != ~0ull)
                --runLeft;
        }
    }
    // textTotal_ grows only here, after normalising, by the final length of this shape's text.
    text = bytes::normaliseText(std::move(text));
    countText(text.size());
    textTotal_ += std::uint64_t(text.size());
    return text;
}

// Must run before a container's shapes are built: byParent feeds orderOf, and firstShape feeds
// textSource for instances of this master.
void Walker::index(Container &container) const
{
    for (const ShapeRec &shape : container.shapes)
        container.byParent[shape.parent].push_back(shape.id);
    const std::vector<std::uint32_t> top = orderOf(container.sheet, container, 0);
    if (!top.empty())
        container.firstShape = top.front();
}

Drawing Walker::build()
{
    // Masters are indexed too, since textSource reads their byId and firstShape while the pages
    // are built.
    for (Container &page : pages_)
        index(page);
    for (auto &[id, master] : masters_)
        index(master);
    Drawing drawing;
    drawing.pages.reserve(pages_.size());
    int foreground = 0, background = 0;
    for (Container &container : pages_) {
        Page page;
        page.background = container.background;
        // Foreground and background pages are numbered separately. Example: unnamed foreground,
        // background, foreground pages become Page-1, Background-1, Page-2.
        const int number = container.background ? ++background : ++foreground;
        const auto name = names_.find(container.nameId);
        if (name != names_.end() && !name->second.isEmpty())
            page.name = name->second;
        else
            page.name = (container.background ? QStringLiteral("Background-%1") : QStringLiteral("Page-%1")).arg(number);
        std::vector<bool> used(container.shapes.size(), false);
        // Set before the page's shapes are built, because fieldText reads it for every numeric
        // field on the page.
        drawingUnit_ = container.sheet.drawingUnit;
        buildShapes(container.sheet, container, 0, page.shapes, used, 0);
        drawing.pages.push_back(std::move(page));
    }
    return drawing;
}

}  // namespace

bool VsdReader::recognises(QByteArrayView data) const
{
    if (data.size() >= qsizetype(sizeof kDocumentSignature - 1)
        && std::memcmp(data.data(), kDocumentSignature, sizeof kDocumentSignature - 1) == 0)
        return true;
    if (!cfb::hasSignature(data))
        return false;
    // A compound file that fails to list counts as recognised, so read is the one that reports the
    // damage.
    try {
        const cfb::CompoundFile file(data);
        for (const QString &name : file.rootNames()) {
            if (name.compare(QLatin1String("VisioDocument"), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    } catch (const ReadError &) {
        // A compound file too damaged to list: report the damage rather
        // than call it something else.
        return true;
    }
}

Drawing VsdReader::read(QByteArrayView data) const
{
    // Owns the extracted stream, so the view in document stays valid while doc and the walker use
    // it.
    QByteArray stream;
    QByteArrayView document = data;
    if (cfb::hasSignature(data)) {
        const cfb::CompoundFile file(data);
        std::optional<QByteArray> found = file.rootStream(u"VisioDocument");
        if (!found)
            throw ReadError(ReadStatus::NotADrawing, QStringLiteral("the file is not a drawing"));
        stream = std::move(*found);
        document = stream;
    }
    DocumentStream doc(document);
    // The walker must outlive build, since its records are views into the streams it holds.
    Walker walker(doc);
    walker.walk();
    return walker.build();
}

const DrawingReader &vsdDrawingReader()
{
    static const VsdReader reader;
    return reader;
}

}  // namespace velmora::drawing
