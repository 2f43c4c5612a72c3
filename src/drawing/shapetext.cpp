/*
 * Reads <Shapes> trees from the XML scanner in one forward pass. readMaster fills a MasterIndex
 * with each master's shape texts by ID. readShapes then turns a page's tree into Shape values,
 * taking a shape's own <Text> or else the text of the master shape it refers to. A shape's master
 * comes from its own Master attribute or from the nearest enclosing group that names one, so
 * masters must be in the index before the pages that use them are read. One ShapeBudget, shared
 * across all calls for a drawing, counts every shape and every character of own text against the
 * caps.
 */
#include "drawing/shapetext.h"

#include "drawing/bytes.h"
#include "drawing/limits.h"
#include "drawing/reader.h"

namespace velmora::drawing {
namespace {

// A <Shape> as stored, before master text is applied.
struct StoredShape {
    // Decoded ID; left empty for page shapes, which shapeHeader reads without it.
    QString id;
    QString master;       // own Master attribute, if any
    // Set whenever a Master attribute is present, even an empty one, so such a shape does not fall
    // back to its group's master and inherits nothing.
    bool hasMaster = false;
    // The ID of the master shape referred to; when empty, the master's first top-level shape is
    // meant, but only for a shape with its own Master attribute.
    QString masterShape;
    bool deleted = false;         // Del: removed from its master's group
    // Unset when the shape has no <Text> child; an empty <Text> still sets it, so an empty own
    // text hides the master's.
    std::optional<QString> text;  // own <Text>, if any
};

// Decodes the raw attribute value; `found`, when given, tells a missing attribute from an empty
// one.
QString attributeText(const XmlScanner &xml, const XmlElement &element, std::string_view name, bool *found = nullptr)
{
    return xml.decode(element.attribute(name, found));
}

// The attributes a shape's text depends on, in one walk over its start tag;
// a page's shapes never need their own ID.
StoredShape shapeHeader(const XmlScanner &xml, const XmlElement &element, bool wantId)
{
    StoredShape shape;
    element.forEachAttribute([&](std::string_view name, std::string_view raw) {
        if (name == "ID" && wantId) {
            shape.id = xml.decode(raw);
        } else if (name == "Master") {
            shape.master = xml.decode(raw);
            shape.hasMaster = true;
        } else if (name == "MasterShape") {
            shape.masterShape = xml.decode(raw);
        } else if (name == "Del") {
            // Compared raw, before decoding: only exactly 1 or true marks the shape deleted.
            shape.deleted = raw == "1" || raw == "true";
        }
        return false;
    });
    return shape;
}

// Gives nothing when no master applies, when the master is not indexed or when the referred shape
// is unknown; the result may itself be empty when that master shape was stored without a <Text>.
std::optional<QString> inheritedText(const StoredShape &shape, const QString &masterId, const MasterIndex &masters)
{
    if (masterId.isEmpty())
        return std::nullopt;
    const auto master = masters.constFind(masterId);
    if (master == masters.cend())
        return std::nullopt;
    // Example: a group member with no Master or MasterShape of its own, inside a group whose
    // Master is 7, gets nothing; with MasterShape 5 it gets the text of master 7's shape 5.
    QString masterShapeId = shape.masterShape;
    if (masterShapeId.isEmpty()) {
        // Without MasterShape only an instance itself (a shape naming its
        // master) stands for the master's top-level shape.
        if (!shape.hasMaster)
            return std::nullopt;
        masterShapeId = master->firstTopLevelId;
    }
    const auto text = master->textById.constFind(masterShapeId);
    return text == master->textById.cend() ? std::nullopt : *text;
}

// Depth 0 is a page's or master's top-level list and each nested <Shapes> adds one, so the check
// runs before the recursion goes deeper.
void checkDepth(int depth)
{
    if (depth > limits::maxNestingDepth)
        tooLarge(QStringLiteral("groups nest deeper than %1 levels").arg(limits::maxNestingDepth));
}

// Records every shape of a master, nested ones included, in one flat textById; seenTopLevel is
// shared across the recursion, and only the first shape of the depth-0 list becomes
// firstTopLevelId.
void readMasterShapeList(XmlScanner &xml, const XmlElement &shapes, int depth, MasterShapes &master,
                         bool &seenTopLevel, ShapeBudget &budget)
{
    checkDepth(depth);
    forEachChild(xml, shapes, [&](const XmlElement &element) {
        if (element.localName() != "Shape") {
            xml.skip(element);
            return;
        }
        // Del is read but not acted on here: master shapes are stored whether or not they carry
        // it.
        StoredShape shape = shapeHeader(xml, element, true);
        if (depth == 0 && !seenTopLevel) {
            master.firstTopLevelId = shape.id;
            seenTopLevel = true;
        }
        budget.addShape();
        forEachChild(xml, element, [&](const XmlElement &child) {
            const std::string_view name = child.localName();
            if (name == "Text") {
                shape.text = budget.readText(xml, child);
            } else if (name == "Shapes") {
                readMasterShapeList(xml, child, depth + 1, master, seenTopLevel, budget);
            } else {
                xml.skip(child);
            }
        });
        // Inserted only after the children are read, so a nested shape lands before its group, and
        // with duplicate IDs the first one inserted keeps its text.
        if (!master.textById.contains(shape.id))
            master.textById.insert(shape.id, std::move(shape.text));
    });
}

// Members are read recursively into their group's `members`, and each shape is appended to `out`
// only after its whole subtree is read.
void readShapeList(XmlScanner &xml, const XmlElement &shapes, const MasterIndex &masters,
                   const QString &contextMaster, int depth, ShapeBudget &budget, std::vector<Shape> &out)
{
    checkDepth(depth);
    forEachChild(xml, shapes, [&](const XmlElement &element) {
        if (element.localName() != "Shape") {
            xml.skip(element);
            return;
        }
        const StoredShape stored = shapeHeader(xml, element, false);
        // A deleted shape is skipped with its whole subtree: it is neither counted against the
        // budget nor added to `out`.
        if (stored.deleted) {
            xml.skip(element);
            return;
        }
        budget.addShape();
        // A member with its own Master also becomes the context for its own members.
        const QString &masterId = stored.hasMaster ? stored.master : contextMaster;
        Shape shape;
        std::optional<QString> ownText;
        forEachChild(xml, element, [&](const XmlElement &child) {
            const std::string_view name = child.localName();
            if (name == "Text") {
                ownText = budget.readText(xml, child);
            } else if (name == "Shapes") {
                readShapeList(xml, child, masters, masterId, depth + 1, budget, shape.members);
            } else {
                xml.skip(child);
            }
        });
        // Own text, even empty, wins over inherited text; a shape with neither keeps Shape's
        // default text.
        if (ownText)
            shape.text = std::move(*ownText);
        else if (std::optional<QString> inherited = inheritedText(stored, masterId, masters))
            shape.text = std::move(*inherited);
        out.push_back(std::move(shape));
    });
}

}  // namespace

void ShapeBudget::addShape()
{
    // The counter is raised first, so exactly maxEntries shapes pass and the next one is refused.
    if (++shapes > limits::maxEntries)
        tooLarge(QStringLiteral("the drawing has more than %1 shapes").arg(limits::maxEntries));
}

QString ShapeBudget::readText(XmlScanner &xml, const XmlElement &text)
{
    const auto refuse = [] {
        tooLarge(QStringLiteral("the drawing holds more than %1 million characters of text")
                     .arg(limits::maxTextTotal >> 20));
    };
    // Units still allowed, 0 once the total has reached the cap; the clamp keeps the unsigned
    // subtraction from wrapping.
    const std::uint64_t left = limits::maxTextTotal - std::min(textUnits, limits::maxTextTotal);
    // One UTF-16 unit takes at least one and at most three UTF-8 bytes
    // (a pair of them, four).
    const std::string utf8 = xml.text(text, std::size_t(left * 3));
    // Counts UTF-16 units without converting: é (C3 A9) is one unit, and a four-byte character
    // such as U+1F600 (F0 9F 98 80) is two.
    std::uint64_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xc0) != 0x80;  // every byte but a continuation starts a unit
        units += byte >= 0xf0;           // four-byte sequences make a surrogate pair
    }
    // Checked before the total is raised, so a refused text leaves textUnits unchanged.
    if (units > left)
        refuse();
    textUnits += units;
    return bytes::normaliseText(QString::fromStdString(utf8));
}

