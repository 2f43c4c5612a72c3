#include "drawing/xml/shapewalk.h"

#include "drawing/bytes.h"
#include "drawing/limits.h"
#include "drawing/reader.h"
#include "drawing/values/display.h"
#include "drawing/xml/rows.h"

#include <algorithm>

namespace velmora::drawing::xml {

using values::applyRows;
using values::RowBudget;
using values::ShapeRows;
using values::wantsSections;

namespace {

// A <Shape> as stored, before master text is applied.
struct StoredShape {
    QString id;
    QString master;       // own Master attribute, if any
    bool hasMaster = false;
    QString masterShape;
    bool deleted = false;         // Del: removed from its master's group
    std::optional<QString> text;  // own <Text>, if any
    ShapeRows rows;               // own name and rows, when asked for
    std::vector<std::size_t> sections;  // a master shape's sections, where they start, to read when used
};

QString attributeText(const XmlScanner &xml, const XmlElement &element, std::string_view name, bool *found = nullptr)
{
    return xml.decode(element.attribute(name, found));
}

// The attributes a shape's text depends on, in one walk over its start tag;
// a page's shapes never need their own ID. Its name, when asked for, counts
// against the rows' budget.
StoredShape shapeHeader(const XmlScanner &xml, const XmlElement &element, bool wantId, const ReadOptions &options,
                        RowBudget &budget)
{
    StoredShape shape;
    // The shape's displayed name: Name, else NameU (the first of each).
    std::optional<std::string_view> shown, universal;
    element.forEachAttribute([&](std::string_view name, std::string_view raw) {
        if (name == "Name" && !shown) {
            shown = raw;
        } else if (name == "NameU" && !universal) {
            universal = raw;
        } else if (name == "ID" && wantId) {
            shape.id = xml.decode(raw);
        } else if (name == "Master") {
            shape.master = xml.decode(raw);
            shape.hasMaster = true;
        } else if (name == "MasterShape") {
            shape.masterShape = xml.decode(raw);
        } else if (name == "Del") {
            shape.deleted = values::isTrue(xml.decode(raw));
        }
        return false;
    });
    if (options.names && (shown || universal)) {
        shape.rows.name = xml.decode(shown ? *shown : *universal);
        budget.addText(*shape.rows.name);
    }
    return shape;
}

// The masters by ID, remembering the last one asked for: a page's shapes
// mostly come from a few masters, one after another.
class MasterFinder {
public:
    explicit MasterFinder(const MasterIndex &masters) : masters_(masters) {}

    const MasterShapes *find(const QString &id)
    {
        if (!asked_ || id != lastId_) {
            const auto master = masters_.constFind(id);
            last_ = master == masters_.cend() ? nullptr : &*master;
            lastId_ = id;
            asked_ = true;
        }
        return last_;
    }

