/*
 * Walks the document's tree of streams depth first from the trailer, keeping only the stream types
 * that lead to pages, masters, shapes, text, names and fonts. Each visited stream is loaded and
 * checked against limits on depth, stream count, record count and total uncompressed bytes. A page
 * or master stream at document level opens the container that records below it go to. Records,
 * names and name indices are handed to reader_. path_ holds the offsets of the streams being
 * descended, to catch loops, and streams_ keeps every loaded stream alive because records keep
 * views into it.
 */
#include "drawing/vsd/tree.h"

#include "drawing/limits.h"
#include "drawing/reader.h"

#include <algorithm>

namespace velmora::drawing::vsd {

namespace {

// Streams below a page or master that can hold what a text search needs.
bool wantedInContainer(std::uint32_t type)
{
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

}  // namespace

StreamTree::StreamTree(DocumentStream &doc, Records &records, const ReadOptions &options)
    : doc_(doc), records_(records), reader_(doc, records, options),
      walkLimit_(2 * doc.size() + limits::streamWalkAllowance), keepRows_(options.beyondText())
{
}

void StreamTree::walk()
{
    // Only a kind-5 trailer lists child pointers, so any other trailer leaves nothing to walk.
    if (doc_.trailer().type != kTrailer || !doc_.trailer().hasChildren())
        damaged(QStringLiteral("the drawing's trailer is damaged"));
    visit(doc_.trailer(), 0, 0, nullptr, nullptr, kNone);
}

void StreamTree::count(const Pointer &p, qsizetype bytes)
{
    if (p.compressed())
        return;
    // walkLimit_ is twice the document size plus an allowance. A stream reached through several
    // pointers counts each time, so for a 1 MB document, one uncompressed 100 KB stream shared
    // more than 20 times exceeds 2 MB before the allowance.
    walked_ += std::uint64_t(bytes);
    if (walked_ > walkLimit_)
        tooLarge(QStringLiteral("the drawing's streams are shared too many times over"));
}

void StreamTree::visit(const Pointer &p, std::uint32_t idx, int depth, Container *container, ShapeRec *inherited,
                       std::uint32_t nameId)
{
    if (p.type == 0 || p.length == 0)
        return;
    // The trailer and the streams above any page or master have no container, so they are filtered
    // by the document-level list. Everything below a page or master is filtered by the container
    // list.
    if (container ? !wantedInContainer(p.type) : !wantedInDocument(p.type))
        return;
    if (depth > limits::maxNestingDepth)
        tooLarge(QStringLiteral("the drawing's streams nest too deeply"));
    if (++visits_ > limits::maxEntries)
        tooLarge(QStringLiteral("the drawing has too many streams"));
    // Only ancestors are in path_, so siblings may share a stream (it is then counted again), but
    // a stream that reaches itself again is damage.
    if (std::find(path_.begin(), path_.end(), p.offset) != path_.end())
        damaged(QStringLiteral("the drawing's streams refer to each other in a loop"));

    // Records keep views into the streams, so every stream read stays loaded
    // until the drawing is built (their total is capped where they inflate).
    const QByteArray &data = streams_.emplace_back(doc_.load(p));
    count(p, data.size());
    // A master whose index already has an entry is not read a second time, though it has still
    // been loaded and counted above.
    const bool sharedMaster = !container && p.type == kStencilPage && records_.masters.count(idx);
    if (sharedMaster)
        return;
    container = openContainer(p, idx, container, nameId);
    if (p.type == kName2 && p.isBlob()) {
        // In compressed blob data the record is read from the fifth byte on.
        const std::size_t shift = p.compressed() ? 4 : 0;
        if (std::size_t(data.size()) > shift)
            reader_.readName(idx, QByteArrayView(data).sliced(shift));
    }
    // A Visio 5 name list is read only when the options ask for more than text.
    if (keepRows_ && p.type == kNameList2 && p.isBlob() && doc_.layout() == Layout::V5) {
        const std::size_t shift = p.compressed() ? 4 : 0;
        if (std::size_t(data.size()) > shift)
            reader_.readV5NameList(QByteArrayView(data).sliced(shift));
    }
    // A shape's own stream passes its shape down to the streams below it. Otherwise the shape
    // inherited from above passes through unchanged.
    ShapeRec *streamShape = readRecords(p, data, idx, container, inherited);
    if (p.hasChildren())
        visitChildren(p, data, depth, container, streamShape ? streamShape : inherited);
}

// A page or master stream at document level opens the container its
// records go to; below one, records stay in the container they are in.
Container *StreamTree::openContainer(const Pointer &p, std::uint32_t idx, Container *container, std::uint32_t nameId)
{
    if (container)
        return container;
    if (p.type == kPage) {
        if (records_.pages.size() >= limits::maxEntries)
            tooLarge(QStringLiteral("the drawing has too many pages"));
        container = &records_.pages.emplace_back();
        container->background = (p.format & 1) == 0;
        container->nameId = nameId;
    } else if (p.type == kStencilPage) {
        container = &records_.masters[idx];
        container->nameId = nameId;
    }
    return container;
}

// Reads the records a stream holds; returns the first shape they open when
// the stream is a shape's own, for the streams below it.
ShapeRec *StreamTree::readRecords(const Pointer &p, QByteArrayView data, std::uint32_t idx, Container *container,
                                  ShapeRec *inherited)
{
    // Blobs are read only for these types. Streams of chunks are read whatever their type.
    const bool holdsRecords = p.isBlob() ? (p.type == kText || p.type == kShapeList || p.type == kFieldList
                                            || p.type == 0x69 || isShapeType(p.type))
                                         : p.isChunks();
    // A kName2 blob has already been read as a name in visit.
    if (p.type == kName2 || !holdsRecords)
        return nullptr;
    OpenShapes open;
    ShapeRec *streamShape = nullptr;
    for (const Chunk &c : doc_.readChunks(p, data)) {
        if (++recordCount_ > limits::maxRecords)
            tooLarge(QStringLiteral("the drawing has too many records"));
        reader_.readChunk(c, idx, container, inherited, open);
        // Only the first shape opened in the stream is kept, and only when the stream is itself a
        // shape's.
        if (!streamShape && !open.empty() && isShapeType(p.type))
            streamShape = open.front().second;
    }
    return streamShape;
}

void StreamTree::visitChildren(const Pointer &p, QByteArrayView data, int depth, Container *container,
                               ShapeRec *inherited)
{
    std::vector<Pointer> children;
    std::vector<std::uint32_t> order;
    doc_.readPointers(p, data, children, order);
    // Names are gathered before any child is visited, so each page or master gets its name as it
    // is opened.
    const std::map<std::uint32_t, std::uint32_t> names = childNames(children);

    path_.push_back(p.offset);
    std::vector<bool> done(children.size(), false);
    auto visitChild = [&](std::uint32_t i) {
        if (i >= children.size() || done[i])
            return;
        done[i] = true;
        const auto named = names.find(i);
        visit(children[i], i, depth + 1, container, inherited, named == names.end() ? kNone : named->second);
    };
    // Children are visited first in the order the document gives, then any left out, by index.
    // done stops a child from being visited twice, and indices past the list are ignored.
    for (std::uint32_t i : order)
        visitChild(i);
    for (std::uint32_t i = 0; i < children.size(); ++i)
        visitChild(i);
    // The offset is popped after the children, so later siblings may still point to this stream.
    path_.pop_back();
}

// A name index among the children names its siblings (pages, masters).
std::map<std::uint32_t, std::uint32_t> StreamTree::childNames(const std::vector<Pointer> &children)
{
    std::map<std::uint32_t, std::uint32_t> names;
    for (const Pointer &child : children) {
        if (child.type == kNameIdx || child.type == kNameIdx123) {
            // Name index types are in neither wanted list, so visit never loads them. They are
            // loaded here and still count against the walk limit.
            const QByteArray data = doc_.load(child);
            count(child, data.size());
            // emplace keeps the first name an element gets when several index entries name it.
            for (const auto &[element, name] : reader_.readNameIndex(child, data))
                names.emplace(element, name);
        }
    }
    return names;
}

}  // namespace velmora::drawing::vsd