void readMaster(XmlScanner &xml, const XmlElement &shapes, const QString &id, MasterIndex &masters,
                ShapeBudget &budget)
{
    // Checked before reading, so the number of masters never passes maxEntries.
    if (std::size_t(masters.size()) >= limits::maxEntries)
        tooLarge(QStringLiteral("the drawing has more than %1 masters").arg(limits::maxEntries));
    MasterShapes master;
    bool seenTopLevel = false;
    // A master whose ID is already indexed is still read in full, which moves the scanner past it
    // and counts its shapes and text; it is then dropped.
    readMasterShapeList(xml, shapes, 0, master, seenTopLevel, budget);
    if (!masters.contains(id))
        masters.insert(id, std::move(master));
}

Page pageHeader(const XmlScanner &xml, const XmlElement &element)
{
    Page page;
    bool hasName = false;
    // A Name that is present but empty is kept; only a missing one falls back to NameU.
    page.name = attributeText(xml, element, "Name", &hasName);
    if (!hasName)
        page.name = attributeText(xml, element, "NameU");
    const std::string_view background = element.attribute("Background");
    // Raw comparison as for Del: only 1 or true marks a background page.
    page.background = background == "1" || background == "true";
    return page;
}

std::vector<Shape> readShapes(XmlScanner &xml, const XmlElement &shapes, const MasterIndex &masters,
                              ShapeBudget &budget)
{
    std::vector<Shape> out;
    // The context master starts empty, so a top-level shape inherits only through its own Master
    // attribute.
    readShapeList(xml, shapes, masters, QString(), 0, budget, out);
    return out;
}

}  // namespace velmora::drawing