    // The stored text of the master's shape with that ID; null when the
    // master has no such shape. Instances of one master shape often follow
    // each other too.
    const std::optional<QString> *text(const MasterShapes &master, const QString &shapeId)
    {
        if (&master != textMaster_ || shapeId != textShapeId_) {
            text_ = master.text(shapeId);
            textMaster_ = &master;
            textShapeId_ = shapeId;
        }
        return text_;
    }

private:
    const MasterIndex &masters_;
    bool asked_ = false;
    QString lastId_;
    const MasterShapes *last_ = nullptr;
    const MasterShapes *textMaster_ = nullptr;
    QString textShapeId_;
    const std::optional<QString> *text_ = nullptr;
};

// Which master shape `shape` stands for: its master, and that shape's ID
// there; no master when it stands for none.
std::pair<const MasterShapes *, QString> masterShapeIdOf(const StoredShape &shape, const QString &masterId,
                                                       MasterFinder &masters)
{
    if (masterId.isEmpty())
        return {};
    const MasterShapes *master = masters.find(masterId);
    if (!master)
        return {};
    QString masterShapeId = shape.masterShape;
    if (masterShapeId.isEmpty()) {
        // Without MasterShape only an instance itself (a shape naming its
        // master) stands for the master's top-level shape.
        if (!shape.hasMaster)
            return {};
        masterShapeId = master->firstTopLevelId;
    }
    return {master, masterShapeId};
}

std::optional<QString> inheritedText(const StoredShape &shape, const QString &masterId, MasterFinder &masters)
{
    const auto [master, masterShapeId] = masterShapeIdOf(shape, masterId, masters);
    if (!master)
        return std::nullopt;
    const std::optional<QString> *text = masters.text(*master, masterShapeId);
    return text ? *text : std::nullopt;
}

// The shape's name and rows over those of its master shape.
void applyInheritedRows(StoredShape &stored, const QString &masterId, MasterFinder &masters, Shape &shape,
                        RowBudget &budget)
{
    const auto [master, masterShapeId] = masterShapeIdOf(stored, masterId, masters);
    applyRows(std::move(stored.rows), master ? master->rows(masterShapeId, budget) : nullptr, shape, budget);
}

void checkDepth(int depth)
{
    if (depth > limits::maxNestingDepth)
        tooLarge(QStringLiteral("groups nest deeper than %1 levels").arg(limits::maxNestingDepth));
}

// Walks the <Shape> children of a <Shapes> element, depth first, in one
// pass; what differs between a master's and a page's shapes is left to
// `list`:
//   list.open(element, depth) -> std::optional<State>: the shape's state
//     from its start tag, or nothing to skip the shape (counted or not);
//   list.text(state) -> std::optional<QString> &: where its <Text> goes;
//   list.members(state, shapes, depth): reads a nested <Shapes>;
//   list.section(state, child, localName) -> bool: reads (or keeps) a
//     section the read options ask for, false for any other child;
//   list.close(state): the shape has ended.
template <typename List>
void walkShapeList(XmlScanner &xml, const XmlElement &shapes, int depth, ShapeBudget &budget, List &list)
{
    const ReadOptions &options = list.options;
    const bool sections = wantsSections(options);
    checkDepth(depth);
    forEachChild(xml, shapes, [&](const XmlElement &element) {
        if (element.localName() != "Shape") {
            xml.skip(element);
            return;
        }
        auto state = list.open(element, depth);
        if (!state) {
            xml.skip(element);
            return;
        }
        budget.addShape();
        forEachChild(xml, element, [&](const XmlElement &child) {
            const std::string_view name = child.localName();
            if (name == "Text")
                list.text(*state) = budget.readText(xml, child);
            else if (name == "Shapes")
                list.members(*state, child, depth + 1);
            else if (!sections || !list.section(*state, child, name))
                xml.skip(child);
        });
        list.close(std::move(*state));
    });
}

// A master's shapes at any depth, by ID, with their own texts.
struct MasterShapeList {
    XmlScanner &xml;
    ShapeBudget &budget;
    MasterShapes &master;
    const ReadOptions &options;
    bool seenTopLevel = false;

    std::optional<StoredShape> open(const XmlElement &element, int depth)
    {
        StoredShape shape = shapeHeader(xml, element, true, options, budget.rows);
        if (depth == 0 && !seenTopLevel) {
            master.firstTopLevelId = shape.id;
            seenTopLevel = true;
        }
        return shape;
    }
    std::optional<QString> &text(StoredShape &shape) { return shape.text; }
    // A master's sections are read when an instance first shows them:
    // many masters' shapes have none on the pages.
    bool section(StoredShape &shape, const XmlElement &child, std::string_view localName)
    {
        if (!sectionOf(child, localName, options))
            return false;
        shape.sections.push_back(xml.offsetOf(child));
        xml.skip(child);
        return true;
    }
    void members(StoredShape &, const XmlElement &shapes, int depth) { walkShapeList(xml, shapes, depth, budget, *this); }
    void close(StoredShape shape)
    {
        master.add(std::move(shape.id), std::move(shape.text), std::move(shape.rows), std::move(shape.sections));
    }
};

// A page's shapes (or a group's members) in the data model, with the
// text of their masters where they have none of their own.
struct PageShapeList {
    XmlScanner &xml;
    ShapeBudget &budget;
    MasterFinder &masters;
    const ReadOptions &options;
    const QString &contextMaster;  // the master of the enclosing instance
    std::vector<Shape> &out;

    struct Open {
        StoredShape stored;
        QString masterId;
        Shape shape;
    };

