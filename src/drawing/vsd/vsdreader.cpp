/*
 * Reads a binary drawing into the data model in two passes. read finds the document stream, either
 * inside a compound file or as the whole input, and a StreamTree walks it to fill a Records.
 * DrawingBuilder then turns those records into pages of nested shapes. It first indexes every page
 * and master by parent, then builds each page's shapes recursively, marking each shape used so it
 * appears at most once per page. recognises accepts a bare stream by its leading signature, or a
 * compound file with a root entry of that name.
 */
#include "drawing/vsd/vsdreader.h"

#include "drawing/limits.h"
#include "drawing/vsd/cfb.h"
#include "drawing/vsd/records.h"
#include "drawing/vsd/rows.h"
#include "drawing/vsd/stream.h"
#include "drawing/vsd/text.h"
#include "drawing/vsd/tree.h"

#include <cstring>
#include <map>
#include <optional>

namespace velmora::drawing::vsd {

namespace {

// Compared without its terminating NUL, hence the sizeof minus one wherever it is used.
constexpr char kDocumentSignature[] = "Visio (TM) Drawing";

// Puts the records together into the data model: pages in the order they
// were reached, each page's shapes in the order of its shape list, groups
// with their members, every shape with its text.
class DrawingBuilder {
public:
    DrawingBuilder(Records &records, Layout layout, const ReadOptions &options)
        : records_(records), texts_(records, layout), options_(options), rows_(records, layout, options)
    {
    }

    Drawing build();

private:
    void index(Container &container) const;
    std::vector<std::uint32_t> orderOf(const ShapeRec &owner, const Container &container,
                                       std::uint32_t parentId) const;
    void buildShapes(const ShapeRec &owner, Container &container, std::uint32_t parentId,
                     std::vector<Shape> &out, std::vector<bool> &used, int depth);

    Records &records_;
    ShapeTexts texts_;
    const ReadOptions &options_;
    RowsReader rows_;
};

// Listed shapes come first: in the list's record order when that order has as many entries as the
// list and finds each one, else in ascending record id. Then every shape whose parent is parentId
// follows, in record order. So a listed shape usually appears twice, and buildShapes' used flags
// skip the repeat. Example: listed {(5,10),(3,7)} with listOrder {5,3} gives 10, 7, then the
// byParent ids.
std::vector<std::uint32_t> DrawingBuilder::orderOf(const ShapeRec &owner, const Container &container,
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

// used is shared by the whole page, so a shape reached through two owners is built only under the
// first. The depth cap bounds the recursion however long a parent chain runs. Rows are applied
// only when the options ask for more than text.
void DrawingBuilder::buildShapes(const ShapeRec &owner, Container &container, std::uint32_t parentId,
                                 std::vector<Shape> &out, std::vector<bool> &used, int depth)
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
        shape.text = texts_.text(rec);
        if (options_.beyondText())
            rows_.apply(rec, &owner, shape);
        buildShapes(rec, container, rec.id, shape.members, used, depth + 1);
        out.push_back(std::move(shape));
    }
}

// Must run on a container before its shapes are built, since orderOf reads byParent and firstShape
// stays unset until then. Parent 0 gathers the top-level shapes, and the first of the sheet's
// order becomes firstShape.
void DrawingBuilder::index(Container &container) const
{
    for (const ShapeRec &shape : container.shapes)
        container.byParent[shape.parent].push_back(shape.id);
    const std::vector<std::uint32_t> top = orderOf(container.sheet, container, 0);
    if (!top.empty())
        container.firstShape = top.front();
}

Drawing DrawingBuilder::build()
{
    // Masters are indexed along with pages before any page is built, although only pages produce
    // output.
    for (Container &page : records_.pages)
        index(page);
    for (auto &[id, master] : records_.masters)
        index(master);
    Drawing drawing;
    drawing.pages.reserve(records_.pages.size());
    int foreground = 0, background = 0;
    for (Container &container : records_.pages) {
        Page page;
        page.background = container.background;
        // Foreground and background pages are numbered separately. Example: unnamed pages
        // foreground, background, foreground become Page-1, Background-1, Page-2.
        const int number = container.background ? ++background : ++foreground;
        const auto name = records_.names.find(container.nameId);
        if (name != records_.names.end() && !name->second.isEmpty())
            page.name = name->second;
        else
            page.name = (container.background ? QStringLiteral("Background-%1") : QStringLiteral("Page-%1")).arg(number);
        std::vector<bool> used(container.shapes.size(), false);
        // Set per page before its shapes are built, so each page's fields follow its own sheet's
        // unit.
        texts_.setDrawingUnit(container.sheet.drawingUnit);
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

Drawing VsdReader::read(QByteArrayView data, const ReadOptions &options) const
{
    // Owns the extracted stream so the view in document stays valid while doc, the tree and the
    // builder use it.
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
    Records records;
    // The records keep views into streams the tree holds, so the tree lives in this scope until
    // build has returned.
    StreamTree tree(doc, records, options);
    tree.walk();
    return DrawingBuilder(records, doc.layout(), options).build();
}

const DrawingReader &drawingReader()
{
    static const VsdReader reader;
    return reader;
}

}  // namespace velmora::drawing::vsd