    std::optional<Open> open(const XmlElement &element, int)
    {
        StoredShape stored = shapeHeader(xml, element, false, options, budget.rows);
        if (stored.deleted)
            return std::nullopt;
        QString masterId = stored.hasMaster ? stored.master : contextMaster;
        return Open{std::move(stored), std::move(masterId), Shape()};
    }
    std::optional<QString> &text(Open &open) { return open.stored.text; }
    bool section(Open &open, const XmlElement &child, std::string_view localName)
    {
        return sectionOf(child, localName, options)
               && readShapeSection(xml, child, options, open.stored.rows, budget.rows);
    }
    void members(Open &open, const XmlElement &shapes, int depth)
    {
        PageShapeList inner{xml, budget, masters, options, open.masterId, open.shape.members};
        walkShapeList(xml, shapes, depth, budget, inner);
    }
    void close(Open open)
    {
        if (open.stored.text)
            open.shape.text = std::move(*open.stored.text);
        else if (std::optional<QString> inherited = inheritedText(open.stored, open.masterId, masters))
            open.shape.text = std::move(*inherited);
        if (options.beyondText())
            applyInheritedRows(open.stored, open.masterId, masters, open.shape, budget.rows);
        out.push_back(std::move(open.shape));
    }
};

}  // namespace

void MasterShapes::add(QString id, std::optional<QString> text, ShapeRows rows, std::vector<std::size_t> sections)
{
    std::size_t rowsAt = noRows;
    if (!rows.empty() || !sections.empty()) {
        rowsAt = rows_.size();
        rows_.push_back({std::move(rows), std::move(sections)});
    }
    shapes_.push_back({std::move(id), std::move(text), rowsAt});
}

void MasterShapes::keepText(const XmlScanner &xml, const ReadOptions &options, std::shared_ptr<const void> keep)
{
    text_ = xml.text();
    what_ = xml.what();
    options_ = options;
    keep_ = std::move(keep);
}

void MasterShapes::index()
{
    // Sorted by ID, the shapes of one ID keep the order they were added
    // in, and all but the first go.
    std::stable_sort(shapes_.begin(), shapes_.end(), [](const Stored &a, const Stored &b) { return a.id < b.id; });
    shapes_.erase(std::unique(shapes_.begin(), shapes_.end(), [](const Stored &a, const Stored &b) { return a.id == b.id; }),
                  shapes_.end());
    last_ = noRows;
}

const MasterShapes::Stored *MasterShapes::find(const QString &id) const
{
    // An instance asks for its master shape's text, then for its rows.
    if (last_ < shapes_.size() && shapes_[last_].id == id)
        return &shapes_[last_];
    const auto at = std::lower_bound(shapes_.begin(), shapes_.end(), id,
                                     [](const Stored &shape, const QString &wanted) { return shape.id < wanted; });
    if (at == shapes_.end() || at->id != id)
        return nullptr;
    last_ = std::size_t(at - shapes_.begin());
    return &*at;
}

const std::optional<QString> *MasterShapes::text(const QString &id) const
{
    const Stored *shape = find(id);
    return shape ? &shape->text : nullptr;
}

const ShapeRows *MasterShapes::rows(const QString &id, RowBudget &budget) const
{
    const Stored *shape = find(id);
    if (!shape || shape->rows == noRows)
        return nullptr;
    Rows &found = rows_[shape->rows];
    for (const std::size_t at : found.sections) {
        XmlScanner xml(text_, what_, at);
        readShapeSection(xml, xml.root(), options_, found.rows, budget);
    }
    found.sections.clear();
    return &found.rows;
}

void ShapeBudget::addShape()
{
    if (++shapes > limits::maxEntries)
        tooLarge(QStringLiteral("the drawing has more than %1 shapes").arg(limits::maxEntries));
}

QString ShapeBudget::readText(XmlScanner &xml, const XmlElement &text)
{
    const auto refuse = [] {
        tooLarge(QStringLiteral("the drawing holds more than %1 million characters of text")
                     .arg(limits::maxTextTotal >> 20));
    };
    const std::uint64_t left = limits::maxTextTotal - std::min(textUnits, limits::maxTextTotal);
    // One UTF-16 unit takes at least one and at most three UTF-8 bytes
    // (a pair of them, four).
    const std::string utf8 = xml.text(text, std::size_t(left * 3));
    std::uint64_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xc0) != 0x80;  // every byte but a continuation starts a unit
        units += byte >= 0xf0;           // four-byte sequences make a surrogate pair
    }
    if (units > left)
        refuse();
    textUnits += units;
    return bytes::normaliseText(QString::fromStdString(utf8));
}

void readMaster(XmlScanner &xml, const XmlElement &shapes, const QString &id, MasterIndex &masters,
                ShapeBudget &budget, const ReadOptions &options, std::shared_ptr<const void> keep)
{
    if (std::size_t(masters.size()) >= limits::maxEntries)
        tooLarge(QStringLiteral("the drawing has more than %1 masters").arg(limits::maxEntries));
    MasterShapes master;
    if (wantsSections(options))
        master.keepText(xml, options, std::move(keep));
    MasterShapeList list{xml, budget, master, options};
    walkShapeList(xml, shapes, 0, budget, list);
    if (!masters.contains(id)) {
        master.index();
        masters.insert(id, std::move(master));
    }
}

Page pageHeader(const XmlScanner &xml, const XmlElement &element)
{
    Page page;
    bool hasName = false;
    page.name = attributeText(xml, element, "Name", &hasName);
    if (!hasName)
        page.name = attributeText(xml, element, "NameU");
    page.background = values::isTrue(xml.decode(element.attribute("Background")));
    return page;
}

std::vector<Shape> readShapes(XmlScanner &xml, const XmlElement &shapes, const MasterIndex &masters,
                              ShapeBudget &budget, const ReadOptions &options)
{
    std::vector<Shape> out;
    const QString noMaster;
    MasterFinder finder(masters);
    PageShapeList list{xml, budget, finder, options, noMaster, out};
    walkShapeList(xml, shapes, 0, budget, list);
    return out;
}

}  // namespace velmora::drawing::xml
